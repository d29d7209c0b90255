#include "scene/main/http_request.h"

#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/io/http_test_servers.h"
#include "tests/core/io/net_test_utils.h"
#include "tests/core/test_utils.h"
#include "tests/scene/main/scene_tree_fixture.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// The request node against the scripted loopback server: bodies by length,
// chunked and until the close, redirects and their limit, the body size
// limit, downloads to a file, the timeout, cancelling, the worker thread.

namespace {

class RequestSink : public Object {
	QNCLASS(RequestSink, Object);

public:
	int calls = 0;
	int result = -1;
	int code = -1;
	std::vector<std::string> headers;
	std::string body;

	static void _bind_methods() { ClassDB::bind_method(D_METHOD("done"), &RequestSink::done); }
	void done(int p_result, int p_code, const PoolVector<String> &p_headers, const PoolVector<uint8_t> &p_body) {
		calls++;
		result = p_result;
		code = p_code;
		headers.clear();
		for (int i = 0; i < p_headers.size(); i++) {
			headers.push_back(p_headers[i].utf8().get_data());
		}
		PoolVector<uint8_t>::Read r = p_body.read();
		body.assign(reinterpret_cast<const char *>(r.ptr()), p_body.size());
	}
};

// "localhost" without the system resolver: another host name for loopback.
class LoopbackIP : public IP {
public:
	void _resolve_hostname(List<IP_Address> &r_addresses, const String &p_hostname, Type p_type) const override {
		if (p_hostname == "localhost" && p_type != TYPE_IPV6) {
			r_addresses.push_back(IP_Address("127.0.0.1"));
		}
	}
	void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const override {}
	~LoopbackIP() override { _stop_resolver(); }
};

std::string hex(const std::string &p_bytes) {
	static const char *digits = "0123456789abcdef";
	std::string out;
	for (unsigned char c : p_bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}

class HTTPRequestTest : public TreeFixture {
protected:
	static http_test::PythonHTTPServer *server;
	RequestSink sink;
	HTTPRequest *hr = nullptr;

	LoopbackIP *ip = nullptr;

	static void SetUpTestSuite() {
		net_test_setup();
		if (!ClassDB::class_exists("HTTPClient")) {
			ClassDB::register_class<HTTPClient>();
		}
		server = new http_test::PythonHTTPServer;
		const std::string why = server->start(std::string(getenv("QUARN_TEST_DATA") ? getenv("QUARN_TEST_DATA") : "tests/data") + "/http/http_test_server.py");
		if (!why.empty()) {
			ADD_FAILURE() << why;
		}
	}
	static void TearDownTestSuite() {
		delete server;
		server = nullptr;
	}

	void SetUp() override {
		if (!ClassDB::class_exists("RequestSink")) {
			ClassDB::register_class<RequestSink>();
		}
		TreeFixture::SetUp();
		// The connect timeout that start-up registers.
		ProjectSettings::get_singleton()->set_setting("network/limits/tcp/connect_timeout_seconds", 30);
		NetSocketPosix::make_default();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ip = memnew(LoopbackIP);
		hr = memnew(HTTPRequest);
		hr->connect("request_completed", &sink, "done");
		root()->add_child(hr);
		server->clear_log();
	}

	String url(const std::string &p_path) const { return S("http://127.0.0.1:" + std::to_string(server->port) + p_path); }
	static String S(const std::string &p_text) { return String::utf8(p_text.c_str()); }
	// A path whose answer is the given bytes, sent as they are.
	static std::string raw(const std::string &p_response) { return "/raw/" + hex(p_response); }

	// Frames until the signal arrives (real time only matters for the
	// server and the worker thread).
	bool run(int p_max_ms = 5000) {
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(p_max_ms);
		while (sink.calls == 0 && std::chrono::steady_clock::now() < end) {
			tree->idle(0.001);
			if (sink.calls == 0) {
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
		}
		return sink.calls == 1;
	}
	void TearDown() override {
		TreeFixture::TearDown();
		memdelete(ip);
	}
	bool has_header(const std::string &p_line) const {
		for (const std::string &h : sink.headers) {
			if (h == p_line) {
				return true;
			}
		}
		return false;
	}
};
http_test::PythonHTTPServer *HTTPRequestTest::server = nullptr;

TEST_F(HTTPRequestTest, BodiesByLengthChunkedAndUntilTheCloseAndA404) {
	struct Case {
		std::string path;
		int code;
		std::string body;
	};
	const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A: 1\r\n\r\nhello";
	const Case cases[] = {
		{ raw(ok), 200, "hello" },
		{ "/chunked", 200, "Wikipedia" },
		{ "/close", 200, std::string(70000, 'x') },
		{ "/missing", 404, "" },
		{ "/nobody", 200, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path.substr(0, 40));
		sink.calls = 0;
		ASSERT_EQ(hr->request(url(c.path)), OK);
		ASSERT_TRUE(run());
		EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
		EXPECT_EQ(sink.code, c.code);
		EXPECT_EQ(sink.body, c.body);
		EXPECT_EQ(hr->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	}
	EXPECT_EQ(hr->get_downloaded_bytes(), 0); // The 200 without a body.
}

TEST_F(HTTPRequestTest, RequestLineHeadersAndBodyReachTheServer) {
	PoolVector<String> headers;
	headers.push_back("X-Custom: yes");
	ASSERT_EQ(hr->request(url("/echo/path?q=1"), headers, true, HTTPClient::METHOD_POST, String::utf8("dätä")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.code, 200);
	EXPECT_EQ(sink.body.rfind("POST /echo/path?q=1 HTTP/1.1\r\n", 0), 0u) << sink.body;
	EXPECT_NE(sink.body.find("\r\nX-Custom: yes\r\n"), std::string::npos);
	EXPECT_NE(sink.body.find("\r\nContent-Length: 6\r\n"), std::string::npos);
	EXPECT_EQ(sink.body.substr(sink.body.size() - 6), "d\xc3\xa4t\xc3\xa4");
}

TEST_F(HTTPRequestTest, RedirectsAreFollowedUpToTheLimit) {
	// A relative location keeps host and port.
	ASSERT_EQ(hr->request(url("/redirect")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(sink.code, 200);
	EXPECT_EQ(sink.body.rfind("GET /echo/redirected HTTP/1.1\r\n", 0), 0u);

	// A chain of redirects longer than the limit: the limit's count is
	// followed, the next one is reported with its code and headers.
	for (int limit : { 0, 2 }) {
		SCOPED_TRACE(limit);
		sink.calls = 0;
		server->clear_log();
		hr->set_max_redirects(limit);
		// Each hop names the next one; the last names the echo.
		std::string path = "/echo/end";
		for (int i = 0; i < 4; i++) {
			path = raw("HTTP/1.1 302 Found\r\nContent-Length: 0\r\nLocation: " + path + "\r\n\r\n");
		}
		ASSERT_EQ(hr->request(url(path)), OK);
		ASSERT_TRUE(run());
		EXPECT_EQ(sink.result, HTTPRequest::RESULT_REDIRECT_LIMIT_REACHED);
		EXPECT_EQ(sink.code, 302);
		EXPECT_EQ(sink.body, "");
		EXPECT_EQ(server->requests().size(), size_t(limit + 1));
		EXPECT_EQ(sink.headers.size(), 2u);
	}
	// Without a limit the chain ends at the echo.
	sink.calls = 0;
	hr->set_max_redirects(-1);
	std::string path = "/echo/end";
	for (int i = 0; i < 10; i++) {
		path = raw("HTTP/1.1 301 Moved\r\nContent-Length: 0\r\nLocation: " + path + "\r\n\r\n");
	}
	ASSERT_EQ(hr->request(url(path)), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(sink.body.rfind("GET /echo/end HTTP/1.1\r\n", 0), 0u);

	// A 302 without a location and a 307 are final.
	for (const char *response : { "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 307 Temporary\r\nLocation: /echo\r\nContent-Length: 0\r\n\r\n" }) {
		sink.calls = 0;
		ASSERT_EQ(hr->request(url(raw(response))), OK);
		ASSERT_TRUE(run());
		EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
		EXPECT_EQ(sink.code, std::string(response).substr(9, 3) == "302" ? 302 : 307);
	}
}

TEST_F(HTTPRequestTest, ARedirectToAnotherHostDropsTheCredentials) {
	PoolVector<String> headers;
	headers.push_back("Authorization: Bearer secret");
	headers.push_back("Cookie: a=b");
	headers.push_back("X-Kept: 1");
	// Same host: everything is sent again.
	ASSERT_EQ(hr->request(url("/redirect"), headers), OK);
	ASSERT_TRUE(run());
	EXPECT_NE(sink.body.find("\r\nAuthorization: Bearer secret\r\n"), std::string::npos);
	// "localhost" is another host, though the same server.
	sink.calls = 0;
	const std::string other = "http://localhost:" + std::to_string(server->port) + "/echo/other";
	ASSERT_EQ(hr->request(url(raw("HTTP/1.1 302 Found\r\nContent-Length: 0\r\nLocation: " + other + "\r\n\r\n")), headers), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.code, 200);
	EXPECT_EQ(sink.body.rfind("GET /echo/other HTTP/1.1\r\n", 0), 0u);
	EXPECT_EQ(sink.body.find("Authorization"), std::string::npos);
	EXPECT_EQ(sink.body.find("Cookie"), std::string::npos);
	EXPECT_NE(sink.body.find("\r\nX-Kept: 1\r\n"), std::string::npos);
}

TEST_F(HTTPRequestTest, BodySizeLimitByTheAnnouncedLengthOrTheBytesReceived) {
	hr->set_body_size_limit(10);
	ASSERT_EQ(hr->request(url(raw("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789A"))), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	EXPECT_EQ(sink.code, 200);
	EXPECT_EQ(sink.body, "");
	EXPECT_EQ(hr->get_downloaded_bytes(), 0); // Refused before any byte.

	sink.calls = 0;
	hr->set_body_size_limit(5);
	ASSERT_EQ(hr->request(url("/chunked")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	EXPECT_EQ(sink.body, "");

	// Exactly at the limit passes.
	sink.calls = 0;
	hr->set_body_size_limit(9);
	ASSERT_EQ(hr->request(url("/chunked")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(sink.body, "Wikipedia");
}

TEST_F(HTTPRequestTest, DownloadsGoToTheFileInChunks) {
	const std::string dir = http_test::make_temp_dir("quarn_httpreq_");
	const std::string path = dir + "/out.bin";
	std::string payload;
	for (int i = 0; i < 1000; i++) {
		payload += char('a' + i % 26);
	}
	hr->set_download_file(path.c_str());
	hr->set_download_chunk_size(256);
	EXPECT_EQ(hr->get_download_chunk_size(), 256);
	ASSERT_EQ(hr->request(url(raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + payload))), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(sink.body, "");
	EXPECT_EQ(hr->get_downloaded_bytes(), 1000);
	EXPECT_EQ(hr->get_body_size(), 1000);
	std::ifstream in(path, std::ios::binary);
	const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(got, payload);

	// A response without a body creates no file; a folder that does not
	// exist cannot take one.
	sink.calls = 0;
	hr->set_download_file((dir + "/none.bin").c_str());
	ASSERT_EQ(hr->request(url("/nobody")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_FALSE(std::filesystem::exists(dir + "/none.bin"));

	sink.calls = 0;
	hr->set_download_file((dir + "/missing/out.bin").c_str());
	ASSERT_EQ(hr->request(url("/chunked")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_DOWNLOAD_FILE_CANT_OPEN);
	EXPECT_EQ(sink.code, 200);
	std::filesystem::remove_all(dir);
}

TEST_F(HTTPRequestTest, TimeoutCountsFrameTimeAndReportsCodeZero) {
	// "/raw/" answers nothing and keeps the connection open.
	hr->set_timeout(0.5);
	ASSERT_EQ(hr->request(url("/raw/")), OK);
	for (int i = 0; i < 20; i++) {
		tree->idle(0.01);
	}
	EXPECT_EQ(sink.calls, 0);
	tree->idle(0.3);
	tree->idle(0.3);
	tree->idle(0.01);
	ASSERT_EQ(sink.calls, 1);
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_TIMEOUT);
	EXPECT_EQ(sink.code, 0);
	EXPECT_TRUE(sink.headers.empty());

	ErrorCapture errors;
	hr->set_timeout(-1);
	EXPECT_DOUBLE_EQ(hr->get_timeout(), 0.5);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().error.find("p_timeout < 0.0"), std::string::npos);
	hr->set_timeout(0.000001);
	EXPECT_EQ(hr->get_timeout(), 0.0);
}

TEST_F(HTTPRequestTest, CancelAndLeavingTheTreeReportNothing) {
	ASSERT_EQ(hr->request(url("/raw/")), OK);
	tree->idle(0.01);
	hr->cancel_request();
	EXPECT_EQ(hr->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	// Idle again at once.
	ASSERT_EQ(hr->request(url("/raw/")), OK);
	tree->idle(0.01);
	root()->remove_child(hr);
	EXPECT_EQ(hr->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	root()->add_child(hr);
	for (int i = 0; i < 10; i++) {
		tree->idle(0.01);
	}
	EXPECT_EQ(sink.calls, 0);
	// Cancelling while idle changes nothing.
	hr->cancel_request();
	ASSERT_EQ(hr->request(url("/chunked")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.body, "Wikipedia");
}

TEST_F(HTTPRequestTest, TheWorkerThreadRunsTheRequest) {
	hr->set_use_threads(true);
	ASSERT_EQ(hr->request(url("/close")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_SUCCESS);
	EXPECT_EQ(sink.body.size(), 70000u);

	// A silent server: the timeout still stops the worker.
	sink.calls = 0;
	hr->set_timeout(0.2);
	ASSERT_EQ(hr->request(url("/raw/")), OK);
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	tree->idle(0.3);
	tree->idle(0.01);
	ASSERT_EQ(sink.calls, 1);
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_TIMEOUT);

	// Nothing listens: the worker reports the failed connection.
	sink.calls = 0;
	hr->set_timeout(0);
	ASSERT_EQ(hr->request(S("http://127.0.0.1:" + std::to_string(http_test::pick_free_port()) + "/")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_CANT_CONNECT);
	EXPECT_EQ(sink.code, 0);
}

TEST_F(HTTPRequestTest, RefusedStartsAndSettings) {
	ErrorCapture errors;
	// Bad schemes name what they found.
	EXPECT_EQ(hr->request("127.0.0.1/x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(hr->request("ftp://127.0.0.1/x"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Invalid URL scheme: .");
	EXPECT_EQ(errors.records[1].message, "Invalid URL scheme: ftp://.");
	errors.clear();
	// A refused start reports nothing later, not even its timeout.
	hr->set_timeout(0.1);
	EXPECT_EQ(hr->request("nope"), ERR_INVALID_PARAMETER);
	tree->idle(0.3);
	tree->idle(0.01);
	EXPECT_EQ(sink.calls, 0);
	hr->set_timeout(0);
	errors.clear();

	// Busy: the first request goes on.
	ASSERT_EQ(hr->request(url("/chunked")), OK);
	EXPECT_EQ(hr->request(url("/chunked")), ERR_BUSY);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "HTTPRequest is processing a request. Wait for completion or cancel it before attempting a new one.");
	errors.clear();
	// Settings that the request reads are refused while connected.
	tree->idle(0.01);
	tree->idle(0.01);
	ASSERT_NE(hr->get_http_client_status(), HTTPClient::STATUS_DISCONNECTED);
	hr->set_use_threads(true);
	hr->set_body_size_limit(3);
	EXPECT_FALSE(hr->is_using_threads());
	EXPECT_EQ(hr->get_body_size_limit(), -1);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_NE(errors.last().error.find("get_http_client_status() != HTTPClient::STATUS_DISCONNECTED"), std::string::npos);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.body, "Wikipedia");
	errors.clear();

	// Outside the tree.
	HTTPRequest *loose = memnew(HTTPRequest);
	EXPECT_EQ(loose->request(url("/chunked")), ERR_UNCONFIGURED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.records[0].error.find("!is_inside_tree()"), std::string::npos);
	memdelete(loose);

	// Nothing listens: reported through the signal.
	sink.calls = 0;
	EXPECT_EQ(hr->request(S("http://127.0.0.1:" + std::to_string(http_test::pick_free_port()) + "/")), OK);
	ASSERT_TRUE(run());
	EXPECT_EQ(sink.result, HTTPRequest::RESULT_CANT_CONNECT);
}

TEST_F(HTTPRequestTest, RegisteredInterface) {
	EXPECT_EQ(ClassDB::get_parent_class("HTTPRequest"), StringName("Node"));
	EXPECT_EQ(int(ClassDB::get_integer_constant("HTTPRequest", "RESULT_TIMEOUT")), 12);
	EXPECT_TRUE(ClassDB::has_signal("HTTPRequest", "request_completed"));
	EXPECT_EQ(int(hr->get("download_chunk_size")), 65536);
	EXPECT_EQ(int(hr->get("max_redirects")), 8);
	EXPECT_EQ(int(hr->get("body_size_limit")), -1);
	// The one-shot timer child, internal to the node.
	ASSERT_EQ(hr->get_child_count(), 1);
	EXPECT_TRUE(hr->get_child(0)->is_owned_by_parent());
}

} // namespace
