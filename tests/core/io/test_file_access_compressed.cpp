#include "core/io/file_access_compressed.h"

#include "core/io/compression.h"
#include "core/io/file_access_memory.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/io/line_reading_cases.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

Bytes texty_bytes(size_t p_size, uint32_t p_seed) {
	static const char *words[] = { "red ", "green ", "blue ", "cyan\n", "magenta ", "yellow, ", "black ", "white. " };
	std::mt19937 rng(p_seed);
	Bytes out;
	while (out.size() < p_size) {
		const char *w = words[rng() % 8];
		out.insert(out.end(), w, w + strlen(w));
	}
	out.resize(p_size);
	return out;
}

void put32(Bytes &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out.push_back(uint8_t(p_value >> (8 * i)));
	}
}

uint32_t get32(const Bytes &p_in, size_t p_offset) {
	uint32_t v = 0;
	for (int i = 0; i < 4; i++) {
		v |= uint32_t(p_in[p_offset + i]) << (8 * i);
	}
	return v;
}

void set32(Bytes &r_in, size_t p_offset, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_in[p_offset + i] = uint8_t(p_value >> (8 * i));
	}
}

int open_fd_count() {
	int count = 0;
	DIR *d = opendir("/proc/self/fd");
	if (!d) {
		return -1;
	}
	while (readdir(d)) {
		count++;
	}
	closedir(d);
	return count;
}

const Compression::Mode ALL_MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

String last_close_fail;
void record_close_fail(const String &p_path) {
	last_close_fail = p_path;
}

// Real files in a temporary folder, through the host file class.
class FileAccessCompressedTest : public ::testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_compressed");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		Compression::zlib_level = -1;
		FileAccess::set_file_close_fail_notify_callback(nullptr);
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }
	String path(const std::string &p_name) const { return String::utf8(host(p_name).c_str()); }

	void write_raw(const std::string &p_name, const Bytes &p_bytes) {
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		if (!p_bytes.empty()) {
			ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		}
		fclose(f);
	}

	Bytes read_raw(const std::string &p_name) {
		Bytes out;
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return out;
		}
		int c;
		while ((c = fgetc(f)) != EOF) {
			out.push_back(uint8_t(c));
		}
		fclose(f);
		return out;
	}

	// Writes the content through a compressed file and closes it.
	void write_compressed(const std::string &p_name, const Bytes &p_content, Compression::Mode p_mode = Compression::MODE_ZSTD, uint32_t p_block_size = 4096, const String &p_magic = "QCPF") {
		FileAccessCompressed fac;
		fac.configure(p_magic, p_mode, p_block_size);
		ASSERT_EQ(fac.reopen(path(p_name), FileAccess::WRITE), OK);
		fac.store_buffer(p_content.data(), int64_t(p_content.size()));
		EXPECT_EQ(fac.get_len(), p_content.size());
		fac.close();
	}

	Error open_compressed(FileAccessCompressed &r_fac, const std::string &p_name, const String &p_magic = "QCPF") {
		r_fac.configure(p_magic);
		return r_fac.reopen(path(p_name), FileAccess::READ);
	}

	Bytes read_all(FileAccessCompressed &p_fac) {
		Bytes out(size_t(p_fac.get_len()));
		const int64_t got = p_fac.get_buffer(out.data(), int64_t(out.size()));
		EXPECT_EQ(got, int64_t(out.size()));
		return out;
	}
};

} // namespace

// The format on disk

