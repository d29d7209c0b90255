#include "core/os/file_access.h"

#include "core/crypto/crypto_core.h"
#include "core/project_settings.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

static std::vector<std::string> u8(const Vector<String> &p_strs) {
	std::vector<std::string> out;
	for (int i = 0; i < p_strs.size(); i++) {
		out.push_back(u8(p_strs[i]));
	}
	return out;
}

static Vector<String> V(const std::vector<std::string> &p_strs) {
	Vector<String> out;
	for (const std::string &s : p_strs) {
		out.push_back(String::utf8(s.data(), (int)s.size()));
	}
	return out;
}

// Each test works in its own temporary folder, with the host file class
// registered and an OS whose output is captured.
class FileAccessTest : public ::testing::Test {
protected:
	// The project settings store needs the name table before it is made.
	static void SetUpTestSuite() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
	}

	TestOS os;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_file_access");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		FileAccess::set_save_and_swap(false);
		FileAccess::set_file_close_fail_notify_callback(nullptr);
		FileAccess::set_pack_hooks(FileAccess::PackHooks());
		FileAccessUnix::make_default_unix();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }
	String path(const std::string &p_name) const { return String::utf8(host(p_name).c_str()); }

	void write_file(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		fclose(f);
	}

	std::string read_file(const std::string &p_name) {
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return "<missing>";
		}
		std::string out;
		int c;
		while ((c = fgetc(f)) != EOF) {
			out += char(c);
		}
		fclose(f);
		return out;
	}

	bool host_exists(const std::string &p_name) {
		struct stat st;
		return stat(host(p_name).c_str(), &st) == 0;
	}
};

// Typed values

TEST_F(FileAccessTest, TypedValuesInBothByteOrders) {
	struct Case {
		bool swap;
		std::string bytes;
	};
	const Case cases[] = {
		{ false, "\x12"
		         "\x02\x01"
		         "\x44\x33\x22\x11"
		         "\x08\x07\x06\x05\x04\x03\x02\x01"
		         "\x00\x00\xc0\x3f"
		         "\x00\x00\x00\x00\x00\x00\x02\xc0"
		         "\x00\x00\x80\x3e"
		         "xyz"s },
		{ true, "\x12"
		        "\x01\x02"
		        "\x11\x22\x33\x44"
		        "\x01\x02\x03\x04\x05\x06\x07\x08"
		        "\x3f\xc0\x00\x00"
		        "\xc0\x02\x00\x00\x00\x00\x00\x00"
		        "\x3e\x80\x00\x00"
		        "xyz"s },
	};
	const uint8_t raw[3] = { 'x', 'y', 'z' };

	for (const Case &c : cases) {
		SCOPED_TRACE(c.swap ? "big-endian" : "little-endian");
		{
			FileAccessRef f = FileAccess::open(path("typed.bin"), FileAccess::WRITE);
			ASSERT_TRUE(f);
			f->set_endian_swap(c.swap);
			EXPECT_EQ(f->get_endian_swap(), c.swap);
			f->store_8(0x12);
			f->store_16(0x0102);
			f->store_32(0x11223344);
			f->store_64(0x0102030405060708ULL);
			f->store_float(1.5f);
			f->store_double(-2.25);
			f->store_real(0.25f);
			f->store_buffer(raw, 3);
		}
		EXPECT_EQ(read_file("typed.bin"), c.bytes);

		FileAccessRef f = FileAccess::open(path("typed.bin"), FileAccess::READ);
		ASSERT_TRUE(f);
		f->set_endian_swap(c.swap);
		EXPECT_EQ(f->get_8(), 0x12);
		EXPECT_EQ(f->get_16(), 0x0102);
		EXPECT_EQ(f->get_32(), 0x11223344u);
		EXPECT_EQ(f->get_64(), 0x0102030405060708ULL);
		EXPECT_EQ(f->get_float(), 1.5f);
		EXPECT_EQ(f->get_double(), -2.25);
		EXPECT_EQ(f->get_real(), 0.25f);
		uint8_t back[4] = { 0, 0, 0, 0 };
		EXPECT_EQ(f->get_buffer(back, 4), 3);
		EXPECT_EQ(std::string((const char *)back, 3), "xyz");
		EXPECT_TRUE(f->eof_reached());
	}
}

// The base byte loops, reached past the host class's bulk overrides.
TEST_F(FileAccessTest, BaseBufferLoopsOverByteOperations) {
	const uint8_t data[5] = { 1, 2, 0, 254, 255 };
	{
		FileAccessRef f = FileAccess::open(path("loop.bin"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->FileAccess::store_buffer(data, 5);
		f->FileAccess::store_buffer(nullptr, 0);
	}
	EXPECT_EQ(read_file("loop.bin"), "\x01\x02\x00\xfe\xff"s);

	FileAccessRef f = FileAccess::open(path("loop.bin"), FileAccess::READ);
	ASSERT_TRUE(f);
	uint8_t back[5] = {};
	EXPECT_EQ(f->FileAccess::get_buffer(back, 5), 5);
	EXPECT_EQ(memcmp(back, data, 5), 0);
	EXPECT_EQ(f->FileAccess::get_buffer(nullptr, 0), 0);
}

TEST_F(FileAccessTest, NullBuffersAreRefused) {
	ErrorCapture errors;
	FileAccessRef w = FileAccess::open(path("n.bin"), FileAccess::WRITE);
	ASSERT_TRUE(w);
	w->store_buffer(nullptr, 3);
	w->FileAccess::store_buffer(nullptr, 3);
	EXPECT_EQ(w->get_position(), 0u);

	write_file("m.bin", "abc");
	FileAccessRef r = FileAccess::open(path("m.bin"), FileAccess::READ);
	ASSERT_TRUE(r);
	EXPECT_EQ(r->get_buffer(nullptr, 3), -1);
	EXPECT_EQ(r->FileAccess::get_buffer(nullptr, 3), -1);
	EXPECT_EQ(r->get_position(), 0u);

	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"!p_src && p_length > 0\" is true.",
	                               "Condition \"!p_src && p_length > 0\" is true.",
	                               "Condition \"!p_dst && p_length > 0\" is true. Returned: -1",
	                               "Condition \"!p_dst && p_length > 0\" is true. Returned: -1",
	                           }));
	EXPECT_EQ(errors.records[0].file, "drivers/unix/file_access_unix.cpp");
	EXPECT_EQ(errors.records[1].file, "core/os/file_access.cpp");
}

