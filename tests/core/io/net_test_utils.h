#ifndef NET_TEST_UTILS_H
#define NET_TEST_UTILS_H

// Shared set-up of the networking tests: the class registrations and the
// platform's socket and resolver create functions that start-up installs,
// plus helpers for calls by name and loopback sockets.

#include "core/class_db.h"
#include "core/io/ip.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_stream.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_buffer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/udp_server.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/net_socket_posix.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

inline void net_test_setup() {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_class<StreamPeerBuffer>();
	ClassDB::register_class<StreamPeerTCP>();
	ClassDB::register_class<TCP_Server>();
	ClassDB::register_class<PacketPeerUDP>();
	ClassDB::register_class<UDPServer>();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	NetSocketPosix::make_default();
	IP_Unix::make_default();
}

inline std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// Calls a method by name, as a script would.
inline Variant net_call(Object *p_obj, const char *p_method, std::vector<Variant> p_args = {}) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	Variant::CallError ce;
	Variant ret = p_obj->call(p_method, ptrs.data(), (int)ptrs.size(), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

inline std::vector<uint8_t> bytes_of(const PoolVector<uint8_t> &p_data) {
	std::vector<uint8_t> out(p_data.size());
	PoolVector<uint8_t>::Read r = p_data.read();
	for (int i = 0; i < p_data.size(); i++) {
		out[i] = r[i];
	}
	return out;
}

inline PoolVector<uint8_t> pool_of(const std::vector<uint8_t> &p_data) {
	PoolVector<uint8_t> out;
	out.resize(int(p_data.size()));
	PoolVector<uint8_t>::Write w = out.write();
	for (size_t i = 0; i < p_data.size(); i++) {
		w[int(i)] = p_data[i];
	}
	return out;
}

// Repeats p_step until it is true or about two seconds pass.
template <class F>
bool wait_until(F p_step) {
	for (int i = 0; i < 400; i++) {
		if (p_step()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return false;
}

// A free port on loopback: the kernel's pick for a throwaway socket bound
// to port 0, closed again at once.
inline uint16_t free_port(bool p_tcp, bool p_ipv6 = false) {
	int fd = socket(p_ipv6 ? AF_INET6 : AF_INET, p_tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
	if (fd < 0) {
		return 0;
	}
	sockaddr_storage addr = {};
	socklen_t len;
	if (p_ipv6) {
		sockaddr_in6 *a6 = (sockaddr_in6 *)&addr;
		a6->sin6_family = AF_INET6;
		a6->sin6_addr = in6addr_loopback;
		len = sizeof(sockaddr_in6);
	} else {
		sockaddr_in *a4 = (sockaddr_in *)&addr;
		a4->sin_family = AF_INET;
		a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		len = sizeof(sockaddr_in);
	}
	uint16_t port = 0;
	if (bind(fd, (sockaddr *)&addr, len) == 0 && getsockname(fd, (sockaddr *)&addr, &len) == 0) {
		port = ntohs(p_ipv6 ? ((sockaddr_in6 *)&addr)->sin6_port : ((sockaddr_in *)&addr)->sin_port);
	}
	close(fd);
	return port;
}

#endif // NET_TEST_UTILS_H