TEST_F(FileAccessCompressedTest, WritesTheLayoutByteForByte) {
	const Bytes content = texty_bytes(10000, 1);
	for (Compression::Mode mode : ALL_MODES) {
		SCOPED_TRACE(int(mode));
		write_compressed("layout.bin", content, mode);

		// Built independently: header, size table, blocks, magic again.
		Bytes expected = { 'Q', 'C', 'P', 'F' };
		put32(expected, uint32_t(mode));
		put32(expected, 4096);
		put32(expected, 10000);
		std::vector<Bytes> blocks;
		for (size_t start : { 0, 4096, 8192 }) {
			const int len = int(std::min<size_t>(4096, content.size() - start));
			Bytes block(size_t(Compression::get_max_compressed_buffer_size(len, mode)));
			const int size = Compression::compress(block.data(), content.data() + start, len, mode);
			ASSERT_GT(size, 0);
			block.resize(size_t(size));
			blocks.push_back(block);
			put32(expected, uint32_t(size));
		}
		for (const Bytes &b : blocks) {
			expected.insert(expected.end(), b.begin(), b.end());
		}
		expected.insert(expected.end(), { 'Q', 'C', 'P', 'F' });

		const Bytes written = read_raw("layout.bin");
		EXPECT_TRUE(written == expected);
		// Three blocks of 4096, 4096 and 1808 bytes: the table starts at 16,
		// the first block at 28.
		ASSERT_GE(written.size(), 28u + blocks[0].size());
		Bytes first(4096);
		EXPECT_EQ(Compression::decompress(first.data(), 4096, written.data() + 28, int(blocks[0].size()), mode), 4096);
		EXPECT_TRUE(std::equal(first.begin(), first.end(), content.begin()));
		Bytes last(1808);
		const size_t last_offset = 28 + blocks[0].size() + blocks[1].size();
		EXPECT_EQ(Compression::decompress(last.data(), 1808, written.data() + last_offset, int(blocks[2].size()), mode), 1808);

		FileAccessCompressed fac;
		ASSERT_EQ(open_compressed(fac, "layout.bin"), OK);
		EXPECT_EQ(fac.get_len(), 10000u);
		EXPECT_TRUE(read_all(fac) == content);
	}
}

TEST_F(FileAccessCompressedTest, ConfigureFitsTheMagicToFourAsciiCharacters) {
	const struct {
		const char *given;
		std::string stored;
	} cases[] = { { "AB", "AB  " }, { "ABCDEF", "ABCD" }, { "RSCC", "RSCC" }, { "", "    " } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.given);
		write_compressed("magic.bin", { 1, 2, 3 }, Compression::MODE_ZSTD, 4096, c.given);
		const Bytes raw = read_raw("magic.bin");
		ASSERT_GE(raw.size(), 8u);
		EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), c.stored);
		EXPECT_EQ(std::string(raw.end() - 4, raw.end()), c.stored);

		FileAccessCompressed fac;
		EXPECT_EQ(open_compressed(fac, "magic.bin", c.given), OK);
		EXPECT_EQ(fac.get_8(), 1);
	}

	// A fresh reader expects "QCMP".
	write_compressed("default.bin", { 9 }, Compression::MODE_ZSTD, 4096, "QCMP");
	FileAccessCompressed reader;
	EXPECT_EQ(reader.reopen(path("default.bin"), FileAccess::READ), OK);
	EXPECT_EQ(reader.get_8(), 9);
}

// Reading

// Lines are searched in each decompressed block in place, the last byte of a
// block read on its own: the same lines, positions and end flags as reading
// a byte at a time, with line ends on and around block edges.
TEST_F(FileAccessCompressedTest, LinesMatchByteReadsAcrossBlocks) {
	for (const std::string &c : line_reading_cases()) {
		for (uint32_t block : { 16u, 4096u }) {
			write_compressed("lines.bin", Bytes(c.begin(), c.end()), Compression::MODE_ZSTD, block);
			FileAccessCompressed f;
			FileAccessCompressed reference;
			ASSERT_EQ(open_compressed(f, "lines.bin"), OK);
			ASSERT_EQ(open_compressed(reference, "lines.bin"), OK);
			expect_same_lines(&f, &reference, c);
		}
	}
}

