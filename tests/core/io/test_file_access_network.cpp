// The remote file system client against a file server written here: a
// thread on loopback that speaks the editor's file server protocol from a
// table of files and records every request it reads.

#include "core/io/file_access_network.h"

#include "tests/core/io/net_test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class FileServer {
	int listen_fd = -1;
	int conn_fd = -1;
	std::thread thread;

	bool read_all(void *p_buf, size_t p_len) {
		uint8_t *b = (uint8_t *)p_buf;
		while (p_len) {
			const ssize_t n = recv(conn_fd, b, p_len, 0);
			if (n <= 0) {
				return false;
			}
			b += n;
			p_len -= size_t(n);
		}
		return true;
	}
	bool get32(uint32_t &r) { return read_all(&r, 4); }
	bool get64(uint64_t &r) { return read_all(&r, 8); }
	bool get_path(std::string &r) {
		uint32_t len;
		if (!get32(len)) {
			return false;
		}
		r.resize(len);
		return read_all(r.data(), len);
	}
	void put(const std::string &p_bytes) { send(conn_fd, p_bytes.data(), p_bytes.size(), MSG_NOSIGNAL); }
	static std::string u32(uint32_t v) { return std::string((const char *)&v, 4); }
	static std::string u64(uint64_t v) { return std::string((const char *)&v, 8); }

	void run() {
		sockaddr_in a = {};
		socklen_t len = sizeof(a);
		conn_fd = accept(listen_fd, (sockaddr *)&a, &len);
		if (conn_fd < 0) {
			return;
		}
		std::string pass;
		if (!get_path(pass)) {
			return;
		}
		{
			std::lock_guard<std::mutex> lock(mutex);
			received_password = pass;
		}
		put(u32(pass == password ? 0 : 1));
		std::map<uint32_t, std::string> open;
		while (true) {
			uint32_t id, cmd;
			if (!get32(id) || !get32(cmd)) {
				return;
			}
			std::string path;
			uint64_t offset = 0;
			uint32_t count = 0;
			if (cmd == 0 || cmd == 3 || cmd == 4) {
				if (!get_path(path)) {
					return;
				}
			} else if (cmd == 1) {
				if (!get64(offset) || !get32(count)) {
					return;
				}
			}
			{
				std::lock_guard<std::mutex> lock(mutex);
				log.push_back(std::to_string(id) + " " + std::to_string(cmd) + (cmd == 1 ? " " + std::to_string(offset) + " " + std::to_string(count) : path.empty() ? ""
				                                                                                                                                                     : " " + path));
			}
			if (close_on_command == int(cmd)) {
				return;
			}
			switch (cmd) {
				case 0: {
					auto f = files.find(path);
					if (f == files.end()) {
						put(u32(id) + u32(0) + u32(7));
					} else {
						open[id] = path;
						put(u32(id) + u32(0) + u32(0) + u64(f->second.size() + claimed_extra));
					}
				} break;
				case 1: {
					auto o = open.find(id);
					if (o == open.end()) {
						break; // The editor's server answers nothing for a closed file.
					}
					const std::string &data = files[o->second];
					std::string block = offset < data.size() ? data.substr(offset, count) : std::string();
					if (bad_block_size) {
						block += "extra";
					}
					put(u32(reply_id_override >= 0 ? uint32_t(reply_id_override) : id) + u32(1) + u64(offset) + u32(uint32_t(block.size())) + block);
				} break;
				case 2:
					open.erase(id);
					break;
				case 3:
					put(u32(id) + u32(2) + u32(files.count(path) ? 1 : 0));
					break;
				case 4:
					put(u32(unknown_id_answer ? 999 : id) + u32(3) + u64(files.count(path) ? 1700000000 : 0));
					break;
			}
		}
	}

