// TCP over real loopback sockets: the socket layer's contract, the server
// and the stream peer's status machine, partial and blocking transfers, the
// end of a connection, and the failures that close it.

#include "core/os/os.h"

#include "tests/core/test_os.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

namespace {

class TCPTest : public ::testing::Test {
protected:
	TestOS os;
	static void SetUpTestSuite() { net_test_setup(); }

	void SetUp() override { NetSocketPosix::make_default(); }

	// A server on a free loopback port, and a client connected to it with the
	// accepted end taken.
	struct Link {
		Ref<TCP_Server> server;
		Ref<StreamPeerTCP> client;
		Ref<StreamPeerTCP> accepted;
		uint16_t port = 0;
	};

	Link make_link(const char *p_bind = "127.0.0.1", const char *p_host = "127.0.0.1") {
		Link l;
		l.server.instance();
		l.client.instance();
		l.port = free_port(true, String(p_host).find(":") >= 0);
		EXPECT_EQ(l.server->listen(l.port, IP_Address(p_bind)), OK);
		EXPECT_EQ(l.client->connect_to_host(IP_Address(p_host), l.port), OK);
		EXPECT_TRUE(wait_until([&]() { return l.server->is_connection_available(); }));
		l.accepted = l.server->take_connection();
		EXPECT_TRUE(l.accepted.is_valid());
		EXPECT_TRUE(wait_until([&]() { return l.client->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
		return l;
	}
};

TEST_F(TCPTest, SocketContract) {
	Ref<NetSocket> sock = Ref<NetSocket>(NetSocket::create());
	ErrorCapture errors;
	IP::Type type = IP::TYPE_ANY;
	ASSERT_EQ(sock->open(NetSocket::TYPE_TCP, type), OK);
	EXPECT_EQ(type, IP::TYPE_ANY);
	EXPECT_EQ(sock->open(NetSocket::TYPE_TCP, type), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(sock->is_open());
	sock->close();
	sock->close();

	// A stream socket refuses broadcast options; an IPv6-only socket refuses
	// IPv4 addresses, a dual-stack one takes them.
	type = IP::TYPE_IPV6;
	ASSERT_EQ(sock->open(NetSocket::TYPE_UDP, type), OK);
	EXPECT_EQ(sock->set_broadcasting_enabled(true), ERR_UNAVAILABLE);
	errors.clear();
	EXPECT_EQ(sock->bind(IP_Address("127.0.0.1"), 0), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(sock->is_open());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!_can_use_ip(p_addr, true)\" is true. Returned: ERR_INVALID_PARAMETER" }));
	EXPECT_EQ(sock->poll(NetSocket::POLL_TYPE_IN, 0), ERR_BUSY);
	sock->set_blocking_enabled(false);
	uint8_t buf[4];
	int got = 0;
	EXPECT_EQ(sock->recv(buf, 4, got), ERR_BUSY);
	EXPECT_EQ(got, -1);
	sock->close();

	errors.clear();
	EXPECT_EQ(sock->bind(IP_Address("127.0.0.1"), 0), ERR_UNCONFIGURED);
	EXPECT_EQ(sock->get_available_bytes(), -1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!is_open()\" is true. Returned: ERR_UNCONFIGURED", "Condition \"!is_open()\" is true. Returned: -1" }));