TEST_F(FileAccessCompressedTest, AWholeNumberOfBlocksEndsWithAnEmptyBlock) {
	const Bytes content = texty_bytes(8192, 2);
	write_compressed("even.bin", content);
	const Bytes raw = read_raw("even.bin");
	// Three sizes in the table, the last block the compressed empty input.
	const uint32_t empty_size = get32(raw, 24);
	const uint32_t blocks_end = 28 + get32(raw, 16) + get32(raw, 20) + empty_size;
	EXPECT_EQ(raw.size(), blocks_end + 4u);
	uint8_t nothing[1];
	EXPECT_EQ(Compression::decompress(nothing, 0, raw.data() + blocks_end - empty_size, int(empty_size), Compression::MODE_ZSTD), 0);

	FileAccessCompressed fac;
	ASSERT_EQ(open_compressed(fac, "even.bin"), OK);
	Bytes out(9000);
	EXPECT_EQ(fac.get_buffer(out.data(), 8192), 8192);
	EXPECT_TRUE(std::equal(content.begin(), content.end(), out.begin()));
	EXPECT_FALSE(fac.eof_reached());
	EXPECT_EQ(fac.get_error(), OK);
	EXPECT_EQ(fac.get_8(), 0);
	EXPECT_TRUE(fac.eof_reached());
	EXPECT_EQ(fac.get_error(), ERR_FILE_EOF);

	// The same byte by byte.
	fac.seek(0);
	EXPECT_FALSE(fac.eof_reached());
	for (size_t i = 0; i < content.size(); i++) {
		ASSERT_EQ(fac.get_8(), content[i]) << i;
	}
	EXPECT_FALSE(fac.eof_reached());
	EXPECT_EQ(fac.get_position(), 8192u);
	EXPECT_EQ(fac.get_8(), 0);
	EXPECT_TRUE(fac.eof_reached());
}

TEST_F(FileAccessCompressedTest, AnEmptyFileHasOneEmptyBlock) {
	for (Compression::Mode mode : ALL_MODES) {
		SCOPED_TRACE(int(mode));
		write_compressed("empty.bin", {}, mode);
		const Bytes raw = read_raw("empty.bin");
		ASSERT_GE(raw.size(), 20u);
		EXPECT_EQ(get32(raw, 12), 0u);
		EXPECT_EQ(raw.size(), 20u + get32(raw, 16) + 4u);

		FileAccessCompressed fac;
		ASSERT_EQ(open_compressed(fac, "empty.bin"), OK);
		EXPECT_EQ(fac.get_len(), 0u);
		EXPECT_FALSE(fac.eof_reached());
		EXPECT_EQ(fac.get_8(), 0);
		EXPECT_TRUE(fac.eof_reached());
	}
}

TEST_F(FileAccessCompressedTest, ShortReadsSetTheEndFlag) {
	const Bytes content = texty_bytes(5000, 3);
	write_compressed("short.bin", content);
	FileAccessCompressed fac;
	ASSERT_EQ(open_compressed(fac, "short.bin"), OK);
	Bytes out(100);

	fac.seek(4970);
	EXPECT_EQ(fac.get_buffer(out.data(), 30), 30);
	EXPECT_FALSE(fac.eof_reached());
	EXPECT_TRUE(std::equal(out.begin(), out.begin() + 30, content.begin() + 4970));

	fac.seek(4970);
	EXPECT_EQ(fac.get_buffer(out.data(), 100), 30);
	EXPECT_TRUE(fac.eof_reached());
	EXPECT_TRUE(std::equal(out.begin(), out.begin() + 30, content.begin() + 4970));
	EXPECT_EQ(fac.get_buffer(out.data(), 100), 0);

	ErrorCapture errors;
	EXPECT_EQ(fac.get_buffer(nullptr, 5), -1);
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!p_dst && p_length > 0\" is true. Returned: -1" });
}

TEST_F(FileAccessCompressedTest, SeeksToTheEndAndNotBeyond) {
	const Bytes content = texty_bytes(6000, 4);
	write_compressed("seek.bin", content);
	FileAccessCompressed fac;
	ASSERT_EQ(open_compressed(fac, "seek.bin"), OK);

	fac.seek(6000);
	EXPECT_EQ(fac.get_position(), 6000u);
	EXPECT_EQ(fac.get_8(), 0);
	EXPECT_TRUE(fac.eof_reached());

	fac.seek(10);
	EXPECT_FALSE(fac.eof_reached());
	{
		ErrorCapture errors;
		fac.seek(6001);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_position > read_total\" is true.");
	}
	EXPECT_EQ(fac.get_position(), 10u);
	EXPECT_EQ(fac.get_8(), content[10]);

	fac.seek_end(-1);
	EXPECT_EQ(fac.get_position(), 5999u);
	EXPECT_EQ(fac.get_8(), content[5999]);
	EXPECT_EQ(fac.get_position(), 6000u);
}

