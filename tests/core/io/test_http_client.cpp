// The HTTP client against real servers on loopback: nginx for fixed files,
// HEAD, keep-alive and large bodies; the scripted Python server for chunked
// and close-framed bodies, malformed answers and the two kinds of proxy. Host
// names resolve through a test double of the resolver, never through DNS.

#include "core/io/http_client.h"
#include "core/os/os.h"

#include "tests/core/io/http_test_servers.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Resolves the one name "http-test-host" to the IPv4 loopback address; every
// other name fails.
class LoopbackIP : public IP {
public:
	void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type) const override {
		if (p_hostname == "http-test-host" && p_type != TYPE_IPV6) {
			r_addresses.push_back(IP_Address("127.0.0.1"));
		}
	}
	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override {}
	~LoopbackIP() override { _stop_resolver(); }
};

const std::string USER_AGENT = "User-Agent: QuarnEngine/3.5.2.stable.official (Linux)\r\n";

std::string hex(const std::string &p_bytes) {
	static const char *digits = "0123456789abcdef";
	std::string out;
	for (unsigned char c : p_bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

std::string str_of(const PoolVector<uint8_t> &p_data) {
	PoolVector<uint8_t>::Read r = p_data.read();
	return std::string((const char *)r.ptr(), p_data.size());
}

Vector<String> headers_of(std::initializer_list<const char *> p_lines) {
	Vector<String> out;
	for (const char *l : p_lines) {
		out.push_back(String::utf8(l));
	}
	return out;
}

struct Response {
	int code = 0;
	std::map<std::string, std::string> headers;
	std::string body;
	std::vector<size_t> pieces;
	HTTPClient::Status final_status = HTTPClient::STATUS_DISCONNECTED;
};

class HTTPClientTest : public ::testing::Test {
protected:
	TestOS os;
	LoopbackIP *ip = nullptr;
	Ref<HTTPClient> client;

	static void SetUpTestSuite() {
		net_test_setup();
		ClassDB::register_class<HTTPClient>();
	}

	void SetUp() override {
		NetSocketPosix::make_default();
		ip = memnew(LoopbackIP);
		client.instance();
	}

	void TearDown() override {
		client.unref();
		memdelete(ip);
	}

	// Polls until the client leaves p_status (at most about five seconds).
	HTTPClient::Status poll_while(HTTPClient::Status p_status, Error *r_last = nullptr) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		Error err = OK;
		while (client->get_status() == p_status && std::chrono::steady_clock::now() < deadline) {
			err = client->poll();
			if (client->get_status() == p_status) {
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
		}
		if (r_last) {
			*r_last = err;
		}
		return client->get_status();
	}

	void connect(const String &p_host, uint16_t p_port) {
		ASSERT_EQ(client->connect_to_host(p_host, p_port), OK);
		poll_while(HTTPClient::STATUS_RESOLVING);
		ASSERT_EQ(poll_while(HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_CONNECTED);
	}

	// The body read piece by piece until the status leaves STATUS_BODY.
	void read_body(Response &r) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (client->get_status() == HTTPClient::STATUS_BODY && std::chrono::steady_clock::now() < deadline) {
			const PoolVector<uint8_t> piece = client->read_response_body_chunk();
			if (piece.size()) {
				r.pieces.push_back(piece.size());
				r.body += str_of(piece);
			} else if (client->get_status() == HTTPClient::STATUS_BODY) {
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
		}
	}

	Response fetch(HTTPClient::Method p_method, const String &p_url, const Vector<String> &p_headers = Vector<String>(), const String &p_body = String()) {
		Response r;
		EXPECT_EQ(client->request(p_method, p_url, p_headers, p_body), OK);
		poll_while(HTTPClient::STATUS_REQUESTING);
		r.code = client->get_response_code();
		const Dictionary d = net_call(client.ptr(), "get_response_headers_as_dictionary");
		for (const Variant *k = d.next(); k; k = d.next(k)) {
			r.headers[S(*k)] = S(d[*k]);
		}
		read_body(r);
		r.final_status = client->get_status();
		return r;
	}
};

// --- Against nginx ------------------------------------------------------------

class HTTPClientNginxTest : public HTTPClientTest {
protected:
	static http_test::Nginx *nginx;
	static std::string nginx_error;
	static std::string large;

	static void SetUpTestSuite() {
		HTTPClientTest::SetUpTestSuite();
		nginx = new http_test::Nginx;
		nginx_error = nginx->start();
		large.resize(1000003);
		for (size_t i = 0; i < large.size(); i++) {
			large[i] = char((i * 7 + i / 251) & 0xff);
		}
		if (nginx_error.empty()) {
			nginx->write_file("small.txt", "hello from nginx\n");
			nginx->write_file("large.bin", large);
		}
	}
	static void TearDownTestSuite() {
		delete nginx;
		nginx = nullptr;
	}
	void SetUp() override {
		HTTPClientTest::SetUp();
		ASSERT_TRUE(nginx_error.empty()) << nginx_error;
	}
};

http_test::Nginx *HTTPClientNginxTest::nginx = nullptr;
std::string HTTPClientNginxTest::nginx_error;
std::string HTTPClientNginxTest::large;

TEST_F(HTTPClientNginxTest, ResolvesConnectsAndKeepsTheConnectionAlive) {
	ASSERT_EQ(client->connect_to_host("http-test-host", nginx->port), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_RESOLVING);
	EXPECT_EQ(poll_while(HTTPClient::STATUS_RESOLVING), HTTPClient::STATUS_CONNECTING);
	ASSERT_EQ(poll_while(HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_CONNECTED);
	const Ref<StreamPeer> first_connection = client->get_connection();

	Response a = fetch(HTTPClient::METHOD_GET, "/small.txt");
	EXPECT_EQ(a.code, 200);
	EXPECT_EQ(a.body, "hello from nginx\n");
	EXPECT_EQ(client->get_response_body_length(), 17);
	EXPECT_EQ(a.final_status, HTTPClient::STATUS_CONNECTED);
	ASSERT_TRUE(a.headers.count("X-Connection"));

	// The same TCP connection serves the next requests, a 404 included.
	Response b = fetch(HTTPClient::METHOD_GET, "/missing.txt");
	EXPECT_EQ(b.code, 404);
	EXPECT_EQ(b.final_status, HTTPClient::STATUS_CONNECTED);
	Response c = fetch(HTTPClient::METHOD_GET, "/small.txt");
	EXPECT_EQ(c.body, "hello from nginx\n");
	EXPECT_EQ(c.headers["X-Connection"], a.headers["X-Connection"]);
	EXPECT_EQ(b.headers["X-Connection"], a.headers["X-Connection"]);
	EXPECT_EQ(client->get_connection(), first_connection);
	EXPECT_EQ(client->poll(), OK);
}

TEST_F(HTTPClientNginxTest, HeadGivesNoBodyAndTheConnectionGoesOn) {
	connect("127.0.0.1", nginx->port);
	ASSERT_EQ(client->request(HTTPClient::METHOD_HEAD, "/large.bin", Vector<String>()), OK);
	EXPECT_EQ(poll_while(HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_BODY);
	EXPECT_EQ(client->get_response_code(), 200);
	EXPECT_EQ(client->get_response_body_length(), 0);
	EXPECT_EQ(client->read_response_body_chunk().size(), 0);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
	List<String> lines;
	ASSERT_EQ(client->get_response_headers(&lines), OK);
	bool has_length = false;
	for (const List<String>::Element *E = lines.front(); E; E = E->next()) {
		has_length = has_length || E->get() == "Content-Length: 1000003";
	}
	EXPECT_TRUE(has_length);
	// Handed out once.
	EXPECT_FALSE(client->has_response());
	EXPECT_EQ(client->get_response_headers(&lines), ERR_INVALID_PARAMETER);

	Response r = fetch(HTTPClient::METHOD_GET, "/small.txt");
	EXPECT_EQ(r.body, "hello from nginx\n");
}

TEST_F(HTTPClientNginxTest, LargeBodyInPiecesOfTheChunkSize) {
	connect("127.0.0.1", nginx->port);
	Response r = fetch(HTTPClient::METHOD_GET, "/large.bin");
	EXPECT_EQ(r.code, 200);
	EXPECT_EQ(client->get_response_body_length(), int64_t(large.size()));
	EXPECT_TRUE(r.body == large);
	for (size_t p : r.pieces) {
		EXPECT_LE(p, 65536u);
	}

	// Blocking mode fills every piece but the last; a smaller piece size
	// applies from the next read.
	client->set_blocking_mode(true);
	client->set_read_chunk_size(300000);
	Response b = fetch(HTTPClient::METHOD_GET, "/large.bin");
	EXPECT_TRUE(b.body == large);
	EXPECT_EQ(b.pieces, (std::vector<size_t>{ 300000, 300000, 300000, 100003 }));
	EXPECT_EQ(b.final_status, HTTPClient::STATUS_CONNECTED);
}

TEST_F(HTTPClientNginxTest, UnresolvableNameAndRefusedPort) {
	ASSERT_EQ(client->connect_to_host("no-such-host.test", nginx->port), OK);
	Error err = OK;
	EXPECT_EQ(poll_while(HTTPClient::STATUS_RESOLVING, &err), HTTPClient::STATUS_CANT_RESOLVE);
	EXPECT_EQ(err, ERR_CANT_RESOLVE);
	EXPECT_EQ(client->poll(), ERR_CANT_RESOLVE);

	ASSERT_EQ(client->connect_to_host("127.0.0.1", http_test::pick_free_port()), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTING);
	EXPECT_EQ(poll_while(HTTPClient::STATUS_CONNECTING, &err), HTTPClient::STATUS_CANT_CONNECT);
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	// Final: no new attempt.
	EXPECT_EQ(client->poll(), ERR_CANT_CONNECT);
	EXPECT_EQ(client->poll(), ERR_CANT_CONNECT);
}

// --- Against the scripted server ---------------------------------------------

class HTTPClientScriptedTest : public HTTPClientTest {
protected:
	static http_test::PythonHTTPServer *server;
	static std::string server_error;

	static void SetUpTestSuite() {
		HTTPClientTest::SetUpTestSuite();
		server = new http_test::PythonHTTPServer;
		const char *data = getenv("QUARN_TEST_DATA");
		server_error = server->start(std::string(data ? data : "tests/data") + "/http/http_test_server.py");
	}
	static void TearDownTestSuite() {
		delete server;
		server = nullptr;
	}
	void SetUp() override {
		HTTPClientTest::SetUp();
		ASSERT_TRUE(server_error.empty()) << server_error;
	}

	std::string host() const { return "127.0.0.1:" + std::to_string(server->port); }

	// A raw answer of the server on a fresh connection.
	void request_raw_answer(const std::string &p_answer) {
		connect("127.0.0.1", server->port);
		ASSERT_EQ(client->request(HTTPClient::METHOD_GET, String::utf8(("/raw/" + hex(p_answer)).c_str()), Vector<String>()), OK);
	}
};

http_test::PythonHTTPServer *HTTPClientScriptedTest::server = nullptr;
std::string HTTPClientScriptedTest::server_error;

TEST_F(HTTPClientScriptedTest, RequestHeadOnTheWire) {
	connect("127.0.0.1", server->port);
	Response r = fetch(HTTPClient::METHOD_GET, "/echo");
	EXPECT_EQ(r.body, "GET /echo HTTP/1.1\r\nHost: " + host() + "\r\n" + USER_AGENT + "Accept: */*\r\n\r\n");

	// Caller headers come first, unchanged; a header that begins with a name
	// (any case, colon included) replaces the automatic one.
	r = fetch(HTTPClient::METHOD_POST, "/echo", headers_of({ "hOsT: other", " Host: spaced", "Accept-Encoding: gzip", "user-agent: mine" }), String::utf8("\xc3\xa9"));
	EXPECT_EQ(r.body, "POST /echo HTTP/1.1\r\nhOsT: other\r\n Host: spaced\r\nAccept-Encoding: gzip\r\nuser-agent: mine\r\n"
	                  "Content-Length: 2\r\nAccept: */*\r\n\r\n\xc3\xa9");

	// A caller's Content-Length: 0 goes out as it is, with no body.
	r = fetch(HTTPClient::METHOD_PUT, "/echo", headers_of({ "Content-Length: 0" }));
	EXPECT_EQ(r.body, "PUT /echo HTTP/1.1\r\nContent-Length: 0\r\nHost: " + host() + "\r\n" + USER_AGENT + "Accept: */*\r\n\r\n");

	// Raw bodies go out byte for byte.
	const std::string raw("\x00\x01\xff", 3);
	EXPECT_EQ(client->request_raw(HTTPClient::METHOD_PATCH, "/echo", Vector<String>(), pool_of(std::vector<uint8_t>(raw.begin(), raw.end()))), OK);
	poll_while(HTTPClient::STATUS_REQUESTING);
	Response p;
	read_body(p);
	EXPECT_EQ(p.body, "PATCH /echo HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 3\r\n" + USER_AGENT + "Accept: */*\r\n\r\n" + raw);
}

TEST_F(HTTPClientScriptedTest, LineBreaksInCallerDataAreRefused) {
	connect("127.0.0.1", server->port);
	server->clear_log();
	ErrorCapture errors;
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/echo HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /echo", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/echo", headers_of({ "X-Ok: 1", "X-Bad: 1\r\nX-Injected: 1" })), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/echo", headers_of({ "X-Bad: 1\nX-Injected: 1" })), ERR_INVALID_PARAMETER);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!_check_request_url(p_method, p_url)\" is true. Returned: ERR_INVALID_PARAMETER", "" },
	                             { "Condition \"_headers_have_line_break(p_headers)\" is true. Returned: ERR_INVALID_PARAMETER", "Request headers must not hold line breaks." },
	                             { "Condition \"_headers_have_line_break(p_headers)\" is true. Returned: ERR_INVALID_PARAMETER", "Request headers must not hold line breaks." },
	                         }));
	// Nothing was sent, and the connection still serves.
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
	Response r = fetch(HTTPClient::METHOD_GET, "/echo");
	EXPECT_EQ(r.code, 200);
	EXPECT_EQ(server->requests().size(), 1u);

	errors.clear();
	EXPECT_EQ(client->connect_to_host("evil\r\nX-Injected: 1", 80), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_DISCONNECTED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "The host must not hold line breaks.");
}

