#include "core/io/http_client.h"
#include "modules/mbedtls/crypto_mbedtls.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/modules/mbedtls/mbedtls_test_utils.h"

#include <gtest/gtest.h>

namespace {

Ref<X509Certificate> load_cert(const std::string &p_path) {
	Ref<X509Certificate> c = Ref<X509Certificate>(X509Certificate::create());
	EXPECT_EQ(c->load(String(p_path.c_str())), OK);
	return c;
}

Ref<CryptoKey> load_key(const std::string &p_path) {
	Ref<CryptoKey> k = Ref<CryptoKey>(CryptoKey::create());
	EXPECT_EQ(k->load(String(p_path.c_str())), OK);
	return k;
}

// An openssl TLS server on a free loopback port that answers each line with
// the line reversed.
struct TLSServerProcess {
	ChildProcess child;
	uint16_t port = 0;
	bool start(const char *p_cert, const char *p_key) {
		const TestPKI &pki = TestPKI::get();
		port = free_port(true);
		return child.start({ "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", pki.path(p_cert), "-key", pki.path(p_key), "-tls1_2", "-rev", "-quiet" });
	}
};

// Polls a non-blocking handshake until it leaves the handshaking status.
StreamPeerSSL::Status finish_handshake(const Ref<StreamPeerSSL> &p_ssl) {
	wait_until([&]() {
		p_ssl->poll();
		return p_ssl->get_status() != StreamPeerSSL::STATUS_HANDSHAKING;
	});
	return p_ssl->get_status();
}

class TLSTest : public MbedTLSTest {};

TEST_F(TLSTest, HandshakeAndDataWithAValidCertificate) {
	ASSERT_TRUE(TestPKI::get().ok);
	TLSServerProcess server;
	ASSERT_TRUE(server.start("server.crt", "server.key"));
	Ref<StreamPeerTCP> tcp = tcp_connect_loopback(server.port);
	ASSERT_TRUE(tcp.is_valid());

	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ASSERT_TRUE(ssl.is_valid());
	EXPECT_TRUE(ssl->is_blocking_handshake_enabled());
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	ssl->set_blocking_handshake_enabled(false);

	ErrorCapture errors;
	ASSERT_EQ(ssl->connect_to_stream(tcp, true, "localhost", load_cert(TestPKI::get().path("ca.crt"))), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_HANDSHAKING);
	uint8_t none = 0;
	EXPECT_EQ(ssl->put_data(&none, 1), ERR_UNCONFIGURED);
	ASSERT_EQ(finish_handshake(ssl), StreamPeerSSL::STATUS_CONNECTED);

	int moved = -1;
	EXPECT_EQ(ssl->put_partial_data(&none, 0, moved), OK);
	EXPECT_EQ(moved, 0);
	const std::string line = "hello quarn\n";
	ASSERT_EQ(ssl->put_data((const uint8_t *)line.data(), int(line.size())), OK);
	std::string got;
	wait_until([&]() {
		uint8_t buf[64];
		int n = 0;
		if (ssl->get_partial_data(buf, sizeof(buf), n) != OK) {
			return true;
		}
		got.append((const char *)buf, size_t(n));
		return got.find('\n') != std::string::npos;
	});
	EXPECT_EQ(got, "nrauq olleh\n");

	ssl->disconnect_from_stream();
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"status != STATUS_CONNECTED\" is true. Returned: ERR_UNCONFIGURED", "" } }));
}

TEST_F(TLSTest, UntrustedCertificateAndHostNameMismatchFail) {
	ASSERT_TRUE(TestPKI::get().ok);
	struct Case {
		const char *cert, *key, *host;
		bool validate;
		StreamPeerSSL::Status status;
	} cases[] = {
		{ "other.crt", "other.key", "localhost", true, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ "server.crt", "server.key", "elsewhere.test", true, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ "server.crt", "server.key", "elsewhere.test", false, StreamPeerSSL::STATUS_CONNECTED },
		{ "other.crt", "other.key", "localhost", false, StreamPeerSSL::STATUS_CONNECTED },
	};
	for (const Case &c : cases) {
		TLSServerProcess server;
		ASSERT_TRUE(server.start(c.cert, c.key));
		Ref<StreamPeerTCP> tcp = tcp_connect_loopback(server.port);
		ASSERT_TRUE(tcp.is_valid());
		Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
		ErrorCapture errors;
		// Blocking: the call returns once the handshake ended.
		Error err = ssl->connect_to_stream(tcp, c.validate, c.host, load_cert(TestPKI::get().path("ca.crt")));
		EXPECT_EQ(ssl->get_status(), c.status) << c.cert << " " << c.host;
		if (c.status == StreamPeerSSL::STATUS_CONNECTED) {
			EXPECT_EQ(err, OK);
			EXPECT_EQ(errors.count(), 0u);
		} else {
			EXPECT_EQ(err, FAILED);
			ASSERT_GE(errors.count(), 1u);
			// MBEDTLS_ERR_X509_CERT_VERIFY_FAILED.
			EXPECT_EQ(errors.records[0].error, "TLS handshake error: -9984");
		}
	}
}