// Text reads

TEST_F(FileAccessTest, GetLine) {
	std::string long_line(70000, 'q');
	long_line[0] = 'A';
	long_line[255] = 'B';
	long_line[256] = 'C';
	long_line[69999] = 'Z';
	write_file("lines.txt", "ab\r\ncd\nx\ry\n\xc3\xa9t\xc3\xa9\nbefore\0after\n"s + long_line + "\n\nlast");

	FileAccessRef f = FileAccess::open(path("lines.txt"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_line()), "ab");
	EXPECT_EQ(u8(f->get_line()), "cd");
	EXPECT_EQ(u8(f->get_line()), "xy");
	EXPECT_EQ(u8(f->get_line()), "\xc3\xa9t\xc3\xa9");
	EXPECT_EQ(u8(f->get_line()), "before");
	EXPECT_EQ(u8(f->get_line()), "after");
	EXPECT_EQ(u8(f->get_line()), long_line);
	EXPECT_EQ(u8(f->get_line()), "");
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(u8(f->get_line()), "last");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(u8(f->get_line()), "");
}

// Lines read from the host stream's buffer in place give what byte-by-byte
// reads give: the same texts, positions, end flag and error after every
// line, with line ends, carriage returns and zeros at and around the edges
// of the stream's buffer, lines longer than it, and seeks in between.
TEST_F(FileAccessTest, HostLinesMatchByteReadsAcrossBufferEdges) {
	std::string bytes;
	for (int edge = 1; edge <= 4; edge++) {
		// Up to a few bytes before each 4 KiB edge, then the ends under test.
		bytes.append(size_t(edge * 4096 - 3) - bytes.size(), char('a' + edge));
		bytes += edge == 1 ? "\r\n\r"s : (edge == 2 ? "\0\r\n"s : (edge == 3 ? "\n\n\0"s : "\r\r\r"s));
	}
	bytes += std::string(9000, 'z') + "\xc3\xa9\r\n" + "end";
	write_file("edges.txt", bytes);

	FileAccessRef fast = FileAccess::open(path("edges.txt"), FileAccess::READ);
	FileAccessRef slow = FileAccess::open(path("edges.txt"), FileAccess::READ);
	ASSERT_TRUE(fast && slow);
	const uint64_t seeks[] = { 0, 4093, 4095, 8191, 12289, 16383 };
	for (uint64_t start : seeks) {
		SCOPED_TRACE("from " + std::to_string(start));
		fast->seek(start);
		slow->seek(start);
		for (int line = 0; line < 64; line++) {
			const String expected = slow->FileAccess::get_line();
			ASSERT_EQ(fast->get_line(), expected) << "line " << line;
			ASSERT_EQ(fast->get_position(), slow->get_position());
			ASSERT_EQ(fast->eof_reached(), slow->eof_reached());
			ASSERT_EQ(fast->get_error(), slow->get_error());
			if (slow->eof_reached()) {
				break;
			}
		}
		EXPECT_TRUE(fast->eof_reached());
		EXPECT_EQ(fast->get_error(), ERR_FILE_EOF);
	}
	// Reads after a line pick up right behind it.
	fast->seek(4090);
	EXPECT_EQ(u8(fast->get_line()), "bbb");
	EXPECT_EQ(fast->get_8(), uint8_t('\r'));
	EXPECT_EQ(fast->get_8(), uint8_t('c'));
}

// The host class reads wider values and lines straight from its stream:
// random mixes of every read with seeks, read-write switches and the end of
// the file must give what the bytes say, zeros past the end, and the same
// end flag as byte reads.
TEST_F(FileAccessTest, HostReadsMixedWithSeeksAndTheEnd) {
	std::string bytes;
	uint32_t state = 12345;
	auto next = [&state]() {
		state = state * 1103515245u + 12345u;
		return state >> 8;
	};
	while (bytes.size() < 9000) {
		// Text with many line ends, carriage returns and zeros among it, and
		// two-byte characters for the high bytes (lines are decoded as UTF-8).
		const uint32_t r = next() % 40;
		bytes += r == 0 ? "\n"s : (r == 1 ? "\r"s : (r == 2 ? "\0"s : (r == 3 ? "\xc3\xa9"s : std::string(1, char(32 + next() % 95)))));
	}
	write_file("mixed.bin", bytes);
	auto byte_at = [&bytes](uint64_t p_pos) { return p_pos < bytes.size() ? uint8_t(bytes[p_pos]) : uint8_t(0); };

	for (int swap = 0; swap < 2; swap++) {
		FileAccessRef f = FileAccess::open(path("mixed.bin"), FileAccess::READ_WRITE);
		ASSERT_TRUE(f);
		f->set_endian_swap(swap);
		uint64_t pos = 0;
		for (int step = 0; step < 4000; step++) {
			SCOPED_TRACE("step " + std::to_string(step) + " at " + std::to_string(pos));
			const uint32_t op = next() % 8;
			if (op == 0) {
				// Often right before the end, so that wide reads run past it.
				pos = (next() % 4) ? next() % bytes.size() : bytes.size() - next() % 9;
				f->seek(pos);
				continue;
			}
			if (op == 7) {
				// A line: up to a line end or zero byte, carriage returns
				// dropped; at the end of the file the end flag rises.
				std::string expected;
				uint64_t p = pos;
				while (p < bytes.size() && bytes[p] != '\n' && bytes[p] != '\0') {
					if (bytes[p] != '\r') {
						expected += bytes[p];
					}
					p++;
				}
				const bool at_end = p >= bytes.size();
				String expected_text;
				expected_text.parse_utf8(expected.data(), int(expected.size()));
				ASSERT_EQ(f->get_line(), expected_text);
				ASSERT_EQ(f->eof_reached(), at_end);
				pos = at_end ? bytes.size() : p + 1;
				if (at_end) {
					f->seek(pos = 0);
				}
				continue;
			}
			const int width = op == 1 ? 1 : (op == 2 ? 2 : (op == 3 ? 4 : (op == 4 ? 8 : 0)));
			if (width == 0) {
				// A buffer read of up to 40 bytes, or a byte written in place
				// (the stream then switches back to reading).
				if (op == 5) {
					uint8_t buf[40];
					const int64_t want = int64_t(next() % 40);
					const int64_t got = f->get_buffer(buf, want);
					const int64_t expected = int64_t(MIN(uint64_t(want), bytes.size() - MIN(pos, uint64_t(bytes.size()))));
					ASSERT_EQ(got, expected);
					for (int64_t i = 0; i < got; i++) {
						ASSERT_EQ(buf[i], byte_at(pos + i));
					}
					pos += uint64_t(got);
				} else if (pos < bytes.size()) {
					const char c = char(32 + next() % 95);
					f->store_8(uint8_t(c));
					bytes[pos++] = c;
				}
			} else {
				uint64_t expected = 0;
				for (int i = 0; i < width; i++) {
					const int shift = swap ? (width - 1 - i) * 8 : i * 8;
					expected |= uint64_t(byte_at(pos + i)) << shift;
				}
				const uint64_t got = width == 1 ? f->get_8() : (width == 2 ? f->get_16() : (width == 4 ? f->get_32() : f->get_64()));
				ASSERT_EQ(got, expected) << "width " << width;
				const bool past = pos + width > bytes.size();
				ASSERT_EQ(f->eof_reached(), past);
				pos = MIN(pos + width, uint64_t(bytes.size()));
				if (past) {
					f->seek(pos);
				}
			}
			ASSERT_EQ(f->get_position(), pos);
		}
	}
}