TEST_F(HTTPClientScriptedTest, ChunkedBodyWithATrailer) {
	connect("127.0.0.1", server->port);
	Response r = fetch(HTTPClient::METHOD_GET, "/chunked");
	EXPECT_EQ(r.code, 200);
	EXPECT_TRUE(client->is_response_chunked());
	EXPECT_EQ(client->get_response_body_length(), -1);
	EXPECT_EQ(r.body, "Wikipedia");
	EXPECT_EQ(r.pieces, (std::vector<size_t>{ 4, 5 }));
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_CONNECTED);
	EXPECT_EQ(r.headers.count("X-Trailer"), 0u);

	// The same head read in one go, step by step: one chunk a call, the last
	// chunk's line, then the trailer and the end.
	client->set_blocking_mode(true);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/chunked", Vector<String>()), OK);
	ASSERT_EQ(poll_while(HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_BODY);
	EXPECT_EQ(str_of(client->read_response_body_chunk()), "Wiki");
	EXPECT_EQ(str_of(client->read_response_body_chunk()), "pedia");
	EXPECT_EQ(client->read_response_body_chunk().size(), 0);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_BODY);
	EXPECT_EQ(client->read_response_body_chunk().size(), 0);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
}

TEST_F(HTTPClientScriptedTest, BodiesFramedByTheClose) {
	// HTTP/1.0 without a length: the body runs until the server closes.
	connect("127.0.0.1", server->port);
	ErrorCapture errors;
	Response r = fetch(HTTPClient::METHOD_GET, "/http10");
	EXPECT_EQ(r.code, 200);
	EXPECT_EQ(r.body, "until the close");
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_DISCONNECTED);

	// HTTP/1.0 that keeps the connection, without a length: no body.
	connect("127.0.0.1", server->port);
	r = fetch(HTTPClient::METHOD_GET, "/http10-keepalive");
	EXPECT_EQ(r.code, 204);
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_CONNECTED);

	// HTTP/1.1 with "Connection: close", in pieces of the chunk size.
	connect("127.0.0.1", server->port);
	r = fetch(HTTPClient::METHOD_GET, "/close");
	EXPECT_EQ(r.body, std::string(70000, 'x'));
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_DISCONNECTED);
	for (size_t p : r.pieces) {
		EXPECT_LE(p, 65536u);
	}

	// Read to its last byte without meeting the close, then polled once the
	// server has closed: the body is complete, not a failed connection.
	connect("127.0.0.1", server->port);
	client->set_read_chunk_size(7000);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/close", Vector<String>()), OK);
	ASSERT_EQ(poll_while(HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_BODY);
	size_t got = 0;
	for (int i = 0; i < 20000 && got < 70000; i++) {
		got += client->read_response_body_chunk().size();
	}
	EXPECT_EQ(got, 70000u);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_BODY);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(client->poll(), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_DISCONNECTED);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(HTTPClientScriptedTest, ResponsesWithoutBodiesAndCutBodies) {
	connect("127.0.0.1", server->port);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/nobody", Vector<String>()), OK);
	EXPECT_EQ(poll_while(HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_CONNECTED);
	EXPECT_TRUE(client->has_response());
	EXPECT_EQ(client->get_response_body_length(), -1);

	// Redirects are the caller's: the client reports the code and Location,
	// and the caller follows on the same connection.
	Response r = fetch(HTTPClient::METHOD_GET, "/redirect");
	EXPECT_EQ(r.code, 302);
	EXPECT_EQ(r.headers["Location"], "/echo/redirected");
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_CONNECTED);
	r = fetch(HTTPClient::METHOD_GET, String::utf8(r.headers["Location"].c_str()));
	EXPECT_EQ(r.body.substr(0, 32), "GET /echo/redirected HTTP/1.1\r\nH");

	// The server closes in the middle of a fixed-length body.
	r = fetch(HTTPClient::METHOD_GET, "/cut");
	EXPECT_EQ(r.body, "0123456789");
	EXPECT_EQ(r.final_status, HTTPClient::STATUS_DISCONNECTED);
}