public:
	std::string password = "secret";
	std::map<std::string, std::string> files;
	uint64_t claimed_extra = 0;
	bool bad_block_size = false;
	bool unknown_id_answer = false;
	int reply_id_override = -1;
	int close_on_command = -1;
	uint16_t port = 0;

	std::mutex mutex;
	std::vector<std::string> log;
	std::string received_password;

	void start() {
		listen_fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in a = {};
		a.sin_family = AF_INET;
		a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t len = sizeof(a);
		bind(listen_fd, (sockaddr *)&a, len);
		listen(listen_fd, 1);
		getsockname(listen_fd, (sockaddr *)&a, &len);
		port = ntohs(a.sin_port);
		thread = std::thread([this]() { run(); });
	}

	std::vector<std::string> requests() {
		std::lock_guard<std::mutex> lock(mutex);
		return log;
	}

	void stop() {
		if (listen_fd >= 0) {
			shutdown(listen_fd, SHUT_RDWR);
		}
		if (conn_fd >= 0) {
			shutdown(conn_fd, SHUT_RDWR);
		}
		if (thread.joinable()) {
			thread.join();
		}
		if (conn_fd >= 0) {
			close(conn_fd);
			conn_fd = -1;
		}
		if (listen_fd >= 0) {
			close(listen_fd);
			listen_fd = -1;
		}
	}

	~FileServer() { stop(); }
};

std::string pattern(size_t p_size) {
	std::string s(p_size, 0);
	for (size_t i = 0; i < p_size; i++) {
		s[i] = char((i * 31 + i / 977) & 0xff);
	}
	return s;
}

// Reaches the per-object modified-time query.
struct NetFile : FileAccessNetwork {
	using FileAccessNetwork::_get_modified_time;
};

class FileAccessNetworkTest : public ::testing::Test {
protected:
	TestOS os;
	FileServer server;
	FileAccessNetworkClient *client = nullptr;

	static void SetUpTestSuite() { net_test_setup(); }

	void SetUp() override {
		NetSocketPosix::make_default();
		server.files["res://big.bin"] = pattern(100000);
		server.files["res://page.bin"] = pattern(65536);
		server.files["res://empty.txt"] = "";
		server.start();
		client = new FileAccessNetworkClient;
	}

	void TearDown() override {
		server.stop();
		delete client;
	}

	void connect() { ASSERT_EQ(client->connect("127.0.0.1", server.port, "secret"), OK); }
};

TEST_F(FileAccessNetworkTest, ReadsFilesInPagesWithReadAhead) {
	connect();
	EXPECT_EQ(server.received_password, "secret");
	EXPECT_EQ(FileAccessNetworkClient::get_singleton(), client);
	{
		FileAccessNetwork a;
		FileAccessNetwork b;
		ASSERT_EQ(b.reopen("res://big.bin", FileAccess::READ), OK);
		EXPECT_EQ(b.get_len(), 100000u);
		std::string got(100000, 0);
		EXPECT_EQ(b.get_buffer((uint8_t *)got.data(), 100000), 100000);
		EXPECT_TRUE(got == server.files["res://big.bin"]);
		EXPECT_FALSE(b.eof_reached());
		EXPECT_EQ(b.get_error(), ERR_FILE_EOF);

		// Past the end: 4 of 10 bytes and the end-of-file flag.
		b.seek(100000 - 4);
		uint8_t buf[10];
		EXPECT_EQ(b.get_buffer(buf, 10), 4);
		EXPECT_TRUE(b.eof_reached());
		b.seek(200000);
		EXPECT_EQ(b.get_position(), 100000u);
		EXPECT_TRUE(b.eof_reached());
		b.seek(100000);
		EXPECT_FALSE(b.eof_reached());

		// A file of exactly one page.
		ASSERT_EQ(a.reopen("res://page.bin", FileAccess::READ), OK);
		a.seek(65535);
		EXPECT_EQ(a.get_8(), uint8_t(server.files["res://page.bin"][65535]));
		EXPECT_EQ(a.get_8(), 0);

		EXPECT_TRUE(a.file_exists("res://big.bin"));
		EXPECT_FALSE(a.file_exists("res://none"));
	}
	// Ids in construction order; the second page of the big file is asked
	// for by the read-ahead of the first, with the page size as its count.
	EXPECT_TRUE(wait_until([&]() { return server.requests().size() >= 9; }));
	const std::vector<std::string> log = server.requests();
	EXPECT_EQ(log, (std::vector<std::string>{
	                   "1 0 res://big.bin",
	                   "1 1 0 65536",
	                   "1 1 65536 65536",
	                   "0 0 res://page.bin",
	                   "0 1 0 65536",
	                   "0 3 res://big.bin",
	                   "0 3 res://none",
	                   "1 2",
	                   "0 2",
	               }));
}