TEST_F(FileAccessCompressedTest, RandomSeeksInEveryMode) {
	const Bytes content = texty_bytes(300000, 5);
	std::mt19937 rng(6);
	for (Compression::Mode mode : ALL_MODES) {
		SCOPED_TRACE(int(mode));
		write_compressed("random.bin", content, mode, 4096);
		FileAccessCompressed fac;
		ASSERT_EQ(open_compressed(fac, "random.bin"), OK);
		Bytes out(20000);
		for (int i = 0; i < 200; i++) {
			uint64_t pos = rng() % content.size();
			if (i % 5 == 0) {
				pos = (rng() % 73) * 4096; // Block boundaries.
			}
			const int64_t len = int64_t(rng() % 20000);
			fac.seek(pos);
			ASSERT_EQ(fac.get_position(), pos);
			const int64_t expected = std::min<int64_t>(len, int64_t(content.size() - pos));
			ASSERT_EQ(fac.get_buffer(out.data(), len), expected) << pos << " " << len;
			ASSERT_TRUE(std::equal(out.begin(), out.begin() + expected, content.begin() + pos)) << pos << " " << len;
			ASSERT_EQ(fac.get_position(), pos + uint64_t(expected));
			if (pos + expected < content.size()) {
				ASSERT_EQ(fac.get_8(), content[pos + expected]);
			}
		}
	}
}

TEST_F(FileAccessCompressedTest, FastlzLastBlockOfFiveBytes) {
	const Bytes content = texty_bytes(4096 * 2 + 5, 7);
	write_compressed("fastlz.bin", content, Compression::MODE_FASTLZ);
	FileAccessCompressed fac;
	ASSERT_EQ(open_compressed(fac, "fastlz.bin"), OK);
	EXPECT_TRUE(read_all(fac) == content);
	fac.seek(8192);
	EXPECT_EQ(fac.get_8(), content[8192]);

	// Block sizes below FastLZ's 16 bytes work too.
	write_compressed("tiny.bin", content, Compression::MODE_FASTLZ, 7);
	FileAccessCompressed tiny;
	ASSERT_EQ(open_compressed(tiny, "tiny.bin"), OK);
	EXPECT_TRUE(read_all(tiny) == content);
}

// Writing

TEST_F(FileAccessCompressedTest, SeekingBackOverwritesWithoutGrowing) {
	FileAccessCompressed fac;
	fac.configure("QCPF", Compression::MODE_DEFLATE, 4);
	ASSERT_EQ(fac.reopen(path("over.bin"), FileAccess::WRITE_READ), OK);
	fac.store_string("hello world");
	EXPECT_EQ(fac.get_len(), 11u);
	fac.seek(0);
	fac.store_8('J');
	fac.seek_end(-5);
	fac.store_string("W");
	EXPECT_EQ(fac.get_len(), 11u);
	EXPECT_EQ(fac.get_position(), 7u);
	EXPECT_FALSE(fac.eof_reached());
	{
		ErrorCapture errors;
		fac.seek(12);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_position > write_max\" is true.");
		EXPECT_EQ(fac.get_position(), 7u);
	}
	// Multi-byte values follow this file's own byte order.
	fac.seek_end();
	fac.set_endian_swap(true);
	fac.store_32(0x11223344);
	fac.close();

	FileAccessCompressed reader;
	ASSERT_EQ(open_compressed(reader, "over.bin"), OK);
	const Bytes all = read_all(reader);
	EXPECT_EQ(std::string(all.begin(), all.begin() + 11), "Jello World");
	EXPECT_EQ(hex(all.data() + 11, 4), "11223344");
	reader.seek(11);
	reader.set_endian_swap(true);
	EXPECT_EQ(reader.get_32(), 0x11223344u);
}