TEST_F(HTTPClientScriptedTest, ResponseHeadIsBounded) {
	connect("127.0.0.1", server->port);
	ErrorCapture errors;
	client->set_blocking_mode(true);
	ASSERT_EQ(client->request(HTTPClient::METHOD_GET, "/endless-head", Vector<String>()), OK);
	EXPECT_EQ(client->poll(), ERR_CONNECTION_ERROR);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "HTTP response head larger than 262144 bytes." }));
	EXPECT_EQ(client->poll(), ERR_CONNECTION_ERROR);
}

TEST_F(HTTPClientScriptedTest, HeadParsing) {
	struct Case {
		const char *answer;
		int code;
		HTTPClient::Status after_head;
		std::vector<std::string> headers;
		int64_t body_length;
		bool chunked;
	};
	const Case cases[] = {
		{ "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", 404, HTTPClient::STATUS_BODY, { "Content-Length: 0" }, 0, false },
		// Lines ended by LF alone; CR LF LF also ends a head.
		{ "HTTP/1.1 201 Created\nContent-Length: 2\n\nhi", 201, HTTPClient::STATUS_BODY, { "Content-Length: 2" }, 2, false },
		{ "HTTP/1.1 200 OK\r\nA: b\r\n\nContent-Length: 5\r\n\r\n", 200, HTTPClient::STATUS_CONNECTED, { "A: b" }, -1, false },
		// No status line: code 200, the first line is a header.
		{ "XTTP/1.1 500 Oops\r\n\r\n", 200, HTTPClient::STATUS_CONNECTED, { "XTTP/1.1 500 Oops" }, -1, false },
		{ "\r\nHTTP/1.1 500 Oops\n\n", 200, HTTPClient::STATUS_CONNECTED, { "HTTP/1.1 500 Oops" }, -1, false },
		{ "HTTP/1.1 200 OK\r\n\r\n", 200, HTTPClient::STATUS_CONNECTED, {}, -1, false },
		// Only "chunked" exactly selects the chunk coding; these keep-alive
		// forms do not end keep-alive.
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nConnection: keep-alive, close\r\nConnection:close\r\n\r\n", 200, HTTPClient::STATUS_CONNECTED, { "Transfer-Encoding: Chunked", "Connection: keep-alive, close", "Connection:close" }, -1, false },
		{ "HTTP/1.1 200 OK\r\ntransfer-encoding:   chunked  \r\n\r\n0\r\n\r\n", 200, HTTPClient::STATUS_BODY, { "transfer-encoding:   chunked" }, -1, true },
		{ "HTTP/1.1 200 OK\r\nCONNECTION: CLOSE\r\n\r\n", 200, HTTPClient::STATUS_BODY, { "CONNECTION: CLOSE" }, -1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.answer);
		request_raw_answer(c.answer);
		EXPECT_NE(poll_while(HTTPClient::STATUS_REQUESTING), HTTPClient::STATUS_REQUESTING);
		EXPECT_EQ(client->get_status(), c.after_head);
		EXPECT_EQ(client->get_response_code(), c.code);
		EXPECT_EQ(client->get_response_body_length(), c.body_length);
		EXPECT_EQ(client->is_response_chunked(), c.chunked);
		const PoolStringArray got = net_call(client.ptr(), "get_response_headers");
		std::vector<std::string> got_lines;
		for (int i = 0; i < got.size(); i++) {
			got_lines.push_back(S(got[i]));
		}
		EXPECT_EQ(got_lines, c.headers);
		client->close();
	}

	// Same key twice: the later value; keys differing in case stay apart.
	request_raw_answer("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nset-cookie: c=3\r\nNoColon\r\n\r\n");
	poll_while(HTTPClient::STATUS_REQUESTING);
	const Dictionary d = net_call(client.ptr(), "get_response_headers_as_dictionary");
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(S(d["Set-Cookie"]), "b=2");
	EXPECT_EQ(S(d["set-cookie"]), "c=3");
	EXPECT_EQ(Dictionary(net_call(client.ptr(), "get_response_headers_as_dictionary")).size(), 0);
}