TEST_F(FileAccessNetworkTest, OpenFailuresAndEmptyFiles) {
	connect();
	ErrorCapture errors;
	FileAccessNetwork f;
	EXPECT_EQ(f.reopen("res://missing", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.reopen("res://big.bin", FileAccess::WRITE), ERR_UNAVAILABLE);
	f.store_8(1);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_mode_flags != READ\" is true. Returned: ERR_UNAVAILABLE", "" }, { "Method failed.", "" } }));

	ASSERT_EQ(f.reopen("res://empty.txt", FileAccess::READ), OK);
	uint8_t b[4];
	EXPECT_EQ(f.get_buffer(b, 4), 0);
	EXPECT_TRUE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 0);
	NetFile g;
	EXPECT_EQ(g._get_modified_time("res://big.bin"), 1700000000u);
	EXPECT_EQ(g._get_modified_time("res://x"), 0u);
}

TEST_F(FileAccessNetworkTest, WrongPasswordStartsNoThread) {
	ErrorCapture errors;
	EXPECT_EQ(client->connect("127.0.0.1", server.port, "wrong"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(server.received_password, "wrong");
	// The password appears in no report.
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message.find("wrong"), std::string::npos);
	}
}

TEST_F(FileAccessNetworkTest, RefusedConnection) {
	ErrorCapture errors;
	delete client;
	client = new FileAccessNetworkClient;
	const uint16_t closed_port = free_port(true);
	EXPECT_EQ(client->connect("127.0.0.1", closed_port, "secret"), ERR_CANT_CONNECT);
}

TEST_F(FileAccessNetworkTest, ServerLengthsAreNotTrusted) {
	// A block of the wrong size is read and dropped, never stored; the
	// reader is released once the connection fails instead of waiting for
	// good.
	server.bad_block_size = true;
	connect();
	ErrorCapture errors;
	FileAccessNetwork f;
	ASSERT_EQ(f.reopen("res://big.bin", FileAccess::READ), OK);
	uint8_t buf[16];
	EXPECT_EQ(f.get_buffer(buf, 16), 0);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_block.size() != page_size\" is true.");
	// Every later request fails at once.
	EXPECT_FALSE(f.file_exists("res://big.bin"));
	FileAccessNetwork g;
	EXPECT_EQ(g.reopen("res://big.bin", FileAccess::READ), ERR_CONNECTION_ERROR);
}

TEST_F(FileAccessNetworkTest, AnswerForAnUnknownFileStopsTheClient) {
	server.unknown_id_answer = true;
	connect();
	ErrorCapture errors;
	NetFile f;
	EXPECT_EQ(f._get_modified_time("res://big.bin"), 0u);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!accesses.has(id)\" is true." }));
	EXPECT_FALSE(f.file_exists("res://big.bin"));
}

TEST_F(FileAccessNetworkTest, ServerClosingReleasesAWaitingOpen) {
	server.close_on_command = 0;
	connect();
	FileAccessNetwork f;
	EXPECT_EQ(f.reopen("res://big.bin", FileAccess::READ), ERR_CONNECTION_ERROR);
}

TEST_F(FileAccessNetworkTest, HugeClaimedLengthAllocatesNothingUpFront) {
	server.claimed_extra = uint64_t(1) << 50;
	connect();
	ErrorCapture errors;
	FileAccessNetwork f;
	ASSERT_EQ(f.reopen("res://big.bin", FileAccess::READ), OK);
	EXPECT_EQ(f.get_len(), 100000u + (uint64_t(1) << 50));
	uint8_t buf[8];
	EXPECT_EQ(f.get_buffer(buf, 8), 8);
	EXPECT_EQ(std::string((const char *)buf, 8), server.files["res://big.bin"].substr(0, 8));
}

TEST_F(FileAccessNetworkTest, ClosingAfterQueuedReads) {
	// Read-ahead requests still queued go out before the close, so the
	// server answers them and the client thread is never left waiting.
	connect();
	ErrorCapture errors;
	{
		FileAccessNetwork f;
		ASSERT_EQ(f.reopen("res://big.bin", FileAccess::READ), OK);
		EXPECT_EQ(f.get_8(), uint8_t(server.files["res://big.bin"][0]));
		f.close();
		ASSERT_EQ(f.reopen("res://page.bin", FileAccess::READ), OK);
		EXPECT_EQ(f.get_8(), uint8_t(server.files["res://page.bin"][0]));
	}
	const std::vector<std::string> log = server.requests();
	ASSERT_GE(log.size(), 4u);
	EXPECT_EQ(log[1], "0 1 0 65536");
}

} // namespace