TEST_F(FileAccessCompressedTest, OpenModes) {
	FileAccessCompressed fac;
	fac.configure("QCPF", Compression::MODE_ZSTD, 4096);
	{
		ErrorCapture errors;
		EXPECT_EQ(fac.reopen(path("rw.bin"), FileAccess::READ_WRITE), ERR_UNAVAILABLE);
		EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"p_mode_flags == READ_WRITE\" is true. Returned: ERR_UNAVAILABLE" });
		EXPECT_FALSE(fac.is_open());
	}

	// A missing file's error is passed on unchanged.
	EXPECT_EQ(fac.reopen(path("missing.bin"), FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(fac.is_open());

	// A wrong magic.
	write_compressed("other.bin", { 1, 2, 3 }, Compression::MODE_ZSTD, 4096, "RSCC");
	const int fds = open_fd_count();
	EXPECT_EQ(open_compressed(fac, "other.bin", "QCPF"), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(fac.is_open());
	EXPECT_EQ(open_fd_count(), fds);

	// No block size configured: refused before the file is created.
	FileAccessCompressed unconfigured;
	ErrorCapture errors;
	EXPECT_EQ(unconfigured.reopen(path("none.bin"), FileAccess::WRITE), ERR_UNCONFIGURED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"block_size == 0\" is true. Returned: ERR_UNCONFIGURED");
	EXPECT_EQ(errors.last().message, "Can't write compressed file '" + host("none.bin") + "' without a block size.");
	EXPECT_TRUE(read_raw("none.bin").empty());
	EXPECT_FALSE(std::filesystem::exists(host("none.bin")));

	// Reopening closes the previous file first, writing it out.
	ASSERT_EQ(fac.reopen(path("first.bin"), FileAccess::WRITE), OK);
	fac.store_8(42);
	EXPECT_EQ(fac.get_path(), path("first.bin"));
	ASSERT_EQ(fac.reopen(path("first.bin"), FileAccess::READ), OK);
	EXPECT_EQ(fac.get_8(), 42);
	EXPECT_TRUE(fac.file_exists(path("first.bin")));
	EXPECT_FALSE(fac.file_exists(path("missing.bin")));
	fac.close();
	EXPECT_EQ(fac.get_path(), "");
	EXPECT_FALSE(fac.is_open());
}

TEST_F(FileAccessCompressedTest, MisuseReportsItsLines) {
	FileAccessCompressed closed;
	uint8_t buf[4];
	struct Case {
		const char *error;
		std::function<void()> op;
	};
	const Case closed_cases[] = {
		{ "Condition \"!f\" is true.", [&] { closed.seek(0); } },
		{ "Condition \"!f\" is true.", [&] { closed.seek_end(0); } },
		{ "Condition \"!f\" is true.", [&] { closed.flush(); } },
		{ "Condition \"!f\" is true.", [&] { closed.store_8(1); } },
		{ "Condition \"!f\" is true. Returned: 0", [&] { EXPECT_EQ(closed.get_position(), 0u); } },
		{ "Condition \"!f\" is true. Returned: 0", [&] { EXPECT_EQ(closed.get_len(), 0u); } },
		{ "Condition \"!f\" is true. Returned: 0", [&] { EXPECT_EQ(closed.get_8(), 0); } },
		{ "Condition \"!f\" is true. Returned: false", [&] { EXPECT_FALSE(closed.eof_reached()); } },
		{ "Condition \"!f\" is true. Returned: -1", [&] { EXPECT_EQ(closed.get_buffer(buf, 4), -1); } },
	};
	for (const Case &c : closed_cases) {
		ErrorCapture errors;
		c.op();
		ASSERT_EQ(errors.count(), 1u) << c.error;
		EXPECT_EQ(errors.last().error, c.error);
		EXPECT_EQ(errors.last().message, "File must be opened before use.");
	}

	FileAccessCompressed writer;
	writer.configure("QCPF", Compression::MODE_ZSTD, 4096);
	ASSERT_EQ(writer.reopen(path("w.bin"), FileAccess::WRITE), OK);
	{
		ErrorCapture errors;
		EXPECT_EQ(writer.get_8(), 0);
		EXPECT_EQ(writer.get_buffer(buf, 4), -1);
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"writing\" is true. Returned: 0", "Condition \"writing\" is true. Returned: -1" }));
		EXPECT_EQ(errors.last().message, "File has not been opened in read mode.");
	}
	writer.close();

	FileAccessCompressed reader;
	ASSERT_EQ(open_compressed(reader, "w.bin"), OK);
	{
		ErrorCapture errors;
		reader.store_8(1);
		reader.flush();
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!writing\" is true.", "Condition \"!writing\" is true." }));
		EXPECT_EQ(errors.last().message, "File has not been opened in write mode.");
	}
}