// Wider reads of a file that cannot be read report each byte read, as
// before.
TEST_F(FileAccessTest, WideReadsOfAnUnreadableFileReportEachByte) {
	ErrorCapture errors;
	FileAccessRef f = FileAccess::open(path("w.bin"), FileAccess::WRITE);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_32(), 0u);
	EXPECT_EQ(f->get_16(), 0u);
	EXPECT_EQ(errors.count(), 6u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message, "File has not been opened in read mode.");
		EXPECT_EQ(r.function, "get_8");
	}
}

// The line collector keeps its bytes when it leaves the inline storage, and
// at its cap drops what does not fit instead of writing past its buffer.
TEST(FileAccessLineBuffer, GrowsFromInlineStorageAndStopsAtItsCap) {
	TestOS os;
	ErrorCapture errors;

	FileAccess::LineBuffer buf(300);
	for (int i = 0; i < 300; i++) {
		buf.push_back(char('a' + i % 26));
	}
	EXPECT_EQ(errors.count(), 0u);
	buf.push_back('!');
	buf.push_back('!');
	ASSERT_EQ(buf.size(), 300);
	for (int i = 0; i < 300; i++) {
		ASSERT_EQ(buf.get_data()[i], char('a' + i % 26)) << i;
	}
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!grow()\" is true.");
	EXPECT_EQ(errors.records[0].function, "push_back");

	// The cap cannot go beyond what one buffer may hold.
	FileAccess::LineBuffer big(int64_t(1) << 40);
	for (int i = 0; i < 1000; i++) {
		big.push_back('x');
	}
	EXPECT_EQ(big.size(), 1000);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(FileAccessTest, GetToken) {
	write_file("tokens.txt", "  foo bar\n\t\tbaz\r\n");
	FileAccessRef f = FileAccess::open(path("tokens.txt"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_token()), "foo");
	EXPECT_EQ(u8(f->get_token()), "bar");
	EXPECT_EQ(u8(f->get_token()), "baz");
	EXPECT_EQ(u8(f->get_token()), "");
	EXPECT_TRUE(f->eof_reached());
}

TEST_F(FileAccessTest, GetCsvLine) {
	write_file("data.csv", "a,\"b,c\",\"d\"\"e\"\n"
	                       "x,\"first\nsecond\",y\n"
	                       "p;q;\"r;s\"\n"
	                       ",\n");
	FileAccessRef f = FileAccess::open(path("data.csv"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "a", "b,c", "d\"e" }));
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "x", "first\nsecond", "y" }));
	EXPECT_EQ(u8(f->get_csv_line(";")), (std::vector<std::string>{ "p", "q", "r;s" }));
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "", "" }));
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "" }));
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "" }));
}

TEST_F(FileAccessTest, GetCsvLineRefusesBadDelimitersWithoutReading) {
	write_file("data.csv", "a,b\n");
	FileAccessRef f = FileAccess::open(path("data.csv"), FileAccess::READ);
	ASSERT_TRUE(f);

	ErrorCapture errors;
	EXPECT_EQ(f->get_csv_line(",,").size(), 0);
	EXPECT_EQ(f->get_csv_line("").size(), 0);
	EXPECT_EQ(f->get_csv_line("\"").size(), 0);
	EXPECT_EQ(f->get_position(), 0u);

	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_delim.length() != 1\" is true. Returned: Vector<String>()");
	EXPECT_EQ(errors.records[0].message, "Only single character delimiters are supported to parse CSV lines.");
	EXPECT_EQ(errors.records[2].error, "Condition \"p_delim[0] == '\"'\" is true. Returned: Vector<String>()");
	EXPECT_EQ(errors.records[2].message, "The double quotation mark character (\") is not supported as a delimiter for CSV lines.");
	EXPECT_EQ(errors.records[2].function, "get_csv_line");

	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "a", "b" }));
}