TEST_F(TLSTest, ScriptConnectChecksCertificatesByDefault) {
	ASSERT_TRUE(TestPKI::get().ok);
	Crypto::load_default_certificates("");
	TLSServerProcess server;
	ASSERT_TRUE(server.start("server.crt", "server.key"));
	Ref<StreamPeerTCP> tcp = tcp_connect_loopback(server.port);
	ASSERT_TRUE(tcp.is_valid());
	Object *obj = ClassDB::instance("StreamPeerSSL");
	ASSERT_NE(obj, nullptr);
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(Object::cast_to<StreamPeerSSL>(obj));
	EXPECT_EQ(S(ssl->get_class()), "StreamPeerSSL");
	ErrorCapture errors;
	// The test authority is not among the default roots.
	EXPECT_EQ(int(net_call(ssl.ptr(), "connect_to_stream", { Variant(RefPtr(tcp)) })), int(FAILED));
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
}

TEST_F(TLSTest, NoDefaultCertificatesRefusesAClientWithoutItsOwn) {
	Ref<StreamPeerBuffer> base;
	base.instance();
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	ErrorCapture errors;
	EXPECT_EQ(ssl->connect_to_stream(base, true, "localhost", Ref<X509Certificate>()), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->connect_to_stream(Ref<StreamPeer>(), true), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].message, "SSL module failed to initialize!");
	EXPECT_EQ(errors.records[2].error, "Condition \"p_base.is_null()\" is true. Returned: ERR_INVALID_PARAMETER");
}

// Both ends in this process over a loopback TCP pair: accept, exchange, and
// the server's close-notify ending the client quietly.
TEST_F(TLSTest, InProcessServerAndClientWithKeyLocking) {
	ASSERT_TRUE(TestPKI::get().ok);
	Ref<TCP_Server> listener;
	listener.instance();
	const uint16_t port = free_port(true);
	ASSERT_EQ(listener->listen(port, IP_Address("127.0.0.1")), OK);
	Ref<StreamPeerTCP> client_tcp;
	client_tcp.instance();
	ASSERT_EQ(client_tcp->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	ASSERT_TRUE(wait_until([&]() { return listener->is_connection_available(); }));
	Ref<StreamPeerTCP> server_tcp = listener->take_connection();
	ASSERT_TRUE(wait_until([&]() { return client_tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED; }));

	const TestPKI &pki = TestPKI::get();
	Ref<CryptoKey> key = load_key(pki.path("server.key"));
	Ref<X509Certificate> cert = load_cert(pki.path("server.crt"));
	Ref<StreamPeerSSL> server = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	Ref<StreamPeerSSL> client = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	server->set_blocking_handshake_enabled(false);
	client->set_blocking_handshake_enabled(false);
	ASSERT_EQ(server->accept_stream(server_tcp, key, cert), OK);
	EXPECT_EQ(server->get_status(), StreamPeerSSL::STATUS_CONNECTED);
	ASSERT_EQ(client->connect_to_stream(client_tcp, true, "localhost", load_cert(pki.path("ca.crt"))), OK);

	ErrorCapture errors;
	// Held by a context, the key and certificate refuse to load again.
	EXPECT_EQ(key->load(String(pki.path("server.key").c_str())), ERR_ALREADY_IN_USE);
	EXPECT_EQ(cert->load(String(pki.path("server.crt").c_str())), ERR_ALREADY_IN_USE);
	EXPECT_EQ(key->load_from_string(key->save_to_string(false)), ERR_ALREADY_IN_USE);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].message, "Key is in use");
	EXPECT_EQ(errors.records[1].message, "Certificate is in use");
	EXPECT_EQ(errors.records[2].message, "Key is in use");

	std::string got;
	const std::string msg = "ping";
	bool sent = false;
	ASSERT_TRUE(wait_until([&]() {
		client->poll();
		if (client->get_status() == StreamPeerSSL::STATUS_CONNECTED && !sent) {
			int n = 0;
			EXPECT_EQ(client->put_partial_data((const uint8_t *)msg.data(), int(msg.size()), n), OK);
			sent = n == int(msg.size());
		}
		uint8_t buf[16];
		int n = 0;
		server->get_partial_data(buf, sizeof(buf), n);
		got.append((const char *)buf, size_t(n));
		return got == msg;
	}));

	server->disconnect_from_stream();
	EXPECT_EQ(server->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_TRUE(wait_until([&]() {
		client->poll();
		return client->get_status() == StreamPeerSSL::STATUS_DISCONNECTED;
	}));
	// Released: the same key and certificate load again.
	errors.clear();
	EXPECT_EQ(key->load(String(pki.path("server.key").c_str())), OK);
	EXPECT_EQ(key->load_from_string(key->save_to_string(false)), OK);
	EXPECT_EQ(cert->load(String(pki.path("server.crt").c_str())), OK);
	EXPECT_EQ(errors.count(), 0u);
}