TEST_F(FileAccessCompressedTest, AFailedBlockCompressionIsReportedAndTheFileRefused) {
	FileAccess::set_file_close_fail_notify_callback(record_close_fail);
	last_close_fail = "";
	Compression::zlib_level = 42; // zlib refuses this level.
	{
		ErrorCapture errors;
		write_compressed("failed.bin", texty_bytes(5000, 8), Compression::MODE_DEFLATE);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "");
		EXPECT_EQ(errors.last().error, "Can't compress the content of compressed file '" + host("failed.bin") + "': the file is incomplete.");
	}
	EXPECT_EQ(last_close_fail, path("failed.bin"));

	Compression::zlib_level = -1;
	ErrorCapture errors;
	FileAccessCompressed fac;
	EXPECT_EQ(open_compressed(fac, "failed.bin"), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Can't open compressed file '" + host("failed.bin") + "' whose block 0 of 0 bytes can't hold 4096 bytes, it is corrupted.");
}

// Corrupt files

TEST_F(FileAccessCompressedTest, CorruptHeadersAreRefused) {
	const Bytes content = texty_bytes(10000, 9);
	write_compressed("valid.bin", content, Compression::MODE_ZSTD);
	const Bytes valid = read_raw("valid.bin");
	const std::string p = host("corrupt.bin");

	struct Case {
		const char *name;
		std::function<void(Bytes &)> corrupt;
		std::string error;
		std::string message;
	};
	const Case cases[] = {
		{ "block size 0", [](Bytes &b) { set32(b, 8, 0); },
		    "Method failed. Returning: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' with block size 0, it is corrupted." },
		{ "truncated header", [](Bytes &b) { b.resize(10); },
		    "Condition \"p_base->eof_reached()\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' with a truncated header, it is corrupted." },
		{ "unknown mode", [](Bytes &b) { set32(b, 4, 9); },
		    "Condition \"mode > uint32_t(Compression::MODE_GZIP)\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' with unknown compression mode 9, it is corrupted." },
		// 2^20 blocks claimed by a file of a few kilobytes.
		{ "huge total", [](Bytes &b) { set32(b, 12, 0xFFFFFFFF); },
		    "Condition \"table_end > file_len\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' whose block table runs past the end of the file, it is corrupted." },
		// 2^32 blocks: a 32-bit count would wrap to 0.
		{ "block count past 32 bits", [](Bytes &b) { set32(b, 8, 1); set32(b, 12, 0xFFFFFFFF); },
		    "Condition \"table_end > file_len\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' whose block table runs past the end of the file, it is corrupted." },
		{ "block past the end", [](Bytes &b) { set32(b, 20, 0xFFFFFF00); },
		    "Condition \"offset > file_len\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' whose blocks run past the end of the file, it is corrupted." },
		{ "blocks over 2 GiB", [](Bytes &b) { set32(b, 8, 0x80000000); set32(b, 12, 0x80000001); },
		    "Condition \"largest_block > MAX_CONTENT_SIZE\" is true. Returned: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' with blocks of 2147483648 bytes, it is corrupted." },
		// One block said to hold 2 GiB, in a few hundred compressed bytes.
		{ "impossible ratio", [](Bytes &b) { set32(b, 8, 0x7FFFFFFF); set32(b, 12, 0x7FFFFFFE); },
		    "Condition \"length > uint64_t(bound)\" is true. Returned: ERR_FILE_CORRUPT",
		    "" },
		{ "bad first block", [](Bytes &b) { b[30] ^= 0xFF; b[31] ^= 0xFF; b[40] ^= 0x55; },
		    "Method failed. Returning: ERR_FILE_CORRUPT",
		    "Can't open compressed file '" + p + "' whose first block is corrupted." },
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes bytes = valid;
		c.corrupt(bytes);
		write_raw("corrupt.bin", bytes);

		const int fds = open_fd_count();
		ErrorCapture errors;
		FileAccessCompressed fac;
		EXPECT_EQ(open_compressed(fac, "corrupt.bin"), ERR_FILE_CORRUPT);
		EXPECT_FALSE(fac.is_open());
		EXPECT_EQ(open_fd_count(), fds); // The base file was closed.
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.error);
		if (!c.message.empty()) {
			EXPECT_EQ(errors.last().message, c.message);
		}
		EXPECT_EQ(errors.last().file, "core/io/file_access_compressed.cpp");
	}
}

