// TCP on loopback: bulk transfer through StreamPeerTCP and framed packets
// through PacketPeerStream, each beside a raw POSIX loop doing the same work
// on plain non-blocking sockets (send/recv with poll, and the same 4-byte
// length framing parsed by hand).

#include "core/io/packet_peer_stream.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_posix.h"
#include "platform/linux/os_linux.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

constexpr int BULK = 16 * 1024 * 1024;
constexpr int CHUNK = 256 * 1024;
constexpr int PACKET = 256;
constexpr int BATCH = 64;

void setup() {
	static bool done = false;
	if (!done) {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		if (!OS::get_singleton()) {
			memnew(OS_Linux);
		}
		NetSocketPosix::make_default();
		done = true;
	}
}

// An engine connection pair on loopback.
struct EnginePair {
	Ref<TCP_Server> server;
	Ref<StreamPeerTCP> client, accepted;

	EnginePair() {
		setup();
		server.instance();
		client.instance();
		uint16_t port = 0;
		for (port = 40000; port < 41000; port++) {
			if (server->listen(port, IP_Address("127.0.0.1")) == OK) {
				break;
			}
		}
		client->connect_to_host(IP_Address("127.0.0.1"), port);
		while (!server->is_connection_available()) {
			std::this_thread::yield();
		}
		accepted = server->take_connection();
		while (client->get_status() != StreamPeerTCP::STATUS_CONNECTED || accepted->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
			std::this_thread::yield();
		}
	}
};

// A raw non-blocking socket pair on loopback.
struct RawPair {
	int client = -1, accepted = -1;

	RawPair() {
		int listener = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in addr = {};
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(listener, (sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(listener, (sockaddr *)&addr, &len);
		listen(listener, 1);
		client = socket(AF_INET, SOCK_STREAM, 0);
		connect(client, (sockaddr *)&addr, sizeof(addr));
		accepted = accept(listener, nullptr, nullptr);
		close(listener);
		fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
		fcntl(accepted, F_SETFL, fcntl(accepted, F_GETFL) | O_NONBLOCK);
	}
	~RawPair() {
		close(client);
		close(accepted);
	}
};

void raw_send_all(int p_fd, const uint8_t *p_data, size_t p_size) {
	while (p_size) {
		ssize_t n = send(p_fd, p_data, p_size, MSG_NOSIGNAL);
		if (n < 0) {
			pollfd pfd = { p_fd, POLLOUT, 0 };
			poll(&pfd, 1, -1);
			continue;
		}
		p_data += n;
		p_size -= size_t(n);
	}
}

void BM_TCPBulk_Quarn(benchmark::State &state) {
	EnginePair pair;
	std::vector<uint8_t> out(CHUNK, 0x5A);
	for (auto _ : state) {
		std::thread reader([&]() {
			std::vector<uint8_t> in(CHUNK);
			int total = 0;
			while (total < BULK) {
				int n = 0;
				pair.accepted->get_partial_data(in.data(), CHUNK, n);
				total += n;
			}
		});
		for (int sent = 0; sent < BULK; sent += CHUNK) {
			pair.client->put_data(out.data(), CHUNK);
		}
		reader.join();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * BULK);
}
BENCHMARK(BM_TCPBulk_Quarn)->UseRealTime();

void BM_TCPBulk_RawPOSIX(benchmark::State &state) {
	RawPair pair;
	std::vector<uint8_t> out(CHUNK, 0x5A);
	for (auto _ : state) {
		std::thread reader([&]() {
			std::vector<uint8_t> in(CHUNK);
			int total = 0;
			while (total < BULK) {
				ssize_t n = recv(pair.accepted, in.data(), CHUNK, 0);
				if (n > 0) {
					total += int(n);
				}
			}
		});
		for (int sent = 0; sent < BULK; sent += CHUNK) {
			raw_send_all(pair.client, out.data(), CHUNK);
		}
		reader.join();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * BULK);
}
BENCHMARK(BM_TCPBulk_RawPOSIX)->UseRealTime();

void BM_FramedPackets_Quarn(benchmark::State &state) {
	EnginePair pair;
	Ref<PacketPeerStream> out, in;
	out.instance();
	in.instance();
	out->set_stream_peer(pair.client);
	in->set_stream_peer(pair.accepted);
	std::vector<uint8_t> payload(PACKET, 0x42);
	int64_t checksum = 0;
	for (auto _ : state) {
		for (int i = 0; i < BATCH; i++) {
			out->put_packet(payload.data(), PACKET);
		}
		int got = 0;
		while (got < BATCH) {
			const int count = in->get_available_packet_count();
			for (int i = 0; i < count; i++) {
				const uint8_t *data;
				int size;
				in->get_packet(&data, size);
				checksum += data[0] + size;
			}
			got += count;
		}
	}
	benchmark::DoNotOptimize(checksum);
	state.SetItemsProcessed(int64_t(state.iterations()) * BATCH);
}
BENCHMARK(BM_FramedPackets_Quarn);

void BM_FramedPackets_RawPOSIX(benchmark::State &state) {
	RawPair pair;
	std::vector<uint8_t> frame(PACKET + 4, 0x42);
	const uint32_t len = PACKET;
	memcpy(frame.data(), &len, 4);
	std::vector<uint8_t> ring(65536);
	size_t have = 0;
	int64_t checksum = 0;
	for (auto _ : state) {
		for (int i = 0; i < BATCH; i++) {
			raw_send_all(pair.client, frame.data(), frame.size());
		}
		int got = 0;
		while (got < BATCH) {
			ssize_t n = recv(pair.accepted, ring.data() + have, ring.size() - have, 0);
			if (n <= 0) {
				continue;
			}
			have += size_t(n);
			size_t at = 0;
			while (have - at >= 4) {
				uint32_t size;
				memcpy(&size, ring.data() + at, 4);
				if (have - at - 4 < size) {
					break;
				}
				checksum += ring[at + 4] + size;
				at += 4 + size;
				got++;
			}
			memmove(ring.data(), ring.data() + at, have - at);
			have -= at;
		}
	}
	benchmark::DoNotOptimize(checksum);
	state.SetItemsProcessed(int64_t(state.iterations()) * BATCH);
}
BENCHMARK(BM_FramedPackets_RawPOSIX);

} // namespace
