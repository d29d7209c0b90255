// UDP over real loopback sockets: free peers that listen, send and connect,
// the record queue and its limits, and a server routing datagrams to one
// peer per remote address and port.

#include "tests/core/test_os.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

namespace {

class UDPTest : public ::testing::Test {
protected:
	TestOS os;
	static void SetUpTestSuite() { net_test_setup(); }
	void SetUp() override { NetSocketPosix::make_default(); }

	static std::vector<uint8_t> take(PacketPeerUDP *p_peer) {
		const uint8_t *data = nullptr;
		int size = -1;
		EXPECT_EQ(p_peer->get_packet(&data, size), OK);
		return std::vector<uint8_t>(data, data + std::max(size, 0));
	}

	static bool wait_packets(PacketPeerUDP *p_peer, int p_count) {
		return wait_until([&]() { return p_peer->get_available_packet_count() >= p_count; });
	}

	// Polls the server until a pending peer can be taken.
	static Ref<PacketPeerUDP> wait_take(UDPServer *p_server) {
		Ref<PacketPeerUDP> peer;
		wait_until([&]() {
			p_server->poll();
			peer = p_server->take_connection();
			return peer.is_valid();
		});
		return peer;
	}

	// Every pending peer, oldest first, each with its first packet's byte.
	static std::vector<uint8_t> take_all(UDPServer *p_server) {
		std::vector<uint8_t> firsts;
		for (Ref<PacketPeerUDP> p = p_server->take_connection(); p.is_valid(); p = p_server->take_connection()) {
			firsts.push_back(take(p.ptr())[0]);
		}
		return firsts;
	}
};

TEST_F(UDPTest, NewPeerAndDestinations) {
	Ref<PacketPeerUDP> peer;
	peer.instance();
	ErrorCapture errors;
	const uint8_t *data;
	int size;
	EXPECT_EQ(peer->get_packet(&data, size), FAILED);
	EXPECT_EQ(peer->get_available_packet_count(), -1);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(peer->get_max_packet_size(), 512);

	EXPECT_EQ(peer->put_packet((const uint8_t *)"x", 1), ERR_UNCONFIGURED);
	EXPECT_FALSE(peer->is_listening());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!peer_addr.is_valid()\" is true. Returned: ERR_UNCONFIGURED" }));

	// Script destinations: a literal needs no lookup, a name without a
	// resolver does not resolve.
	EXPECT_EQ(int(net_call(peer.ptr(), "set_dest_address", { "127.0.0.1", 9 })), int(OK));
	EXPECT_EQ(int(net_call(peer.ptr(), "set_dest_address", { "no-such-host.invalid", 9 })), int(ERR_CANT_RESOLVE));
	errors.clear();
	EXPECT_EQ(int(net_call(peer.ptr(), "connect_to_host", { "localhost", 9 })), int(ERR_INVALID_PARAMETER));
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Invalid IP address.", "Condition \"!p_host.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER" }));
}

TEST_F(UDPTest, ListenSendAndReceive) {
	Ref<PacketPeerUDP> server, client;
	server.instance();
	client.instance();
	uint16_t port = free_port(false);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	EXPECT_TRUE(server->is_listening());
	ErrorCapture errors;
	EXPECT_EQ(server->listen(port), ERR_ALREADY_IN_USE);

	// A port beyond 16 bits wraps.
	client->set_dest_address(IP_Address("127.0.0.1"), 65536 + port);
	ASSERT_EQ(client->put_packet((const uint8_t *)"one", 3), OK);
	std::vector<uint8_t> big(1400, 0xAB);
	ASSERT_EQ(client->put_packet(big.data(), int(big.size())), OK);
	ASSERT_TRUE(wait_packets(server.ptr(), 2));
	EXPECT_EQ(take(server.ptr()), (std::vector<uint8_t>{ 'o', 'n', 'e' }));
	EXPECT_TRUE(take(server.ptr()) == big);
	EXPECT_EQ(S(net_call(server.ptr(), "get_packet_ip")), "127.0.0.1");
	const int reply_port = server->get_packet_port();

	// The reply comes back to the sender's system-chosen port.
	server->set_dest_address(server->get_packet_address(), reply_port);
	ASSERT_EQ(server->put_var("pong"), OK);
	ASSERT_TRUE(wait_packets(client.ptr(), 1));
	Variant v;
	EXPECT_EQ(client->get_var(v), OK);
	EXPECT_EQ(v, Variant("pong"));

	// An unbound sender cannot listen until closed.
	errors.clear();
	EXPECT_EQ(client->listen(free_port(false)), ERR_ALREADY_IN_USE);
	client->close();
	EXPECT_FALSE(client->is_listening());

	// After close the last packet's source and the destination remain.
	server->close();
	EXPECT_EQ(S(net_call(server.ptr(), "get_packet_ip")), "127.0.0.1");
	EXPECT_EQ(server->get_packet_port(), reply_port);
	EXPECT_EQ(client->put_packet((const uint8_t *)"again", 5), OK);
}

