#include "core/io/file_access_encrypted.h"

#include "drivers/unix/file_access_unix.h"
#include "tests/core/io/line_reading_cases.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

static Vector<uint8_t> make_key(int p_size, uint8_t p_first = 0) {
	Vector<uint8_t> key;
	for (int i = 0; i < p_size; i++) {
		key.push_back(uint8_t(p_first + i));
	}
	return key;
}

static Vector<uint8_t> ascii_key(const char *p_text) {
	Vector<uint8_t> key;
	for (const char *c = p_text; *c; c++) {
		key.push_back(uint8_t(*c));
	}
	return key;
}

static std::string hex_of(const std::string &p_bytes) {
	return hex((const unsigned char *)p_bytes.data(), (int)p_bytes.size());
}

class FileAccessEncryptedTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_encrypted");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }
	String path(const std::string &p_name) const { return String::utf8(host(p_name).c_str()); }

	void write_raw(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		fclose(f);
	}

	std::string read_raw(const std::string &p_name) {
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return "<missing>";
		}
		std::string out;
		char buf[4096];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
			out.append(buf, n);
		}
		fclose(f);
		return out;
	}

	// Writes the content encrypted with the key, or with the password when
	// one is given.
	void write_encrypted(const std::string &p_name, const std::string &p_content, const Vector<uint8_t> &p_key, const char *p_password = nullptr) {
		FileAccess *base = FileAccess::open(path(p_name), FileAccess::WRITE);
		ASSERT_NE(base, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Error err = p_password ? fae->open_and_parse_password(base, String::utf8(p_password), FileAccessEncrypted::MODE_WRITE_AES256)
		                       : fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_WRITE_AES256);
		ASSERT_EQ(err, OK);
		fae->store_buffer((const uint8_t *)p_content.data(), (int64_t)p_content.size());
		fae->close();
		EXPECT_FALSE(fae->is_open());
		memdelete(fae);
	}

	// Opens for reading; on failure the base stays with the caller, who gets
	// it back through r_base (else r_base is null).
	FileAccessEncrypted *open_read(const std::string &p_name, const Vector<uint8_t> &p_key, Error &r_err, FileAccess **r_base = nullptr, const char *p_password = nullptr) {
		FileAccess *base = FileAccess::open(path(p_name), FileAccess::READ);
		EXPECT_NE(base, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		r_err = p_password ? fae->open_and_parse_password(base, String::utf8(p_password), FileAccessEncrypted::MODE_READ)
		                   : fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_READ);
		if (r_err != OK) {
			memdelete(fae);
			if (r_base) {
				*r_base = base;
			} else {
				memdelete(base);
			}
			return nullptr;
		}
		if (r_base) {
			*r_base = nullptr;
		}
		return fae;
	}

	std::string read_all(FileAccessEncrypted *p_fae) {
		std::string out(p_fae->get_len(), '\0');
		int64_t got = p_fae->get_buffer((uint8_t *)&out[0], (int64_t)out.size());
		EXPECT_EQ(got, (int64_t)out.size());
		return out;
	}

	// A refused read-mode open: the error, one error line with the exact
	// condition and message, and the base file still open and the caller's.
	void expect_refused(const std::string &p_name, Error p_error, const std::string &p_condition, const std::string &p_message = "") {
		ErrorCapture errors;
		Error err;
		FileAccess *base = nullptr;
		EXPECT_EQ(open_read(p_name, make_key(32), err, &base), nullptr);
		EXPECT_EQ(err, p_error);
		ASSERT_NE(base, nullptr);
		EXPECT_TRUE(base->is_open());
		memdelete(base);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, p_condition);
		EXPECT_EQ(errors.last().message, p_message);
	}
};