TEST_F(HTTPClientScriptedTest, MalformedAnswers) {
	struct Case {
		const char *answer;
		const char *error;
		bool error_at_head;
	};
	const Case cases[] = {
		// A length that is not plain decimal digits would desynchronise the
		// connection ("1a2" must not read as 12).
		{ "HTTP/1.1 200 OK\r\nContent-Length: 1a2\r\n\r\n", "HTTP Invalid Content-Length.", true },
		{ "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", "HTTP Invalid Content-Length.", true },
		{ "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", "HTTP Invalid Content-Length.", true },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", "HTTP Invalid Content-Length.", true },
		{ "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", "HTTP Invalid Content-Length.", true },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;ext=1\r\nWiki\r\n", "HTTP Chunk len not in hex!!", false },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n 4\r\nWiki\r\n", "HTTP Chunk len not in hex!!", false },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000001\r\n", "HTTP Chunk too big!! >16mb", false },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0000000000000000000000000000004\r\nWiki\r\n", "HTTP Invalid chunk hex len", false },
		{ "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWikiXY", "HTTP Invalid chunk terminator (not \\r\\n)", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.answer);
		ErrorCapture errors;
		request_raw_answer(c.answer);
		client->set_blocking_mode(!c.error_at_head);
		Error err = OK;
		poll_while(HTTPClient::STATUS_REQUESTING, &err);
		if (c.error_at_head) {
			EXPECT_EQ(err, ERR_CONNECTION_ERROR);
		} else {
			EXPECT_EQ(client->get_status(), HTTPClient::STATUS_BODY);
			for (int i = 0; i < 10 && client->get_status() == HTTPClient::STATUS_BODY; i++) {
				EXPECT_EQ(client->read_response_body_chunk().size(), 0);
			}
		}
		EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ c.error }));
		client->set_blocking_mode(false);
		client->close();
	}

	// Thirty digits and CR LF make a valid 32-byte size line.
	request_raw_answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n000000000000000000000000000002\r\nok\r\n0\r\n\r\n");
	poll_while(HTTPClient::STATUS_REQUESTING);
	Response r;
	read_body(r);
	EXPECT_EQ(r.body, "ok");
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
}