TEST_F(UDPTest, RecordQueueLimits) {
	Ref<PacketPeerUDP> server, client;
	server.instance();
	client.instance();
	uint16_t port = free_port(false);
	// The default size gives a 131,072-byte ring: 127 records of 1,024
	// bytes fit, the 128th is dropped.
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	client->set_dest_address(IP_Address("127.0.0.1"), port);
	std::vector<uint8_t> payload(1000, 1);
	ErrorCapture errors;
	// In batches the socket's own buffer holds, each moved into the queue
	// before the next.
	for (int i = 0; i < 128; i++) {
		ASSERT_EQ(client->put_packet(payload.data(), 1000), OK);
		if (i % 16 == 15) {
			ASSERT_TRUE(wait_until([&]() { return server->get_available_packet_count() + int(errors.count()) == i + 1; })) << i;
		}
	}
	EXPECT_EQ(server->get_available_packet_count(), 127);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Buffer full, dropping packets!");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	// A 0-byte receive buffer gives a 1-byte ring: everything is dropped.
	Ref<PacketPeerUDP> tiny;
	tiny.instance();
	uint16_t tiny_port = free_port(false);
	ASSERT_EQ(tiny->listen(tiny_port, IP_Address("127.0.0.1"), 0), OK);
	client->close();
	client->set_dest_address(IP_Address("127.0.0.1"), tiny_port);
	ASSERT_EQ(client->put_packet(payload.data(), 1), OK);
	errors.clear();
	ASSERT_TRUE(wait_until([&]() { tiny->get_available_packet_count(); return errors.count() == 1; }));
	EXPECT_EQ(tiny->get_available_packet_count(), 0);

	// Sizes whose ring a 32-bit count cannot hold are refused.
	Ref<PacketPeerUDP> huge;
	huge.instance();
	errors.clear();
	EXPECT_EQ(huge->listen(free_port(false), IP_Address("127.0.0.1"), 1 << 30), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(huge->is_listening());
	EXPECT_EQ(errors.last().message, "Receive buffer size must be below 1073741824 bytes.");

	// Records: an empty payload is a 24-byte record; payloads longer than
	// the packet buffer are refused.
	Ref<PacketPeerUDP> store;
	store.instance();
	ASSERT_EQ(store->listen(free_port(false), IP_Address("127.0.0.1")), OK);
	EXPECT_EQ(store->store_packet(IP_Address("10.0.0.1"), 4242, nullptr, 0), OK);
	EXPECT_EQ(store->get_available_packet_count(), 1);
	EXPECT_EQ(take(store.ptr()).size(), 0u);
	EXPECT_EQ(S(store->get_packet_address()), "10.0.0.1");
	EXPECT_EQ(store->get_packet_port(), 4242);
	std::vector<uint8_t> oversized(65537);
	errors.clear();
	EXPECT_EQ(store->store_packet(IP_Address("10.0.0.1"), 1, oversized.data(), 65537), ERR_INVALID_PARAMETER);
	EXPECT_EQ(store->get_available_packet_count(), 0);
}

TEST_F(UDPTest, ConnectedPeersHearOnlyTheirHost) {
	Ref<PacketPeerUDP> listener, a, b;
	listener.instance();
	a.instance();
	b.instance();
	uint16_t port = free_port(false);
	ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
	a->set_dest_address(IP_Address("127.0.0.1"), port);
	b->set_dest_address(IP_Address("127.0.0.1"), port);
	ASSERT_EQ(a->put_packet((const uint8_t *)"a", 1), OK);
	ASSERT_TRUE(wait_packets(listener.ptr(), 1));
	take(listener.ptr());
	const uint16_t a_port = uint16_t(listener->get_packet_port());

	ASSERT_EQ(b->put_packet((const uint8_t *)"b", 1), OK);
	ASSERT_TRUE(wait_packets(listener.ptr(), 1));
	// Connecting drops what was queued and keeps the bound port.
	ASSERT_EQ(listener->connect_to_host(IP_Address("127.0.0.1"), a_port), OK);
	EXPECT_TRUE(listener->is_connected_to_host());
	EXPECT_EQ(listener->get_available_packet_count(), 0);
	ASSERT_EQ(b->put_packet((const uint8_t *)"B", 1), OK);
	ASSERT_EQ(a->put_packet((const uint8_t *)"A", 1), OK);
	ASSERT_TRUE(wait_packets(listener.ptr(), 1));
	EXPECT_EQ(take(listener.ptr()), (std::vector<uint8_t>{ 'A' }));
	EXPECT_EQ(listener->get_available_packet_count(), 0);

	ErrorCapture errors;
	listener->set_dest_address(IP_Address("127.0.0.1"), 1);
	EXPECT_EQ(errors.last().message, "Destination address cannot be set for connected sockets");
	EXPECT_EQ(int(net_call(listener.ptr(), "set_dest_address", { "127.0.0.1", 1 })), int(OK));
	// Sends go to the connected host.
	ASSERT_EQ(listener->put_packet((const uint8_t *)"r", 1), OK);
	ASSERT_TRUE(wait_packets(a.ptr(), 1));
	EXPECT_EQ(take(a.ptr()), (std::vector<uint8_t>{ 'r' }));
}

TEST_F(UDPTest, NonBlockingSendsReportBusy) {
	Ref<PacketPeerUDP> peer;
	peer.instance();
	peer->set_blocking_mode(false);
	peer->set_dest_address(IP_Address("127.0.0.1"), free_port(false));
	std::vector<uint8_t> payload(60000, 1);
	Error err = OK;
	for (int i = 0; i < 100000 && err == OK; i++) {
		err = peer->put_packet(payload.data(), int(payload.size()));
	}
	// Loopback may drain faster than this fills; then every send is OK.
	EXPECT_TRUE(err == OK || err == ERR_BUSY) << err;
	// A datagram longer than UDP allows fails.
	std::vector<uint8_t> too_long(70000, 1);
	EXPECT_EQ(peer->put_packet(too_long.data(), int(too_long.size())), FAILED);
}

TEST_F(UDPTest, ServerRoutesByAddressAndPort) {
	Ref<UDPServer> server;
	server.instance();
	uint16_t port = free_port(false);
	ErrorCapture errors;
	EXPECT_EQ(server->poll(), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_EQ(server->listen(port), OK);
	EXPECT_TRUE(server->is_listening());
	EXPECT_TRUE(server->take_connection().is_null());

	// Two senders on one address: two peers. Datagrams queue before the
	// peer is taken.
	Ref<PacketPeerUDP> a, b;
	a.instance();
	b.instance();
	a->set_dest_address(IP_Address("127.0.0.1"), port);
	b->set_dest_address(IP_Address("::1"), port);
	ASSERT_EQ(a->put_packet((const uint8_t *)"a1", 2), OK);
	Ref<PacketPeerUDP> pa = wait_take(server.ptr());
	ASSERT_TRUE(pa.is_valid());
	EXPECT_TRUE(pa->is_connected_to_host());
	ASSERT_EQ(b->put_packet((const uint8_t *)"b1", 2), OK);
	ASSERT_EQ(a->put_packet((const uint8_t *)"a2", 2), OK);
	Ref<PacketPeerUDP> pb = wait_take(server.ptr());
	ASSERT_TRUE(pb.is_valid());
	ASSERT_TRUE(wait_until([&]() {
		server->poll();
		return pa->get_available_packet_count() == 2;
	}));
	EXPECT_EQ(take(pa.ptr()), (std::vector<uint8_t>{ 'a', '1' }));
	EXPECT_EQ(take(pa.ptr()), (std::vector<uint8_t>{ 'a', '2' }));
	EXPECT_TRUE(pa->get_packet_address().is_ipv4());
	EXPECT_EQ(take(pb.ptr()), (std::vector<uint8_t>{ 'b', '1' }));
	EXPECT_EQ(S(pb->get_packet_address()), "0:0:0:0:0:0:0:1");

	// Replies go back through the shared socket to each sender.
	ASSERT_EQ(pa->put_packet((const uint8_t *)"A", 1), OK);
	ASSERT_EQ(pb->put_packet((const uint8_t *)"B", 1), OK);
	ASSERT_TRUE(wait_packets(a.ptr(), 1));
	ASSERT_TRUE(wait_packets(b.ptr(), 1));
	EXPECT_EQ(take(a.ptr()), (std::vector<uint8_t>{ 'A' }));
	EXPECT_EQ(take(b.ptr()), (std::vector<uint8_t>{ 'B' }));

	// A server's peer refuses what would touch the shared socket.
	errors.clear();
	EXPECT_EQ(pa->connect_to_host(IP_Address("127.0.0.1"), 1), ERR_LOCKED);
	EXPECT_EQ(pa->join_multicast_group(IP_Address("224.0.0.1"), "lo"), ERR_LOCKED);
	pa->set_broadcast_enabled(true);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"udp_server\" is true. Returned: ERR_LOCKED",
	                               "Condition \"udp_server\" is true. Returned: ERR_LOCKED",
	                               "Condition \"udp_server\" is true.",
	                           }));

	// A closed peer leaves the server; its remote's next datagram makes a
	// new pending peer. The server's socket stays open.
	pa->close();
	EXPECT_TRUE(server->is_listening());
	ASSERT_EQ(a->put_packet((const uint8_t *)"a3", 2), OK);
	Ref<PacketPeerUDP> pa2 = wait_take(server.ptr());
	ASSERT_TRUE(pa2.is_valid());
	EXPECT_EQ(take(pa2.ptr()), (std::vector<uint8_t>{ 'a', '3' }));

	// Stop detaches taken peers; they send from a socket of their own.
	server->stop();
	EXPECT_FALSE(pb->is_listening());
	EXPECT_FALSE(pb->is_connected_to_host());
	ASSERT_EQ(pb->put_packet((const uint8_t *)"own", 3), OK);
	ASSERT_TRUE(wait_packets(b.ptr(), 1));
	EXPECT_EQ(take(b.ptr()), (std::vector<uint8_t>{ 'o', 'w', 'n' }));
	EXPECT_EQ(server->listen(port), OK);
}