	// A port in use: the bind fails and closes the socket.
	Ref<TCP_Server> holder;
	holder.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(holder->listen(port, IP_Address("127.0.0.1")), OK);
	type = IP::TYPE_IPV4;
	ASSERT_EQ(sock->open(NetSocket::TYPE_TCP, type), OK);
	EXPECT_EQ(sock->bind(IP_Address("127.0.0.1"), port), ERR_UNAVAILABLE);
	EXPECT_FALSE(sock->is_open());
}

TEST_F(TCPTest, NoPlatformSocket) {
	NetSocketPosix::make_default();
	struct Reset {
		~Reset() { NetSocketPosix::make_default(); }
	} reset;
	// Stand in for a platform without sockets.
	struct NoSockets : public NetSocketPosix {
		static void clear() { _create = nullptr; }
	};
	NoSockets::clear();
	ErrorCapture errors;
	EXPECT_EQ(NetSocket::create(), nullptr);
	Ref<StreamPeerTCP> peer;
	peer.instance();
	Ref<TCP_Server> server;
	server.instance();
	EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), 1), ERR_UNAVAILABLE);
	EXPECT_EQ(server->listen(1), ERR_UNAVAILABLE);
	EXPECT_FALSE(server->is_listening());
	EXPECT_TRUE(server->take_connection().is_null());
	EXPECT_EQ(peer->get_available_bytes(), -1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Unable to create network socket, platform not supported",
	                               "Unable to create network socket, platform not supported",
	                               "Unable to create network socket, platform not supported",
	                               "Condition \"!_sock.is_valid()\" is true. Returned: ERR_UNAVAILABLE",
	                               "Condition \"!_sock.is_valid()\" is true. Returned: ERR_UNAVAILABLE",
	                               "Condition \"!_sock.is_valid()\" is true. Returned: false",
	                               "Condition \"!_sock.is_valid()\" is true. Returned: false",
	                               "Condition \"!_sock.is_valid()\" is true. Returned: -1",
	                           }));
}

TEST_F(TCPTest, ServerListensOnceAndHandsOutConnections) {
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(server->listen(port), OK);
	EXPECT_TRUE(server->is_listening());
	EXPECT_TRUE(server->take_connection().is_null());

	ErrorCapture errors;
	EXPECT_EQ(server->listen(port), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(server->is_listening());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"_sock->is_open()\" is true. Returned: ERR_ALREADY_IN_USE" }));

	// A wildcard server takes IPv4 and IPv6 clients; an IPv4 client comes
	// back as an IPv4 address.
	for (const char *host : { "127.0.0.1", "::1" }) {
		Ref<StreamPeerTCP> client;
		client.instance();
		ASSERT_EQ(client->connect_to_host(IP_Address(host), port), OK);
		ASSERT_TRUE(wait_until([&]() { return server->is_connection_available(); })) << host;
		Ref<StreamPeerTCP> conn = server->take_connection();
		ASSERT_TRUE(conn.is_valid());
		EXPECT_TRUE(conn->get_connected_host() == IP_Address(host)) << host;
		EXPECT_EQ(conn->get_connected_host().is_ipv4(), String(host) == "127.0.0.1");
		EXPECT_NE(conn->get_connected_port(), 0);
		EXPECT_EQ(conn->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	}

	// A second server on the held port fails and is not listening.
	Ref<TCP_Server> other;
	other.instance();
	EXPECT_EQ(other->listen(port, IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	EXPECT_FALSE(other->is_listening());

	errors.clear();
	EXPECT_EQ(int(net_call(other.ptr(), "listen", { port, "localhost" })), int(ERR_INVALID_PARAMETER));
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Invalid IP address.", "Condition \"!p_bind_address.is_valid() && !p_bind_address.is_wildcard()\" is true. Returned: ERR_INVALID_PARAMETER" }));

	server->stop();
	EXPECT_FALSE(server->is_listening());
	EXPECT_FALSE(server->is_connection_available());
	EXPECT_EQ(server->listen(port), OK);
}