TEST_F(FileAccessTest, StoreCsvLine) {
	{
		FileAccessRef f = FileAccess::open(path("out.csv"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_csv_line(V({ "a", "b,c", "x\"y" }));
		f->store_csv_line(V({ "two\nlines", "cr\ralone", "" }));
		f->store_csv_line(V({ "p;q", "r,s" }), ";");
		f->store_csv_line(Vector<String>());

		ErrorCapture errors;
		f->store_csv_line(V({ "never" }), ";;");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_delim.length() != 1\" is true.");
	}
	EXPECT_EQ(read_file("out.csv"), "a,\"b,c\",\"x\"\"y\"\n"
	                                "\"two\nlines\",cr\ralone,\n"
	                                "\"p;q\";r,s\n"
	                                "\n");

	FileAccessRef f = FileAccess::open(path("out.csv"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "a", "b,c", "x\"y" }));
	EXPECT_EQ(u8(f->get_csv_line()), (std::vector<std::string>{ "two\nlines", "cralone", "" }));
	EXPECT_EQ(u8(f->get_csv_line(";")), (std::vector<std::string>{ "p;q", "r,s" }));
}

TEST_F(FileAccessTest, StoreStringAndLine) {
	{
		FileAccessRef f = FileAccess::open(path("s.txt"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_string(String::utf8("h\xc3\xa9"));
		f->store_string("");
		f->store_line("next");
		f->store_line("");
	}
	EXPECT_EQ(read_file("s.txt"), "h\xc3\xa9next\n\n");
}

// Length-prefixed strings

TEST_F(FileAccessTest, PascalStrings) {
	{
		FileAccessRef f = FileAccess::open(path("p.bin"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_pascal_string("");
		f->store_pascal_string(String::utf8("h\xc3\xa9llo"));
		f->set_endian_swap(true);
		f->store_pascal_string("ab");
	}
	EXPECT_EQ(read_file("p.bin"), "\0\0\0\0"
	                              "\x06\0\0\0h\xc3\xa9llo"
	                              "\0\0\0\x02"
	                              "ab"s);

	FileAccessRef f = FileAccess::open(path("p.bin"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_pascal_string()), "");
	EXPECT_EQ(u8(f->get_pascal_string()), "h\xc3\xa9llo");
	f->set_endian_swap(true);
	EXPECT_EQ(u8(f->get_pascal_string()), "ab");
}

TEST_F(FileAccessTest, PascalStringStopsAtZeroByte) {
	write_file("z.bin", "\x05\0\0\0ab\0cdNEXT"s);
	FileAccessRef f = FileAccess::open(path("z.bin"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(u8(f->get_pascal_string()), "ab");
	EXPECT_EQ(f->get_position(), 9u);
}

// A damaged count neither allocates its size nor decodes bytes past the data.
TEST_F(FileAccessTest, PascalStringWithImpossibleCount) {
	struct Case {
		std::string bytes;
		const char *error;
	};
	const Case cases[] = {
		{ std::string("\x00\x00\x00\x80xyz", 7), "Condition \"sl > uint32_t(MAX_BUFFER_SIZE)\" is true. Returned: String()" },
		{ std::string("\xff\xff\xff\xffxyz", 7), "Condition \"sl > uint32_t(MAX_BUFFER_SIZE)\" is true. Returned: String()" },
		{ std::string("\x0a\x00\x00\x00xyz", 7), "Condition \"pos > len || sl > len - pos\" is true. Returned: String()" },
		{ std::string("\xff\xff\xff\x7fxyz", 7), "Condition \"pos > len || sl > len - pos\" is true. Returned: String()" },
		{ std::string("\x01\x00", 2), "Condition \"pos > len || sl > len - pos\" is true. Returned: String()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.bytes));
		write_file("bad.bin", c.bytes);
		FileAccessRef f = FileAccess::open(path("bad.bin"), FileAccess::READ);
		ASSERT_TRUE(f);
		ErrorCapture errors;
		EXPECT_EQ(u8(f->get_pascal_string()), "");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.error);
	}
}

TEST_F(FileAccessTest, GetAsUtf8String) {
	write_file("u.txt", "\xef\xbb\xbf"
	                    "a\r\nb\xc3\xa9\r\n");
	{
		FileAccessRef f = FileAccess::open(path("u.txt"), FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(u8(f->get_as_utf8_string()), "a\r\nb\xc3\xa9\r\n");
	}
	{
		FileAccessRef f = FileAccess::open(path("u.txt"), FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(u8(f->get_as_utf8_string(true)), "a\nb\xc3\xa9\n");
	}
	{
		// Not at the start: fewer bytes than the length remain.
		FileAccessRef f = FileAccess::open(path("u.txt"), FileAccess::READ);
		ASSERT_TRUE(f);
		f->seek(2);
		ErrorCapture errors;
		EXPECT_EQ(u8(f->get_as_utf8_string()), "");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"r != len\" is true. Returned: String()");
	}
	{
		write_file("bad.txt", "ok\xff\xfe");
		FileAccessRef f = FileAccess::open(path("bad.txt"), FileAccess::READ);
		ASSERT_TRUE(f);
		PrintCapture printed;
		EXPECT_EQ(u8(f->get_as_utf8_string()), "");
		ASSERT_EQ(printed.lines.size(), 1u);
		EXPECT_EQ(printed.lines[0].rfind("Unicode error: ", 0), 0u) << printed.lines[0];
	}
}

// Opening

TEST_F(FileAccessTest, OpenModes) {
	write_file("f.txt", "abcdef");

	Error err = FAILED;
	{
		FileAccessRef f = FileAccess::open(path("f.txt"), FileAccess::READ, &err);
		ASSERT_TRUE(f);
		EXPECT_EQ(err, OK);
		EXPECT_TRUE(f->is_open());
		EXPECT_EQ(f->get_len(), 6u);
		EXPECT_EQ(u8(f->get_path()), host("f.txt"));
		EXPECT_EQ(u8(f->get_path_absolute()), host("f.txt"));
	}
	{
		// Read and write an existing file, switching direction without seeking.
		FileAccessRef f = FileAccess::open(path("f.txt"), FileAccess::READ_WRITE, &err);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_8(), 'a');
		f->store_8('X');
		EXPECT_EQ(f->get_8(), 'c');
		f->seek_end(-1);
		f->store_8('Y');
		EXPECT_EQ(f->get_len(), 6u);
	}
	EXPECT_EQ(read_file("f.txt"), "aXcdeY");
	{
		FileAccessRef f = FileAccess::open(path("f.txt"), FileAccess::WRITE_READ, &err);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), 0u);
		f->store_string("hello");
		f->seek(1);
		EXPECT_EQ(f->get_8(), 'e');
		EXPECT_EQ(f->get_position(), 2u);
	}
	EXPECT_EQ(read_file("f.txt"), "hello");
	{
		FileAccessRef f = FileAccess::open(path("f.txt"), FileAccess::WRITE, &err);
		ASSERT_TRUE(f);
		f->store_string("hi");
	}
	EXPECT_EQ(read_file("f.txt"), "hi");

	// A file that does not exist is made only by the truncating modes.
	EXPECT_EQ(FileAccess::open(path("none.txt"), FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_EQ(FileAccess::open(path("none.txt"), FileAccess::READ_WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(host_exists("none.txt"));
	EXPECT_EQ(FileAccess::open(path("missing_dir/x.txt"), FileAccess::WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);

	for (int mode : { 0, 4, 5, 6, 8, -1 }) {
		SCOPED_TRACE(mode);
		EXPECT_EQ(FileAccess::open(path("f.txt"), mode, &err), nullptr);
		EXPECT_EQ(err, ERR_INVALID_PARAMETER);
	}
	EXPECT_EQ(read_file("f.txt"), "hi");
}

TEST_F(FileAccessTest, OpenRefusesDirectoriesAndUnreadableFiles) {
	ASSERT_EQ(mkdir(host("sub").c_str(), 0755), 0);
	Error err = OK;
	EXPECT_EQ(FileAccess::open(path("sub"), FileAccess::READ, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(FileAccess::open(path("sub"), FileAccess::WRITE, &err), nullptr);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(FileAccess::exists(path("sub")));

	if (geteuid() != 0) { // Permission bits do not stop the superuser.
		write_file("secret.txt", "x");
		ASSERT_EQ(chmod(host("secret.txt").c_str(), 0), 0);
		EXPECT_EQ(FileAccess::open(path("secret.txt"), FileAccess::READ, &err), nullptr);
		EXPECT_EQ(err, ERR_FILE_NO_PERMISSION);
	}
}

TEST_F(FileAccessTest, SecondOpenOfTheSameObjectIsRefused) {
	write_file("a.txt", "A");
	write_file("b.txt", "B");
	FileAccessRef f = FileAccess::open(path("a.txt"), FileAccess::READ);
	ASSERT_TRUE(f);

	ErrorCapture errors;
	EXPECT_EQ(f->reopen(path("b.txt"), FileAccess::READ), ERR_ALREADY_IN_USE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"f\" is true. Returned: ERR_ALREADY_IN_USE");
	EXPECT_EQ(errors.last().message, "File is already in use.");
	EXPECT_EQ(f->get_8(), 'A');

	f->close();
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->reopen(path("b.txt"), FileAccess::READ), OK);
	EXPECT_EQ(f->get_8(), 'B');
}

TEST_F(FileAccessTest, ClosedFileAndWrongModeAreReported) {
	write_file("r.txt", "abc");
	ErrorCapture errors;
	{
		FileAccessRef f = FileAccess::open(path("r.txt"), FileAccess::READ);
		ASSERT_TRUE(f);
		f->store_8('x');
		const uint8_t b[2] = { 'y', 'z' };
		f->store_buffer(b, 2);
		f->store_32(7);
	}
	EXPECT_EQ(read_file("r.txt"), "abc");
	{
		FileAccessRef f = FileAccess::open(path("w.txt"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_8(), 0);
		uint8_t b[2];
		EXPECT_EQ(f->get_buffer(b, 2), -1);
		// Readers that loop to the end must stop on a file they cannot read.
		EXPECT_TRUE(f->eof_reached());
		EXPECT_EQ(u8(f->get_token()), "");
		EXPECT_EQ(u8(f->get_line()), "");
	}
	std::vector<std::string> expected;
	for (int i = 0; i < 6; i++) {
		expected.push_back("File has not been opened in write mode.");
	}
	expected.push_back("File has not been opened in read mode.");
	expected.push_back("File has not been opened in read mode.");
	expected.push_back("File has not been opened in read mode."); // get_token's one read
	expected.push_back("File has not been opened in read mode."); // get_line's one read
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		messages.push_back(r.message);
	}
	EXPECT_EQ(messages, expected);

	errors.clear();
	FileAccessRef f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(f);
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_8(), 0);
	f->store_8(1);
	EXPECT_EQ(f->get_len(), 0u);
	EXPECT_EQ(f->get_position(), 0u);
	f->seek(0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(u8(f->get_token()), "");
	ASSERT_GE(errors.count(), 7u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message, "File must be opened before use.");
	}
}

TEST_F(FileAccessTest, ReadPastEndReturnsZeroAndSetsEof) {
	write_file("e.bin", "\x07");
	FileAccessRef f = FileAccess::open(path("e.bin"), FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_8(), 7);
	EXPECT_EQ(f->get_error(), OK);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_TRUE(f->eof_reached());
	f->seek(0);
	EXPECT_EQ(f->get_error(), OK);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 7);
}

TEST_F(FileAccessTest, SaveAndSwap) {
	write_file("t.txt", "old");
	FileAccess::set_save_and_swap(true);
	EXPECT_TRUE(FileAccess::is_save_and_swap_enabled());
	{
		FileAccessRef f = FileAccess::open(path("t.txt"), FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_string("new");
		f->flush();
		EXPECT_EQ(read_file("t.txt"), "old");
		EXPECT_EQ(read_file("t.txt.tmp"), "new");
	}
	EXPECT_EQ(read_file("t.txt"), "new");
	EXPECT_FALSE(host_exists("t.txt.tmp"));

	// Only a WRITE-alone open goes through the temporary file.
	{
		FileAccessRef f = FileAccess::open(path("t.txt"), FileAccess::READ_WRITE);
		ASSERT_TRUE(f);
		f->store_8('N');
		f->flush();
		EXPECT_FALSE(host_exists("t.txt.tmp"));
	}
	EXPECT_EQ(read_file("t.txt"), "New");
}

static std::vector<std::string> close_failures;
static void _record_close_failure(const String &p_path) {
	close_failures.push_back(u8(p_path));
}

TEST_F(FileAccessTest, SaveAndSwapReportsAFailedRename) {
	close_failures.clear();
	FileAccess::set_save_and_swap(true);
	FileAccess::set_file_close_fail_notify_callback(_record_close_failure);

	FileAccessRef f = FileAccess::open(path("target"), FileAccess::WRITE);
	ASSERT_TRUE(f);
	f->store_string("data");
	// A non-empty directory now stands where the file should go.
	ASSERT_EQ(mkdir(host("target").c_str(), 0755), 0);
	write_file("target/keep", "k");

	ErrorCapture errors;
	f->close();
	EXPECT_EQ(close_failures, (std::vector<std::string>{ host("target") }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"rename_error != 0\" is true.");
	EXPECT_EQ(read_file("target.tmp"), "data");
}

// A save that cannot be written completely (here: the host's file size limit,
// set in a child process so that nothing else feels it) must leave the target
// as it was instead of moving a truncated file over it.
TEST_F(FileAccessTest, SaveAndSwapKeepsTheTargetWhenWritingFails) {
	write_file("direct", "old");
	write_file("flushed", "old");
	FileAccess::set_save_and_swap(true);

	pid_t pid = fork();
	ASSERT_NE(pid, -1);
	if (pid == 0) {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit lim;
		lim.rlim_cur = 1 << 20;
		lim.rlim_max = RLIM_INFINITY;
		setrlimit(RLIMIT_FSIZE, &lim);
		close_failures.clear();
		FileAccess::set_file_close_fail_notify_callback(_record_close_failure);
		std::vector<uint8_t> block((1 << 20) - 100, 'x');
		{
			// The write itself fails.
			FileAccessRef f = FileAccess::open(path("direct"), FileAccess::WRITE);
			f->store_buffer(block.data(), block.size());
			f->store_buffer(block.data(), block.size());
		}
		{
			// Only the final flush at close fails.
			FileAccessRef f = FileAccess::open(path("flushed"), FileAccess::WRITE);
			f->store_buffer(block.data(), block.size());
			f->store_buffer(block.data(), 2000);
		}
		bool ok = close_failures == std::vector<std::string>{ host("direct"), host("flushed") };
		_exit(ok ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "the close failure was not notified for both files";
	EXPECT_TRUE(read_file("direct") == "old") << "target replaced by a file of " << read_file("direct").size() << " bytes";
	EXPECT_TRUE(read_file("flushed") == "old") << "target replaced by a file of " << read_file("flushed").size() << " bytes";
	EXPECT_FALSE(host_exists("direct.tmp"));
	EXPECT_FALSE(host_exists("flushed.tmp"));
}

// Path mapping

TEST_F(FileAccessTest, FixPathForResourcePaths) {
	FileAccessRef f = FileAccess::create(FileAccess::ACCESS_RESOURCES);
	ASSERT_TRUE(f);

	// Without project settings the path is left alone.
	EXPECT_EQ(u8(f->fix_path("res://a/../b")), "res://a/../b");

	ProjectSettings *ps = memnew(ProjectSettings);
	ps->set_resource_path("/proj");
	const std::pair<const char *, const char *> cases[] = {
		{ "res://a/b.txt", "/proj/a/b.txt" },
		{ "res://", "/proj/" },
		{ "res:\\\\dir\\file.png", "/proj/dir/file.png" },
		{ "res://../x", "/proj/x" },
		{ "res://../../../etc/passwd", "/proj/etc/passwd" },
		{ "res://a/./b//c/../d", "/proj/a/b/d" },
		{ "res://a/b/../../..", "/proj/" },
		// Only the root prefix is mapped; a later "res:/" is part of a name.
		{ "res://a/res:/b", "/proj/a/res:/b" },
		{ "user://a", "user://a" },
		{ "/host/../path", "/host/../path" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(f->fix_path(c.first)), c.second) << c.first;
	}

	ps->set_resource_path("");
	EXPECT_EQ(u8(f->fix_path("res://a/b")), "a/b");
	EXPECT_EQ(u8(f->fix_path("res://../b")), "b");
	memdelete(ps);
}

TEST_F(FileAccessTest, FixPathForUserAndHostPaths) {
	os.user_data_dir = "/home/u/data";
	FileAccessRef u = FileAccess::create_for_path("user://x");
	ASSERT_TRUE(u);
	const std::pair<const char *, const char *> cases[] = {
		{ "user://logs/x.log", "/home/u/data/logs/x.log" },
		{ "user://a/../../b", "/home/u/data/b" },
		{ "user://..", "/home/u/data/" },
		{ "user:\\\\s\\t", "/home/u/data/s/t" },
		{ "res://a", "res://a" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(u8(u->fix_path(c.first)), c.second) << c.first;
	}
	os.user_data_dir = "";
	EXPECT_EQ(u8(u->fix_path("user://a/../../b")), "b");

	FileAccessRef h = FileAccess::create_for_path("/x");
	ASSERT_TRUE(h);
	EXPECT_EQ(u8(h->fix_path("C:\\a\\..\\b")), "C:/a/../b");
	EXPECT_EQ(u8(h->fix_path("res://../x")), "res://../x");
}

// Real files under both roots: ".." cannot reach the folder above.
TEST_F(FileAccessTest, VirtualRootsCannotBeEscaped) {
	ASSERT_EQ(mkdir(host("project").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(host("user").c_str(), 0755), 0);
	ProjectSettings *ps = memnew(ProjectSettings);
	ps->set_resource_path(path("project"));
	os.user_data_dir = path("user");

	{
		FileAccessRef f = FileAccess::open("res://../escaped.txt", FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_string("r");
	}
	{
		FileAccessRef f = FileAccess::open("user://sub/../../escaped.txt", FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_string("u");
	}
	EXPECT_FALSE(host_exists("escaped.txt"));
	EXPECT_EQ(read_file("project/escaped.txt"), "r");
	EXPECT_EQ(read_file("user/escaped.txt"), "u");
	EXPECT_TRUE(FileAccess::exists("res://escaped.txt"));
	EXPECT_EQ(u8(FileAccess::get_file_as_string("user://escaped.txt")), "u");
	memdelete(ps);
}

// Creators, pack hook, statics

TEST_F(FileAccessTest, CreateChecksTheAccessType) {
	ErrorCapture errors;
	EXPECT_EQ(FileAccess::create(FileAccess::ACCESS_MAX), nullptr);
	EXPECT_EQ(FileAccess::create((FileAccess::AccessType)7), nullptr);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_access = 3 is out of bounds (ACCESS_MAX = 3).");
	EXPECT_EQ(errors.records[1].error, "Index p_access = 7 is out of bounds (ACCESS_MAX = 3).");
	EXPECT_EQ(errors.records[0].function, "create");
}

static int counted_deletions = 0;
class CountedFile : public FileAccessUnix {
public:
	~CountedFile() { counted_deletions++; }
};

// Claims ten bytes more than the host file holds, as a file that shrinks
// while it is read would.
class ShortReadFile : public FileAccessUnix {
public:
	virtual uint64_t get_len() const override { return FileAccessUnix::get_len() + 10; }
};

TEST_F(FileAccessTest, RegisteredCreatorsServeTheirPathKinds) {
	write_file("c.txt", "c");
	counted_deletions = 0;
	FileAccess::make_default<CountedFile>(FileAccess::ACCESS_USERDATA);
	os.user_data_dir = String::utf8(dir.c_str());

	EXPECT_NE(FileAccess::get_create_func(FileAccess::ACCESS_USERDATA), FileAccess::get_create_func(FileAccess::ACCESS_FILESYSTEM));
	{
		FileAccessRef f = FileAccess::open("user://c.txt", FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_NE(dynamic_cast<CountedFile *>((FileAccess *)f), nullptr);
		EXPECT_EQ(f->get_8(), 'c');
		EXPECT_EQ(counted_deletions, 0);
	}
	EXPECT_EQ(counted_deletions, 1);

	{
		FileAccessRef none = FileAccess::open("user://missing.txt", FileAccess::READ);
		EXPECT_FALSE(none);
	}
	EXPECT_EQ(counted_deletions, 2); // The failed open deleted its object.

	FileAccessRef h = FileAccess::open(path("c.txt"), FileAccess::READ);
	ASSERT_TRUE(h);
	EXPECT_EQ(dynamic_cast<CountedFile *>((FileAccess *)h), nullptr);
}

static bool pack_active = false;
static std::string pack_member_host;
static FileAccess *_pack_try_open(const String &p_path) {
	if (u8(p_path) != "res://packed.txt") {
		return nullptr;
	}
	return FileAccess::open(String::utf8(pack_member_host.c_str()), FileAccess::READ);
}
static bool _pack_has_file(const String &p_path) {
	return u8(p_path) == "res://packed.txt";
}
static bool _pack_has_dir(const String &p_path) {
	return u8(p_path) == "res://packdir";
}

TEST_F(FileAccessTest, PackHookServesReadsBeforeTheDisk) {
	ProjectSettings *ps = memnew(ProjectSettings);
	ps->set_resource_path(path(""));
	write_file("packed.txt", "disk");
	write_file("member.bin", "pack");
	pack_member_host = host("member.bin");

	FileAccess::PackHooks hooks;
	hooks.is_active = [] { return pack_active; };
	hooks.try_open_file = _pack_try_open;
	hooks.has_file = _pack_has_file;
	hooks.has_dir = _pack_has_dir;
	FileAccess::set_pack_hooks(hooks);
	pack_active = true;

	Error err = FAILED;
	{
		FileAccessRef f = FileAccess::open("res://packed.txt", FileAccess::READ, &err);
		ASSERT_TRUE(f);
		EXPECT_EQ(err, OK);
		EXPECT_EQ(u8(f->get_line()), "pack");
	}
	{
		FileAccessRef f = FileAccess::open("res://packed.txt", FileAccess::READ_WRITE, &err);
		ASSERT_TRUE(f);
		EXPECT_EQ(u8(f->get_line()), "disk");
	}
	EXPECT_EQ(u8(FileAccess::get_file_as_string("res://packed.txt")), "pack");
	EXPECT_TRUE(FileAccess::exists("res://packed.txt"));
	EXPECT_EQ(FileAccess::get_modified_time("res://packed.txt"), 0u);
	EXPECT_EQ(FileAccess::get_unix_permissions("res://packdir"), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions("res://packed.txt", 0600), ERR_UNAVAILABLE);
	EXPECT_NE(FileAccess::get_unix_permissions("res://member.bin"), 0u);

	// A disabled catalogue is not asked.
	pack_active = false;
	EXPECT_EQ(u8(FileAccess::get_file_as_string("res://packed.txt")), "disk");
	EXPECT_NE(FileAccess::get_modified_time("res://packed.txt"), 0u);
	memdelete(ps);
}

TEST_F(FileAccessTest, TimesPermissionsAndExistence) {
	write_file("m.txt", "m");
	time_t now = time(nullptr);
	uint64_t mt = FileAccess::get_modified_time(path("m.txt"));
	EXPECT_GE(mt + 5, (uint64_t)now);
	EXPECT_LE(mt, (uint64_t)now + 5);

	EXPECT_EQ(FileAccess::set_unix_permissions(path("m.txt"), 0640), OK);
	EXPECT_EQ(FileAccess::get_unix_permissions(path("m.txt")), 0640u);
	// Set-user-id is not reported; sticky and set-group-id are.
	EXPECT_EQ(FileAccess::set_unix_permissions(path("m.txt"), 04755), OK);
	EXPECT_EQ(FileAccess::get_unix_permissions(path("m.txt")), 0x1EDu);
	EXPECT_EQ(FileAccess::set_unix_permissions(path("m.txt"), 03755), OK);
	EXPECT_EQ(FileAccess::get_unix_permissions(path("m.txt")), 03755u);

	EXPECT_TRUE(FileAccess::exists(path("m.txt")));
	EXPECT_FALSE(FileAccess::exists(path("none")));
	FileAccessRef f = FileAccess::create(FileAccess::ACCESS_FILESYSTEM);
	EXPECT_TRUE(f->file_exists(path("m.txt")));
	EXPECT_FALSE(f->file_exists(path("none")));
	EXPECT_FALSE(f->file_exists(path("")));

	ErrorCapture errors;
	EXPECT_EQ(FileAccess::get_modified_time(path("none")), 0u);
	EXPECT_EQ(FileAccess::get_unix_permissions(path("none")), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions(path("none"), 0600), FAILED);
	// A missing file's time is only a verbose line; its permissions an error.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Failed to get unix permissions for: " + host("none") + ".");
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: 0");
}

// Whole files

TEST_F(FileAccessTest, GetFileAsArrayAndString) {
	write_file("w.txt", "h\xc3\xa9llo\n");
	Error err = FAILED;
	Vector<uint8_t> data = FileAccess::get_file_as_array(path("w.txt"), &err);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(std::string((const char *)data.ptr(), data.size()), "h\xc3\xa9llo\n");
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("w.txt"), &err)), "h\xc3\xa9llo\n");
	EXPECT_EQ(err, OK);

	write_file("empty.txt", "");
	EXPECT_EQ(FileAccess::get_file_as_array(path("empty.txt"), &err).size(), 0);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("empty.txt"), &err)), "");
	EXPECT_EQ(err, OK);

	// With an error slot the caller reports; without one, a line is printed.
	ErrorCapture errors;
	EXPECT_EQ(FileAccess::get_file_as_array(path("none"), &err).size(), 0);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("none"), &err)), "");
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(FileAccess::get_file_as_array(path("none")).size(), 0);
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("none"))), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: Vector<uint8_t>()");
	EXPECT_EQ(errors.records[0].message, "Can't open file from path '" + host("none") + "'.");
	EXPECT_EQ(errors.records[1].error, "Method failed. Returning: String()");
	EXPECT_EQ(errors.records[1].message, "Can't get file as string from path '" + host("none") + "'.");
}

TEST_F(FileAccessTest, ShortReadOfAWholeFileIsAnError) {
	write_file("s.txt", "short");
	FileAccess::make_default<ShortReadFile>(FileAccess::ACCESS_FILESYSTEM);

	ErrorCapture errors;
	Error err = OK;
	EXPECT_EQ(FileAccess::get_file_as_array(path("s.txt"), &err).size(), 0);
	EXPECT_EQ(err, ERR_FILE_CANT_READ);
	err = OK;
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("s.txt"), &err)), "");
	EXPECT_EQ(err, ERR_FILE_CANT_READ);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(FileAccess::get_file_as_array(path("s.txt")).size(), 0);
	EXPECT_EQ(u8(FileAccess::get_file_as_string(path("s.txt"))), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: Vector<uint8_t>()");
	EXPECT_EQ(errors.records[0].message, "Can't read the whole file from path '" + host("s.txt") + "'.");
	EXPECT_EQ(errors.records[1].message, "Can't get file as string from path '" + host("s.txt") + "'.");
}

// Digests

TEST_F(FileAccessTest, FileDigests) {
	write_file("empty", "");
	write_file("abc", "abc");
	EXPECT_EQ(u8(FileAccess::get_md5(path("empty"))), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(u8(FileAccess::get_md5(path("abc"))), "900150983cd24fb0d6963f7d28e17f72");
	EXPECT_EQ(u8(FileAccess::get_sha256(path("empty"))), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_EQ(u8(FileAccess::get_sha256(path("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

	ErrorCapture errors;
	EXPECT_EQ(u8(FileAccess::get_md5(path("none"))), "");
	EXPECT_EQ(u8(FileAccess::get_sha256(path("none"))), "");
	EXPECT_EQ(errors.count(), 0u);
}

// Files longer than one 32 KiB chunk, with a tail of every size class.
TEST_F(FileAccessTest, DigestsOfMultiChunkFiles) {
	for (size_t size : { (size_t)32768, (size_t)32768 + 100, (size_t)32768 * 3 + 5000 }) {
		SCOPED_TRACE(size);
		std::string content(size, '\0');
		for (size_t i = 0; i < size; i++) {
			content[i] = char((i * 131) ^ (i >> 8));
		}
		write_file("big", content);
		unsigned char md5[16], sha[32];
		CryptoCore::md5((const uint8_t *)content.data(), (int)size, md5);
		CryptoCore::sha256((const uint8_t *)content.data(), (int)size, sha);
		EXPECT_EQ(u8(FileAccess::get_md5(path("big"))), hex(md5, 16));
		EXPECT_EQ(u8(FileAccess::get_sha256(path("big"))), hex(sha, 32));
	}
}

TEST_F(FileAccessTest, MultipleMd5SkipsMissingPaths) {
	write_file("one", "ab");
	write_file("two", "c");
	ErrorCapture errors;
	Vector<String> paths;
	paths.push_back(path("one"));
	paths.push_back(path("none"));
	paths.push_back(path("two"));
	// The contents run together: the digest of "abc".
	EXPECT_EQ(u8(FileAccess::get_multiple_md5(paths)), "900150983cd24fb0d6963f7d28e17f72");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!f\" is true. Continuing.");
	EXPECT_EQ(errors.last().function, "get_multiple_md5");

	EXPECT_EQ(u8(FileAccess::get_multiple_md5(Vector<String>())), "d41d8cd98f00b204e9800998ecf8427e");
}