TEST_F(UDPTest, PendingLimit) {
	Ref<UDPServer> server;
	server.instance();
	uint16_t port = free_port(false);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	std::vector<Ref<PacketPeerUDP>> senders(8);
	auto send_all = [&]() {
		for (size_t i = 0; i < senders.size(); i++) {
			const uint8_t id = uint8_t(i);
			ASSERT_EQ(senders[i]->put_packet(&id, 1), OK);
			// One at a time, so that arrival order is sending order.
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		server->poll();
	};
	for (Ref<PacketPeerUDP> &sender : senders) {
		sender.instance();
		sender->set_dest_address(IP_Address("127.0.0.1"), port);
	}

	server->set_max_pending_connections(5);
	send_all();
	EXPECT_EQ(take_all(server.ptr()), (std::vector<uint8_t>{ 0, 1, 2, 3, 4 }));

	// Lowering the limit keeps the oldest pending peers; raising it deletes
	// nothing.
	Ref<UDPServer> second;
	second.instance();
	uint16_t port2 = free_port(false);
	ASSERT_EQ(second->listen(port2, IP_Address("127.0.0.1")), OK);
	for (Ref<PacketPeerUDP> &sender : senders) {
		sender->close();
		sender->set_dest_address(IP_Address("127.0.0.1"), port2);
	}
	server = second;
	send_all();
	server->set_max_pending_connections(2);
	server->set_max_pending_connections(16);
	EXPECT_EQ(take_all(server.ptr()), (std::vector<uint8_t>{ 0, 1 }));

	ErrorCapture errors;
	server->set_max_pending_connections(-1);
	EXPECT_EQ(server->get_max_pending_connections(), 16);
	EXPECT_EQ(errors.last().message, "Max pending connections value must be a positive number (0 means refuse new connections).");
	server->set_max_pending_connections(1000);
	EXPECT_EQ(server->get_max_pending_connections(), 1000);

	// A limit of 0 refuses new remotes.
	server->set_max_pending_connections(0);
	send_all();
	EXPECT_FALSE(server->is_connection_available());
}

} // namespace