// DTLS

PacketPeerDTLS::Status finish_dtls(const Ref<PacketPeerDTLS> &p_peer) {
	wait_until([&]() {
		p_peer->poll();
		return p_peer->get_status() != PacketPeerDTLS::STATUS_HANDSHAKING;
	});
	return p_peer->get_status();
}

TEST_F(TLSTest, DtlsHandshakeWithOpenssl) {
	ASSERT_TRUE(TestPKI::get().ok);
	const TestPKI &pki = TestPKI::get();
	ChildProcess child;
	const uint16_t port = free_port(false);
	ASSERT_TRUE(child.start({ "openssl", "s_server", "-dtls1_2", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", pki.path("server.crt"), "-key", pki.path("server.key"), "-quiet" }));

	PacketPeerDTLS::Status status = PacketPeerDTLS::STATUS_DISCONNECTED;
	for (int attempt = 0; attempt < 20 && status != PacketPeerDTLS::STATUS_CONNECTED; attempt++) {
		Ref<PacketPeerUDP> udp;
		udp.instance();
		ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), port), OK);
		Ref<PacketPeerDTLS> dtls = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
		ASSERT_TRUE(dtls.is_valid());
		ErrorCapture errors;
		if (dtls->connect_to_peer(udp, true, "localhost", load_cert(pki.path("ca.crt"))) != OK) {
			// The server was not up yet: its port refused the first datagram.
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			continue;
		}
		status = finish_dtls(dtls);
		if (status == PacketPeerDTLS::STATUS_CONNECTED) {
			EXPECT_EQ(dtls->get_max_packet_size(), 488);
			EXPECT_EQ(dtls->put_packet((const uint8_t *)"x", 0), OK);
			EXPECT_EQ(dtls->put_packet((const uint8_t *)"hi\n", 3), OK);
			const uint8_t *pkt = nullptr;
			int size = -1;
			EXPECT_EQ(dtls->get_packet(&pkt, size), OK);
			EXPECT_EQ(size, 0);
			dtls->disconnect_from_peer();
			EXPECT_EQ(dtls->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
		} else {
			// The server was not up yet.
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
	}
	EXPECT_EQ(status, PacketPeerDTLS::STATUS_CONNECTED);
}

TEST_F(TLSTest, DtlsServerCookieExchangeAndPackets) {
	ASSERT_TRUE(TestPKI::get().ok);
	const TestPKI &pki = TestPKI::get();
	Ref<DTLSServer> dtls_server = Ref<DTLSServer>(DTLSServer::create());
	ASSERT_TRUE(dtls_server.is_valid());
	Ref<CryptoKey> key = load_key(pki.path("server.key"));
	Ref<X509Certificate> cert = load_cert(pki.path("server.crt"));
	ErrorCapture errors;
	ASSERT_EQ(dtls_server->setup(key, cert), OK);
	EXPECT_EQ(dtls_server->setup(key, cert), ERR_ALREADY_IN_USE);
	dtls_server->stop();
	ASSERT_EQ(dtls_server->setup(key, cert), OK);
	Ref<PacketPeerDTLS> untouched = dtls_server->take_connection(Ref<PacketPeerUDP>());
	EXPECT_EQ(untouched->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	const ErrorLines setup_lines = {
		{ "Condition \"inited\" is true. Returned: ERR_ALREADY_IN_USE", "This cookie context is already in use" },
		{ "Condition \"_cookies->setup() != OK\" is true. Returned: ERR_ALREADY_IN_USE", "" },
		{ "Condition \"!p_udp_peer.is_valid()\" is true. Returned: out", "" },
	};
	EXPECT_EQ(lines(errors), setup_lines);
	errors.clear();

	Ref<UDPServer> udp_server;
	udp_server.instance();
	const uint16_t port = free_port(false);
	ASSERT_EQ(udp_server->listen(port, IP_Address("127.0.0.1")), OK);

	Ref<PacketPeerUDP> udp;
	udp.instance();
	ASSERT_EQ(udp->connect_to_host(IP_Address("127.0.0.1"), port), OK);
	Ref<PacketPeerDTLS> client = Ref<PacketPeerDTLS>(PacketPeerDTLS::create());
	Ref<PacketPeerUDP> not_connected;
	not_connected.instance();
	EXPECT_EQ(client->connect_to_peer(not_connected), ERR_INVALID_PARAMETER);
	errors.clear();
	ASSERT_EQ(client->connect_to_peer(udp, true, "localhost", load_cert(pki.path("ca.crt"))), OK);

	std::vector<PacketPeerDTLS::Status> first_states;
	Ref<PacketPeerDTLS> server_peer;
	std::string got;
	ASSERT_TRUE(wait_until([&]() {
		udp_server->poll();
		while (udp_server->is_connection_available()) {
			Ref<PacketPeerDTLS> p = dtls_server->take_connection(udp_server->take_connection());
			first_states.push_back(p->get_status());
			if (p->get_status() == PacketPeerDTLS::STATUS_HANDSHAKING) {
				server_peer = p;
			}
		}
		client->poll();
		if (server_peer.is_valid()) {
			server_peer->poll();
		}
		if (client->get_status() == PacketPeerDTLS::STATUS_CONNECTED && server_peer.is_valid() && server_peer->get_status() == PacketPeerDTLS::STATUS_CONNECTED) {
			if (got.empty()) {
				client->put_packet((const uint8_t *)"quarn", 5);
			}
			while (server_peer->get_available_packet_count() > 0) {
				const uint8_t *pkt;
				int size = 0;
				EXPECT_EQ(server_peer->get_packet(&pkt, size), OK);
				got.assign((const char *)pkt, size_t(size));
			}
		}
		return got == "quarn";
	}));
	// The first ClientHello carried no cookie: that connection ended at once,
	// without an error line; the repeated one went on.
	ASSERT_GE(first_states.size(), 2u);
	EXPECT_EQ(first_states[0], PacketPeerDTLS::STATUS_ERROR);
	EXPECT_EQ(errors.count(), 0u);

	// The client's close-notify ends the server side.
	client->disconnect_from_peer();
	EXPECT_EQ(client->get_status(), PacketPeerDTLS::STATUS_DISCONNECTED);
	// The server's UDP side routes the datagram to the peer's queue; packets
	// still queued ahead of the alert (the client may have sent "quarn" more
	// than once) are read first, as a polling reader consumes nothing.
	EXPECT_TRUE(wait_until([&]() {
		udp_server->poll();
		server_peer->poll();
		while (server_peer->get_status() == PacketPeerDTLS::STATUS_CONNECTED && server_peer->get_available_packet_count() > 0) {
			const uint8_t *pkt;
			int size = 0;
			EXPECT_EQ(server_peer->get_packet(&pkt, size), OK);
			EXPECT_EQ(std::string((const char *)pkt, size_t(size)), "quarn");
		}
		return server_peer->get_status() == PacketPeerDTLS::STATUS_DISCONNECTED;
	}));
}

TEST(MbedTLSRegistration, UnregisterClearsEveryHook) {
	crypto_classes_setup();
	register_mbedtls_types();
	EXPECT_TRUE(StreamPeerSSL::is_available());
	EXPECT_TRUE(PacketPeerDTLS::is_available());
	EXPECT_TRUE(DTLSServer::is_available());
	Ref<PacketPeerDTLS> made = Ref<PacketPeerDTLS>(Object::cast_to<PacketPeerDTLS>(ClassDB::instance("PacketPeerDTLS")));
	EXPECT_TRUE(made.is_valid());
	unregister_mbedtls_types();
	EXPECT_FALSE(StreamPeerSSL::is_available());
	EXPECT_FALSE(PacketPeerDTLS::is_available());
	EXPECT_FALSE(DTLSServer::is_available());
	EXPECT_EQ(PacketPeerDTLS::create(), nullptr);
	EXPECT_EQ(CryptoKey::create(), nullptr);
	EXPECT_EQ(X509Certificate::create(), nullptr);
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);
	EXPECT_EQ(DTLSServer::create(), nullptr);
	EXPECT_EQ(CryptoMbedTLS::get_default_certificates(), nullptr);
}

} // namespace

namespace {

// Resolves "localhost", the name the test certificates carry, to the IPv4
// loopback address.
class LocalhostIP : public IP {
public:
	void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type) const override {
		if (p_hostname == "localhost" && p_type != TYPE_IPV6) {
			r_addresses.push_back(IP_Address("127.0.0.1"));
		}
	}
	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override {}
	~LocalhostIP() override { _stop_resolver(); }
};

// Polls an HTTP client until it leaves p_status (about five seconds at most).
HTTPClient::Status poll_while(const Ref<HTTPClient> &p_client, HTTPClient::Status p_status) {
	wait_until([&]() {
		p_client->poll();
		return p_client->get_status() != p_status;
	});
	return p_client->get_status();
}

} // namespace