TEST_F(FileAccessEncryptedTest, HeaderLayoutByteForByte) {
	write_encrypted("hello.bin", "hello", make_key(32));
	const std::string bytes = read_raw("hello.bin");
	ASSERT_EQ(bytes.size(), 48u);
	EXPECT_EQ(bytes.substr(0, 4), "QNEC");
	EXPECT_EQ(hex_of(bytes.substr(4, 4)), "01000000");
	EXPECT_EQ(hex_of(bytes.substr(8, 16)), "5d41402abc4b2a76b9719d911017c592"); // MD5 of "hello"
	EXPECT_EQ(hex_of(bytes.substr(24, 8)), "0500000000000000");
	// AES-256-ECB of "hello" and eleven zero bytes under the key 00 01 ... 1f.
	EXPECT_EQ(hex_of(bytes.substr(32, 16)), "e35b12624f595b39ea8ed65e125b0564");

	// Equal plain blocks give equal cipher blocks: the format is ECB.
	write_encrypted("twice.bin", std::string("hello\0\0\0\0\0\0\0\0\0\0\0", 16) + std::string("hello\0\0\0\0\0\0\0\0\0\0\0", 16), make_key(32));
	const std::string twice = read_raw("twice.bin");
	ASSERT_EQ(twice.size(), 64u);
	EXPECT_EQ(hex_of(twice.substr(32, 16)), "e35b12624f595b39ea8ed65e125b0564");
	EXPECT_EQ(twice.substr(48, 16), twice.substr(32, 16));
}