TEST_F(HTTPClientScriptedTest, HttpProxy) {
	client->set_http_proxy("127.0.0.1", server->port);
	ASSERT_EQ(client->connect_to_host("target.example", 80), OK);
	// The proxy's address is dialled at once: nothing to resolve.
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTING);
	ASSERT_EQ(poll_while(HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_CONNECTED);
	Response r = fetch(HTTPClient::METHOD_GET, "/a");
	EXPECT_EQ(r.body, "GET http://target.example:80/a HTTP/1.1\r\nHost: target.example\r\n" + USER_AGENT + "Accept: */*\r\n\r\n");

	// Switched off by an empty host or port -1.
	client->set_http_proxy("", 8080);
	ASSERT_EQ(client->connect_to_host("127.0.0.1", server->port), OK);
	ASSERT_EQ(poll_while(HTTPClient::STATUS_CONNECTING), HTTPClient::STATUS_CONNECTED);
	r = fetch(HTTPClient::METHOD_GET, "/echo");
	EXPECT_EQ(r.body.substr(0, 20), "GET /echo HTTP/1.1\r\n");
}

TEST_F(HTTPClientScriptedTest, HttpsProxyTunnel) {
	client->set_https_proxy("127.0.0.1", server->port);
	server->clear_log();
	ASSERT_EQ(client->connect_to_host("deny.example", 443, true), OK);
	Error err = OK;
	EXPECT_EQ(poll_while(HTTPClient::STATUS_CONNECTING, &err), HTTPClient::STATUS_CANT_CONNECT);
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_EQ(server->requests(), (std::vector<std::string>{ "CONNECT deny.example:443 HTTP/1.1\r\nHost: deny.example:443\r\n" + USER_AGENT + "Accept: */*\r\n\r\n" }));

	// An accepted tunnel is followed by the TLS handshake, which fails here:
	// nothing speaks TLS behind the proxy. The scheme prefix in capitals
	// switches TLS on and the port to 443.
	server->clear_log();
	ASSERT_EQ(client->connect_to_host("HTTPS://open.example", -1), OK);
	EXPECT_EQ(poll_while(HTTPClient::STATUS_CONNECTING, &err), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_EQ(server->requests(), (std::vector<std::string>{ "CONNECT open.example:443 HTTP/1.1\r\nHost: open.example:443\r\n" + USER_AGENT + "Accept: */*\r\n\r\n" }));
	EXPECT_EQ(client->poll(), ERR_CONNECTION_ERROR);
}

TEST_F(HTTPClientScriptedTest, TlsToAServerThatDoesNotSpeakIt) {
	ErrorCapture errors;
	ASSERT_EQ(client->connect_to_host("127.0.0.1", server->port, true), OK);
	Error err = OK;
	EXPECT_EQ(poll_while(HTTPClient::STATUS_CONNECTING, &err), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_TRUE(client->get_connection().is_null());
}

// --- Without a server ----------------------------------------------------------

TEST_F(HTTPClientTest, ConnectArguments) {
	ErrorCapture errors;
	EXPECT_EQ(client->poll(), ERR_UNCONFIGURED);
	EXPECT_EQ(client->connect_to_host("abc", 80), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->connect_to_host("http://abc", 80), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->connect_to_host("::1", 80), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_DISCONNECTED);
	EXPECT_EQ(errors.errors(), std::vector<std::string>(3, "Condition \"conn_host.length() < HOST_MIN_LEN\" is true. Returned: ERR_INVALID_PARAMETER"));

	// An address connects at once; a name waits in the resolver.
	EXPECT_EQ(client->connect_to_host("127.0.0.1", http_test::pick_free_port()), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTING);
	EXPECT_EQ(client->connect_to_host("abcd", 80), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_RESOLVING);
}

TEST_F(HTTPClientTest, RequestChecksInOrder) {
	ErrorCapture errors;
	EXPECT_EQ(client->request(HTTPClient::Method(9), "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->request(HTTPClient::Method(-1), "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "x", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Index p_method = 9 is out of bounds (METHOD_MAX = 9).",
	                               "Index p_method = -1 is out of bounds (METHOD_MAX = 9).",
	                               "Condition \"!_check_request_url(p_method, p_url)\" is true. Returned: ERR_INVALID_PARAMETER",
	                               "Condition \"status != STATUS_CONNECTED\" is true. Returned: ERR_INVALID_PARAMETER",
	                           }));

	struct UrlCase {
		HTTPClient::Method method;
		const char *url;
		bool ok;
	};
	const UrlCase urls[] = {
		{ HTTPClient::METHOD_OPTIONS, "*", true },
		{ HTTPClient::METHOD_GET, "*", false },
		{ HTTPClient::METHOD_OPTIONS, "/x", true },
		{ HTTPClient::METHOD_CONNECT, "h:443", true },
		{ HTTPClient::METHOD_CONNECT, "h:", false },
		{ HTTPClient::METHOD_CONNECT, ":443", false },
		{ HTTPClient::METHOD_CONNECT, "h", false },
		{ HTTPClient::METHOD_GET, "http://a/b", true },
		{ HTTPClient::METHOD_GET, "https://a/b", true },
		{ HTTPClient::METHOD_GET, "HTTP://a/b", false },
		{ HTTPClient::METHOD_GET, "/a\r\nb", false },
		{ HTTPClient::METHOD_CONNECT, "h:4\n43", false },
	};
	for (const UrlCase &u : urls) {
		EXPECT_EQ(HTTPClient::_check_request_url(u.method, u.url), u.ok) << u.url;
	}

	// The stream set by hand is taken as connected; the checks go on to the
	// connection.
	Ref<StreamPeerBuffer> buffer;
	buffer.instance();
	client->set_connection(buffer);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
	EXPECT_EQ(client->get_connection(), Ref<StreamPeer>(buffer));
	client->set_connection(buffer);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_CONNECTED);
	EXPECT_EQ(client->poll(), OK);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), OK);
	EXPECT_EQ(client->get_status(), HTTPClient::STATUS_REQUESTING);
	EXPECT_EQ(client->request(HTTPClient::METHOD_GET, "/", Vector<String>()), ERR_INVALID_PARAMETER);

	errors.clear();
	client->set_connection(Ref<StreamPeer>());
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_connection.is_null()\" is true.", "Connection is not a reference to a valid StreamPeer object." } }));
}