TEST_F(TCPTest, BindAddressFixesTheFamily) {
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	Ref<StreamPeerTCP> v6;
	v6.instance();
	v6->connect_to_host(IP_Address("::1"), port);
	EXPECT_TRUE(wait_until([&]() { return v6->get_status() != StreamPeerTCP::STATUS_CONNECTING; }));
	EXPECT_NE(v6->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	EXPECT_FALSE(server->is_connection_available());
}

TEST_F(TCPTest, ClientStatusMachine) {
	Ref<StreamPeerTCP> peer;
	peer.instance();
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_FALSE(peer->is_connected_to_host());
	EXPECT_EQ(S(net_call(peer.ptr(), "get_connected_host")), "");

	ErrorCapture errors;
	EXPECT_EQ(peer->connect_to_host(IP_Address(), 80), ERR_INVALID_PARAMETER);

	// Nothing listens: the refusal is seen while connecting.
	uint16_t port = free_port(true);
	Error err = peer->connect_to_host(IP_Address("127.0.0.1"), port);
	if (err == OK) {
		EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), port), ERR_ALREADY_IN_USE);
		EXPECT_TRUE(wait_until([&]() { return peer->get_status() != StreamPeerTCP::STATUS_CONNECTING; }));
		EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_ERROR);
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	}
	EXPECT_FALSE(peer->is_connected_to_host());
	EXPECT_EQ(peer->get_connected_port(), 0);

	// Error and none both allow another attempt.
	Link l = make_link();
	EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), l.port), OK);
	EXPECT_TRUE(wait_until([&]() { return peer->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));
	EXPECT_EQ(peer->get_connected_port(), l.port);
	peer->disconnect_from_host();
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);

	// Script form: address literal, unresolvable name without a resolver,
	// and the port cut to 16 bits.
	Ref<StreamPeerTCP> script;
	script.instance();
	EXPECT_EQ(int(net_call(script.ptr(), "connect_to_host", { "127.0.0.1", 65536 + l.port })), int(OK));
	EXPECT_EQ(script->get_connected_port(), l.port);
	Ref<StreamPeerTCP> unresolved;
	unresolved.instance();
	EXPECT_EQ(int(net_call(unresolved.ptr(), "connect_to_host", { "no-such-host.invalid", 80 })), int(ERR_CANT_RESOLVE));
	EXPECT_EQ(unresolved->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST_F(TCPTest, TransfersBothWays) {
	Link l = make_link();
	l.client->set_no_delay(true);

	// Partial reads take what is there; nothing there is OK with 0.
	uint8_t buf[100];
	int got = -1;
	EXPECT_EQ(l.accepted->get_partial_data(buf, 100, got), OK);
	EXPECT_EQ(got, 0);
	const uint8_t ten[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	ASSERT_EQ(l.client->put_data(ten, 10), OK);
	ASSERT_TRUE(wait_until([&]() { return l.accepted->get_available_bytes() == 10; }));
	EXPECT_EQ(l.accepted->get_partial_data(buf, 100, got), OK);
	EXPECT_EQ(got, 10);
	EXPECT_EQ(std::vector<uint8_t>(buf, buf + 10), std::vector<uint8_t>(ten, ten + 10));

	// Typed values cross the connection.
	l.accepted->set_big_endian(true);
	l.client->set_big_endian(true);
	l.accepted->put_u32(0xCAFEBABE);
	l.accepted->put_utf8_string("reply");
	EXPECT_EQ(l.client->get_u32(), 0xCAFEBABEu);
	EXPECT_EQ(S(l.client->get_utf8_string()), "reply");

	// A blocking write larger than the socket buffers completes while the
	// other end reads in pieces.
	std::vector<uint8_t> big(4 * 1024 * 1024);
	for (size_t i = 0; i < big.size(); i++) {
		big[i] = uint8_t(i * 7);
	}
	std::vector<uint8_t> received;
	std::thread reader([&]() {
		std::vector<uint8_t> chunk(65536);
		while (received.size() < big.size()) {
			int n = 0;
			if (l.accepted->get_partial_data(chunk.data(), int(chunk.size()), n) != OK) {
				break;
			}
			received.insert(received.end(), chunk.begin(), chunk.begin() + n);
			if (n == 0) {
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
	});
	EXPECT_EQ(l.client->put_data(big.data(), int(big.size())), OK);
	reader.join();
	EXPECT_TRUE(received == big);
}

TEST_F(TCPTest, PartialWritesStopWhenTheSocketIsFull) {
	Link l = make_link();
	std::vector<uint8_t> big(64 * 1024 * 1024, 0x5A);
	int sent = -1;
	ASSERT_EQ(l.client->put_partial_data(big.data(), int(big.size()), sent), OK);
	EXPECT_GT(sent, 0);
	EXPECT_LT(sent, int(big.size()));
}

TEST_F(TCPTest, PeerClosing) {
	Link l = make_link();
	const uint8_t five[5] = { 1, 2, 3, 4, 5 };
	ASSERT_EQ(l.accepted->put_data(five, 5), OK);
	l.accepted->disconnect_from_host();
	ASSERT_TRUE(wait_until([&]() { return l.client->get_available_bytes() == 5; }));

	// Connected while unread bytes remain.
	EXPECT_EQ(l.client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	// A blocking read of more than remains reports the end, with what it
	// took counted.
	uint8_t buf[8];
	int got = -1;
	EXPECT_EQ(l.client->get_data(buf, 8), ERR_FILE_EOF);
	EXPECT_EQ(std::vector<uint8_t>(buf, buf + 5), std::vector<uint8_t>(five, five + 5));
	EXPECT_EQ(l.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(l.client->get_partial_data(buf, 8, got), FAILED);
	EXPECT_EQ(got, 0);

	// After the peer closed and everything was read: the end, 0 received.
	Link m = make_link();
	m.accepted->disconnect_from_host();
	EXPECT_TRUE(wait_until([&]() {
		int n = -1;
		Error e = m.client->get_partial_data(buf, 8, n);
		return e == ERR_FILE_EOF && n == 0;
	}));
	EXPECT_EQ(m.client->get_status(), StreamPeerTCP::STATUS_NONE);

	// get_status sees the close on its own.
	Link n = make_link();
	n.client->disconnect_from_host();
	EXPECT_TRUE(wait_until([&]() { return n.accepted->get_status() == StreamPeerTCP::STATUS_NONE; }));

	// Writing to a closed connection fails and sets the count.
	Link w = make_link();
	w.accepted->disconnect_from_host();
	std::vector<uint8_t> data(1 << 20, 1);
	int sent = -1;
	EXPECT_TRUE(wait_until([&]() { return w.client->put_partial_data(data.data(), int(data.size()), sent) != OK; }));
	EXPECT_GE(sent, 0);
	EXPECT_EQ(w.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(w.client->put_data(data.data(), 1), FAILED);
}

TEST_F(TCPTest, ConnectingPeersTransferNothingYet) {
	// A server that never accepts: with a full backlog the connection stays
	// in progress, and the partial forms report nothing moved.
	Ref<TCP_Server> server;
	server.instance();
	uint16_t port = free_port(true);
	ASSERT_EQ(server->listen(port, IP_Address("127.0.0.1")), OK);
	std::vector<Ref<StreamPeerTCP>> clients;
	Ref<StreamPeerTCP> waiting;
	for (int i = 0; i < 64 && waiting.is_null(); i++) {
		Ref<StreamPeerTCP> c;
		c.instance();
		ASSERT_EQ(c->connect_to_host(IP_Address("127.0.0.1"), port), OK);
		clients.push_back(c);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		if (c->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
			waiting = c;
		}
	}
	ASSERT_TRUE(waiting.is_valid()) << "the backlog never filled";
	uint8_t buf[4] = {};
	int n = -1;
	EXPECT_EQ(waiting->put_partial_data(buf, 4, n), OK);
	EXPECT_EQ(n, 0);
	n = -1;
	EXPECT_EQ(waiting->get_partial_data(buf, 4, n), OK);
	EXPECT_EQ(n, 0);
	EXPECT_TRUE(waiting->is_connected_to_host());
}

} // namespace