TEST_F(FileAccessCompressedTest, ACorruptLaterBlockStopsTheReadWithALine) {
	const Bytes content = texty_bytes(10000, 10);
	for (Compression::Mode mode : ALL_MODES) {
		SCOPED_TRACE(int(mode));
		write_compressed("valid.bin", content, mode);
		Bytes bytes = read_raw("valid.bin");
		// Garble block 1 (the size table keeps its length).
		const size_t block1 = 28 + get32(bytes, 16);
		for (size_t i = 0; i < get32(bytes, 20); i++) {
			bytes[block1 + i] = uint8_t(i * 37);
		}
		write_raw("bad.bin", bytes);

		FileAccessCompressed fac;
		ASSERT_EQ(open_compressed(fac, "bad.bin"), OK);
		Bytes out(10000);
		{
			ErrorCapture errors;
			EXPECT_EQ(fac.get_buffer(out.data(), 10000), -1);
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "Condition \"ret == -1\" is true. Returned: -1");
			EXPECT_EQ(errors.last().message, "Compressed file is corrupt.");
		}
		EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4096, content.begin()));
		// Nothing wrong is read from the broken block.
		EXPECT_EQ(fac.get_8(), 0);
		EXPECT_TRUE(fac.eof_reached());

		fac.seek(4094);
		{
			ErrorCapture errors;
			EXPECT_EQ(fac.get_8(), content[4094]);
			ASSERT_EQ(errors.count(), 0u);
			// The last byte of block 0 is lost with the failed load.
			EXPECT_EQ(fac.get_8(), 0);
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "Condition \"total == -1\" is true. Returned: 0");
		}
		{
			ErrorCapture errors;
			fac.seek(5000);
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "Condition \"ret == -1\" is true.");
			EXPECT_EQ(errors.last().message, "Compressed file is corrupt.");
		}
		// The blocks around it still read.
		fac.seek(9000);
		EXPECT_EQ(fac.get_8(), content[9000]);
		fac.seek(10);
		EXPECT_EQ(fac.get_8(), content[10]);
	}
}

// Handing the base file over

TEST_F(FileAccessCompressedTest, OpenAfterMagicOwnsTheBaseOnlyOnSuccess) {
	const Bytes content = texty_bytes(3000, 11);
	write_compressed("handed.bin", content, Compression::MODE_ZSTD, 4096, "RSCC");

	FileAccess *base = FileAccess::open(path("handed.bin"), FileAccess::READ);
	ASSERT_NE(base, nullptr);
	uint8_t magic[4];
	ASSERT_EQ(base->get_buffer(magic, 4), 4);
	{
		FileAccessCompressed fac;
		ASSERT_EQ(fac.open_after_magic(base), OK);
		EXPECT_EQ(fac.get_path(), path("handed.bin"));
		EXPECT_TRUE(read_all(fac) == content);
		// Closing frees the base (the sanitizer would report a leak).
	}

	Bytes bad = read_raw("handed.bin");
	set32(bad, 8, 0);
	write_raw("bad.bin", bad);
	base = FileAccess::open(path("bad.bin"), FileAccess::READ);
	ASSERT_NE(base, nullptr);
	base->get_32();
	{
		ErrorCapture errors;
		FileAccessCompressed fac;
		EXPECT_EQ(fac.open_after_magic(base), ERR_FILE_CORRUPT);
		EXPECT_FALSE(fac.is_open());
	}
	// Still the caller's, open and usable.
	EXPECT_TRUE(base->is_open());
	base->seek(0);
	EXPECT_EQ(base->get_8(), 'R');
	memdelete(base);
}

TEST_F(FileAccessCompressedTest, ReadsFromAMemoryBase) {
	const Bytes content = texty_bytes(20000, 12);
	write_compressed("mem.bin", content, Compression::MODE_GZIP, 1000);
	const Bytes raw = read_raw("mem.bin");

	FileAccessMemory *base = memnew(FileAccessMemory);
	ASSERT_EQ(base->open_custom(raw.data(), raw.size()), OK);
	base->seek(4);
	FileAccessCompressed fac;
	ASSERT_EQ(fac.open_after_magic(base), OK);
	EXPECT_TRUE(read_all(fac) == content);
	fac.seek(12345);
	EXPECT_EQ(fac.get_8(), content[12345]);
}