// The HTTP client's TLS step over the module's TLS stream: a request to an
// openssl server whose certificate the trusted set vouches for, and a refused
// handshake with one it does not.
TEST_F(TLSTest, HTTPClientOverTLS) {
	ASSERT_TRUE(TestPKI::get().ok);
	net_test_setup();
	ClassDB::register_class<HTTPClient>();
	LocalhostIP *ip = memnew(LocalhostIP);
	CryptoMbedTLS::load_default_certificates(String(TestPKI::get().path("ca.crt").c_str()));

	ChildProcess trusted;
	const uint16_t port = free_port(true);
	ASSERT_TRUE(trusted.start({ "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", TestPKI::get().path("server.crt"), "-key", TestPKI::get().path("server.key"), "-tls1_2", "-www", "-quiet" }));

	// Wait until the server listens: a plain connection that is dropped.
	ASSERT_TRUE(tcp_connect_loopback(port).is_valid());

	Ref<HTTPClient> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host("https://localhost", port), OK);
	poll_while(client, HTTPClient::STATUS_RESOLVING);
	ASSERT_EQ(poll_while(client, HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_CONNECTED);
	EXPECT_TRUE(Object::cast_to<StreamPeerSSL>(client->get_connection().ptr()) != nullptr);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	poll_while(client, HTTPClient::STATUS_REQUESTING);
	ASSERT_TRUE(client->has_response());
	EXPECT_EQ(client->get_response_code(), 200);
	std::string body;
	wait_until([&]() {
		client->poll();
		const PoolVector<uint8_t> piece = client->read_response_body_chunk();
		PoolVector<uint8_t>::Read r = piece.read();
		body.append((const char *)r.ptr(), size_t(piece.size()));
		return client->get_status() != HTTPClient::STATUS_BODY;
	});
	// The server's status page names the command that started it.
	EXPECT_NE(body.find("s_server"), std::string::npos) << body;
	client->close();

	// A self-signed certificate outside the trusted set ends the handshake.
	ChildProcess untrusted;
	const uint16_t other_port = free_port(true);
	ASSERT_TRUE(untrusted.start({ "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(other_port), "-cert", TestPKI::get().path("other.crt"), "-key", TestPKI::get().path("other.key"), "-tls1_2", "-www", "-quiet" }));
	ASSERT_TRUE(tcp_connect_loopback(other_port).is_valid());
	{
		ErrorCapture errors;
		ASSERT_EQ(client->connect_to_host("localhost", other_port, true, true), OK);
		poll_while(client, HTTPClient::STATUS_RESOLVING);
		EXPECT_EQ(poll_while(client, HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
		EXPECT_EQ(client->get_connection().is_null(), true);
	}
	client.unref();
	memdelete(ip);
}