TEST_F(HTTPClientTest, Settings) {
	ErrorCapture errors;
	const std::pair<int, bool> sizes[] = { { 255, false }, { 256, true }, { 1 << 24, true }, { (1 << 24) + 1, false } };
	for (const auto &s : sizes) {
		client->set_read_chunk_size(1000);
		client->set_read_chunk_size(s.first);
		EXPECT_EQ(client->get_read_chunk_size(), s.second ? s.first : 1000) << s.first;
	}
	EXPECT_EQ(errors.errors(), std::vector<std::string>(2, "Condition \"p_size < 256 || p_size > (1 << 24)\" is true."));
	EXPECT_FALSE(client->is_blocking_mode_enabled());
	EXPECT_EQ(client->read_response_body_chunk().size(), 0);
	EXPECT_EQ(errors.last().error, "Condition \"status != STATUS_BODY\" is true. Returned: PoolByteArray()");
}

TEST_F(HTTPClientTest, QueryStringFromDict) {
	Dictionary d;
	d["a"] = Variant();
	Array b;
	b.push_back(1);
	b.push_back(2);
	d["b"] = b;
	d["c d"] = String::utf8("\xc3\xa9");
	EXPECT_EQ(S(client->query_string_from_dict(d)), "a&b=1&b=2&c%20d=%C3%A9");
	EXPECT_EQ(S(client->query_string_from_dict(Dictionary())), "");
	Dictionary only_empty;
	only_empty["k"] = Array();
	EXPECT_EQ(S(client->query_string_from_dict(only_empty)), "");
}