TEST_F(FileAccessEncryptedTest, FileSizes) {
	const struct {
		size_t content;
		size_t file;
	} cases[] = { { 0, 32 }, { 1, 48 }, { 5, 48 }, { 16, 48 }, { 17, 64 }, { 32, 64 }, { 1000, 1040 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.content);
		write_encrypted("sized.bin", std::string(c.content, 'a'), make_key(32));
		const std::string bytes = read_raw("sized.bin");
		EXPECT_EQ(bytes.size(), c.file);
		uint64_t length = 0;
		memcpy(&length, bytes.data() + 24, 8);
		EXPECT_EQ(length, c.content);
	}
	write_encrypted("empty.bin", "", make_key(32));
	EXPECT_EQ(hex_of(read_raw("empty.bin").substr(8, 16)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(FileAccessEncryptedTest, RoundTripWithKeyAndPassword) {
	std::string big;
	for (int i = 0; i < 70000; i++) {
		big += char((i * 131 + 7) & 0xFF);
	}
	const std::string contents[] = { "", "x", std::string(15, 'q'), std::string(16, '\0'), "0123456789abcdefg", big };
	for (const std::string &content : contents) {
		SCOPED_TRACE(content.size());
		Error err;

		write_encrypted("k.bin", content, make_key(32, 9));
		FileAccessEncrypted *fae = open_read("k.bin", make_key(32, 9), err);
		ASSERT_NE(fae, nullptr);
		EXPECT_EQ(fae->get_len(), content.size());
		EXPECT_EQ(fae->get_path(), path("k.bin"));
		EXPECT_EQ(read_all(fae), content);
		memdelete(fae);

		write_encrypted("p.bin", content, Vector<uint8_t>(), "correct horse");
		fae = open_read("p.bin", Vector<uint8_t>(), err, nullptr, "correct horse");
		ASSERT_NE(fae, nullptr);
		EXPECT_EQ(read_all(fae), content);
		memdelete(fae);
	}

	// The password key is the MD5 text of the password, as ASCII bytes; the
	// empty password works too.
	write_encrypted("secret.bin", "data", Vector<uint8_t>(), "secret");
	Error err;
	FileAccessEncrypted *fae = open_read("secret.bin", ascii_key("5ebe2294ecd0e0f08eab7690d2a6ee69"), err);
	ASSERT_NE(fae, nullptr);
	EXPECT_EQ(read_all(fae), "data");
	memdelete(fae);

	write_encrypted("nopass.bin", "data", Vector<uint8_t>(), "");
	fae = open_read("nopass.bin", ascii_key("d41d8cd98f00b204e9800998ecf8427e"), err);
	ASSERT_NE(fae, nullptr);
	memdelete(fae);
}

TEST_F(FileAccessEncryptedTest, WrongKeyRefused) {
	write_encrypted("k.bin", "top secret", make_key(32, 1));
	expect_refused("k.bin", ERR_FILE_CORRUPT, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT",
	    "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.");

	write_encrypted("p.bin", "top secret", Vector<uint8_t>(), "right");
	ErrorCapture errors;
	Error err;
	EXPECT_EQ(open_read("p.bin", Vector<uint8_t>(), err, nullptr, "wrong"), nullptr);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(FileAccessEncryptedTest, CorruptFilesRefused) {
	write_encrypted("good.bin", "hello", make_key(32));
	const std::string good = read_raw("good.bin");

	write_raw("magic.bin", "QNED" + good.substr(4));
	expect_refused("magic.bin", ERR_FILE_UNRECOGNIZED, "Condition \"magic != 0x43454E51\" is true. Returned: ERR_FILE_UNRECOGNIZED");
	write_raw("tiny.bin", "QN");
	expect_refused("tiny.bin", ERR_FILE_UNRECOGNIZED, "Condition \"magic != 0x43454E51\" is true. Returned: ERR_FILE_UNRECOGNIZED");

	std::string mode0 = good;
	mode0[4] = 0;
	write_raw("mode0.bin", mode0);
	expect_refused("mode0.bin", ERR_FILE_CORRUPT, "Condition \"mode == 0\" is true. Returned: ERR_FILE_CORRUPT");

	std::string mode2 = good;
	mode2[4] = 2;
	write_raw("mode2.bin", mode2);
	expect_refused("mode2.bin", ERR_FILE_CORRUPT, "Index mode = 2 is out of bounds (MODE_MAX = 2).");

	std::string mode_high = good;
	mode_high[7] = char(0x80);
	write_raw("mode_high.bin", mode_high);
	expect_refused("mode_high.bin", ERR_FILE_CORRUPT, "Index mode = 2147483649 is out of bounds (MODE_MAX = 2).");

	write_raw("header.bin", good.substr(0, 20));
	expect_refused("header.bin", ERR_FILE_CORRUPT, "Condition \"header_read != ENCRYPTED_HEADER_SIZE\" is true. Returned: ERR_FILE_CORRUPT", "The encrypted file's header is truncated.");

	// Length fields beyond the file: one byte too many, and one so large
	// that the end offset would wrap around 64 bits.
	const std::string length_line = "Condition \"p_base->get_len() < base + length\" is true. Returned: ERR_FILE_CORRUPT";
	std::string longer = good;
	longer[24] = 17;
	write_raw("longer.bin", longer);
	expect_refused("longer.bin", ERR_FILE_CORRUPT, length_line);
	std::string wrap = good;
	const uint64_t wrapping = ~uint64_t(0) - 15;
	memcpy(&wrap[24], &wrapping, 8);
	write_raw("wrap.bin", wrap);
	expect_refused("wrap.bin", ERR_FILE_CORRUPT, length_line);

	// The blocks end inside the last block: the length fits the file, the
	// padded size does not.
	std::string short_data = good.substr(0, 40);
	short_data[24] = 5;
	write_raw("short.bin", short_data);
	expect_refused("short.bin", ERR_FILE_CORRUPT, "Condition \"blen != ds\" is true. Returned: ERR_FILE_CORRUPT");

	std::string flipped = good;
	flipped[40] ^= 1;
	write_raw("flipped.bin", flipped);
	expect_refused("flipped.bin", ERR_FILE_CORRUPT, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT",
	    "The MD5 sum of the decrypted file does not match the expected value. It could be that the file is corrupt, or that the provided decryption key is invalid.");
}

TEST_F(FileAccessEncryptedTest, OversizedContentRefusedWithoutAllocating) {
	// A sparse 3 GiB file whose header claims 2 GiB of content: the length
	// fits the file, but the content cannot be held.
	write_encrypted("huge.bin", "hello", make_key(32));
	std::string bytes = read_raw("huge.bin");
	const uint64_t length = uint64_t(1) << 31;
	memcpy(&bytes[24], &length, 8);
	write_raw("huge.bin", bytes);
	ASSERT_EQ(truncate(host("huge.bin").c_str(), off_t(3) << 30), 0);
	expect_refused("huge.bin", ERR_OUT_OF_MEMORY, "Condition \"length > (uint64_t)MAX_CONTENT_LENGTH\" is true. Returned: ERR_OUT_OF_MEMORY",
	    "Encrypted files of 2 GiB and more are not supported.");
}

TEST_F(FileAccessEncryptedTest, OpenArguments) {
	for (int size : { 0, 31, 33 }) {
		SCOPED_TRACE(size);
		FileAccessRef base = FileAccess::open(path("a.bin"), FileAccess::WRITE);
		FileAccessEncrypted fae;
		ErrorCapture errors;
		EXPECT_EQ(fae.open_and_parse(base, make_key(size), FileAccessEncrypted::MODE_WRITE_AES256), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_key.size() != 32\" is true. Returned: ERR_INVALID_PARAMETER");
		EXPECT_FALSE(fae.is_open());
	}

	FileAccess *base = FileAccess::open(path("a.bin"), FileAccess::WRITE);
	FileAccessEncrypted fae;
	ASSERT_EQ(fae.open_and_parse(base, make_key(32), FileAccessEncrypted::MODE_WRITE_AES256), OK);
	FileAccessRef other = FileAccess::open(path("b.bin"), FileAccess::WRITE);
	ErrorCapture errors;
	EXPECT_EQ(fae.open_and_parse(other, make_key(32), FileAccessEncrypted::MODE_WRITE_AES256), ERR_ALREADY_IN_USE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"file != nullptr\" is true. Returned: ERR_ALREADY_IN_USE");
	EXPECT_EQ(errors.last().message, "Can't open file while another file from path '" + host("a.bin") + "' is open.");
	EXPECT_TRUE(fae.is_open());
	// The object still holds the first file and writes it when destroyed.
}

TEST_F(FileAccessEncryptedTest, DestructorWritesTheFile) {
	{
		FileAccess *base = FileAccess::open(path("d.bin"), FileAccess::WRITE);
		FileAccessEncrypted fae;
		ASSERT_EQ(fae.open_and_parse(base, make_key(32), FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae.store_string("kept");
		// Nothing reaches the base file before close.
		fae.flush();
		EXPECT_EQ(read_raw("d.bin"), "");
	}
	Error err;
	FileAccessEncrypted *fae = open_read("d.bin", make_key(32), err);
	ASSERT_NE(fae, nullptr);
	EXPECT_EQ(read_all(fae), "kept");
	memdelete(fae);
}

TEST_F(FileAccessEncryptedTest, ReadingPositionsAndEnd) {
	write_encrypted("ten.bin", "0123456789", make_key(32));
	Error err;
	FileAccessEncrypted *fae = open_read("ten.bin", make_key(32), err);
	ASSERT_NE(fae, nullptr);

	EXPECT_EQ(fae->get_8(), '0');
	EXPECT_EQ(fae->get_position(), 1u);
	fae->seek(100);
	EXPECT_EQ(fae->get_position(), 10u);
	EXPECT_FALSE(fae->eof_reached());
	EXPECT_EQ(fae->get_8(), 0);
	EXPECT_TRUE(fae->eof_reached());
	EXPECT_EQ(fae->get_error(), ERR_FILE_EOF);

	fae->seek(7);
	EXPECT_FALSE(fae->eof_reached());
	EXPECT_EQ(fae->get_error(), OK);
	uint8_t buf[8] = {};
	EXPECT_EQ(fae->get_buffer(buf, 8), 3);
	EXPECT_EQ(std::string((char *)buf, 3), "789");
	EXPECT_TRUE(fae->eof_reached());

	fae->seek_end(-4);
	EXPECT_EQ(fae->get_position(), 6u);
	fae->seek_end(-100);
	EXPECT_EQ(fae->get_position(), 0u);
	fae->seek_end(5);
	EXPECT_EQ(fae->get_position(), 10u);
	fae->seek(2);
	EXPECT_EQ(fae->get_32(), 0x35343332u);

	ErrorCapture errors;
	fae->store_8(1);
	fae->store_buffer(buf, 2);
	fae->flush();
	ASSERT_EQ(errors.count(), 3u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Condition \"!writing\" is true.");
		EXPECT_EQ(r.message, "File has not been opened in write mode.");
	}
	errors.clear();
	EXPECT_EQ(fae->get_buffer(nullptr, 3), -1);
	EXPECT_EQ(errors.last().error, "Condition \"!p_dst && p_length > 0\" is true. Returned: -1");
	EXPECT_EQ(fae->get_buffer(buf, -5), 0);
	EXPECT_EQ(fae->get_len(), 10u);

	fae->close();
	EXPECT_FALSE(fae->is_open());
	EXPECT_EQ(fae->get_path(), "");
	errors.clear();
	EXPECT_EQ(fae->get_8(), 0);
	EXPECT_EQ(errors.last().message, "File must be opened before use.");
	memdelete(fae);
}

// Lines are searched in the decrypted bytes in place: the same lines,
// positions and end flags as reading a byte at a time.
TEST_F(FileAccessEncryptedTest, LinesMatchByteReads) {
	for (const std::string &c : line_reading_cases()) {
		write_encrypted("lines.bin", c, make_key(32));
		Error err = OK;
		FileAccessEncrypted *f = open_read("lines.bin", make_key(32), err);
		ASSERT_EQ(err, OK);
		FileAccessEncrypted *reference = open_read("lines.bin", make_key(32), err);
		ASSERT_EQ(err, OK);
		expect_same_lines(f, reference, c);
		memdelete(f);
		memdelete(reference);
	}
}

TEST_F(FileAccessEncryptedTest, WritingOverwritesThenAppends) {
	FileAccess *base = FileAccess::open(path("w.bin"), FileAccess::WRITE);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse(base, make_key(32), FileAccessEncrypted::MODE_WRITE_AES256), OK);
	fae->store_buffer((const uint8_t *)"abcd", 4);
	fae->seek(2);
	fae->store_buffer((const uint8_t *)"VWXYZ", 5);
	EXPECT_EQ(fae->get_len(), 7u);
	fae->seek(0);
	fae->store_8('A');
	fae->seek_end();
	fae->store_8('!');

	ErrorCapture errors;
	EXPECT_EQ(fae->get_8(), 0);
	uint8_t buf[2];
	EXPECT_EQ(fae->get_buffer(buf, 2), -1);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"writing\" is true. Returned: 0");
	EXPECT_EQ(errors.records[0].message, "File has not been opened in read mode.");
	EXPECT_EQ(errors.records[1].error, "Condition \"writing\" is true. Returned: -1");
	errors.clear();
	fae->store_buffer(nullptr, 3);
	EXPECT_EQ(errors.last().error, "Condition \"!p_src && p_length > 0\" is true.");
	fae->close();
	memdelete(fae);

	Error err;
	fae = open_read("w.bin", make_key(32), err);
	ASSERT_NE(fae, nullptr);
	EXPECT_EQ(read_all(fae), "AbVWXYZ!");
	memdelete(fae);
}

TEST_F(FileAccessEncryptedTest, FileQueries) {
	write_raw("there.txt", "x");
	FileAccessEncrypted fae;
	EXPECT_TRUE(fae.file_exists(path("there.txt")));
	EXPECT_FALSE(fae.file_exists(path("missing.txt")));
	EXPECT_EQ(fae.get_path_absolute(), "");
}