TEST_F(HTTPClientTest, DestroyingAResolvingClientFreesItsQuerySlot) {
	ASSERT_EQ(client->connect_to_host("http-test-host", 80), OK);
	ASSERT_EQ(client->get_status(), HTTPClient::STATUS_RESOLVING);
	client.unref();
	// The lowest free id is handed out again.
	const int id = ip->resolve_hostname_queue_item("http-test-host");
	EXPECT_EQ(id, 0);
	ip->erase_resolve_item(id);
}

TEST_F(HTTPClientTest, ScriptInterface) {
	const Variant no_headers = PoolStringArray();
	expect_bound_methods("HTTPClient", {
	                                       { "connect_to_host", { "host", "port", "use_ssl", "verify_host" }, { -1, false, true }, BoundMethod::NOT_CONST },
	                                       { "set_connection", { "connection" }, {}, BoundMethod::NOT_CONST },
	                                       { "get_connection", {}, {}, BoundMethod::CONST },
	                                       { "request_raw", { "method", "url", "headers", "body" }, {}, BoundMethod::NOT_CONST },
	                                       { "request", { "method", "url", "headers", "body" }, { String() }, BoundMethod::NOT_CONST },
	                                       { "close", {}, {}, BoundMethod::NOT_CONST },
	                                       { "has_response", {}, {}, BoundMethod::CONST },
	                                       { "is_response_chunked", {}, {}, BoundMethod::CONST },
	                                       { "get_response_code", {}, {}, BoundMethod::CONST },
	                                       { "get_response_headers", {}, {}, BoundMethod::NOT_CONST },
	                                       { "get_response_headers_as_dictionary", {}, {}, BoundMethod::NOT_CONST },
	                                       { "get_response_body_length", {}, {}, BoundMethod::CONST },
	                                       { "read_response_body_chunk", {}, {}, BoundMethod::NOT_CONST },
	                                       { "set_read_chunk_size", { "bytes" }, {}, BoundMethod::NOT_CONST },
	                                       { "get_read_chunk_size", {}, {}, BoundMethod::CONST },
	                                       { "set_blocking_mode", { "enabled" }, {}, BoundMethod::NOT_CONST },
	                                       { "is_blocking_mode_enabled", {}, {}, BoundMethod::CONST },
	                                       { "get_status", {}, {}, BoundMethod::CONST },
	                                       { "poll", {}, {}, BoundMethod::NOT_CONST },
	                                       { "set_http_proxy", { "host", "port" }, {}, BoundMethod::NOT_CONST },
	                                       { "set_https_proxy", { "host", "port" }, {}, BoundMethod::NOT_CONST },
	                                       { "query_string_from_dict", { "fields" }, {}, BoundMethod::NOT_CONST },
	                                   });
	MethodBind *req = ClassDB::get_method("HTTPClient", "request_raw");
	EXPECT_EQ(req->get_argument_type(2), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(req->get_argument_type(3), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(ClassDB::get_method("HTTPClient", "get_response_headers")->get_return_info().type, Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(ClassDB::get_method("HTTPClient", "get_response_body_length")->get_return_info().type, Variant::INT);

	List<PropertyInfo> props;
	ClassDB::get_property_list("HTTPClient", &props, true);
	std::vector<std::string> got;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		got.push_back(S(p.name) + " " + std::to_string(p.type) + " " + std::to_string(p.hint) + " " + S(p.hint_string) + " " + std::to_string(p.usage));
	}
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "blocking_mode_enabled 1 0  " + std::to_string(PROPERTY_USAGE_DEFAULT),
	                   "connection 17 19 StreamPeer 0",
	                   "read_chunk_size 2 1 256,16777216 " + std::to_string(PROPERTY_USAGE_DEFAULT),
	               }));

	const std::pair<const char *, int> constants[] = {
		{ "METHOD_GET", 0 }, { "METHOD_PATCH", 8 }, { "METHOD_MAX", 9 }, { "STATUS_DISCONNECTED", 0 }, { "STATUS_SSL_HANDSHAKE_ERROR", 9 }, { "RESPONSE_CONTINUE", 100 }, { "RESPONSE_IM_USED", 226 }, { "RESPONSE_IM_A_TEAPOT", 418 }, { "RESPONSE_NETWORK_AUTH_REQUIRED", 511 }
	};
	for (const auto &c : constants) {
		bool ok = false;
		EXPECT_EQ(ClassDB::get_integer_constant("HTTPClient", c.first, &ok), c.second) << c.first;
		EXPECT_TRUE(ok) << c.first;
	}
	EXPECT_EQ(S(ClassDB::get_integer_constant_enum("HTTPClient", "METHOD_GET")), "Method");
	EXPECT_EQ(S(ClassDB::get_integer_constant_enum("HTTPClient", "STATUS_BODY")), "Status");
	EXPECT_EQ(S(ClassDB::get_integer_constant_enum("HTTPClient", "RESPONSE_OK")), "ResponseCode");
	List<StringName> response_codes;
	ClassDB::get_enum_constants("HTTPClient", "ResponseCode", &response_codes, true);
	EXPECT_EQ(response_codes.size(), 61);

	// Driven by name, as a script does.
	Object *obj = ClassDB::instance("HTTPClient");
	ASSERT_NE(obj, nullptr);
	Ref<HTTPClient> scripted = Object::cast_to<HTTPClient>(obj);
	EXPECT_EQ(int(net_call(obj, "get_status")), int(HTTPClient::STATUS_DISCONNECTED));
	EXPECT_EQ(int(net_call(obj, "poll")), int(ERR_UNCONFIGURED));
	obj->set("read_chunk_size", 4096);
	EXPECT_EQ(int(net_call(obj, "get_read_chunk_size")), 4096);
	EXPECT_EQ(int(net_call(obj, "connect_to_host", { "abcd" })), int(OK));
	EXPECT_EQ(int(net_call(obj, "get_status")), int(HTTPClient::STATUS_RESOLVING));
	EXPECT_EQ(int(net_call(obj, "request", { HTTPClient::METHOD_GET, "/", no_headers })), int(ERR_INVALID_PARAMETER));
	net_call(obj, "close");
	EXPECT_EQ(S(net_call(obj, "query_string_from_dict", { Dictionary() })), "");
}

} // namespace
