#include "core/io/pck_packer.h"

#include "core/io/file_access_pack.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

uint64_t get_le(const std::string &p_bytes, size_t p_at, int p_size) {
	uint64_t v = 0;
	for (int i = 0; i < p_size; i++) {
		v |= uint64_t(uint8_t(p_bytes[p_at + i])) << (8 * i);
	}
	return v;
}

std::string le32(uint32_t p_value) {
	std::string out;
	for (int i = 0; i < 4; i++) {
		out += char((p_value >> (8 * i)) & 0xFF);
	}
	return out;
}

std::string binary(size_t p_size) {
	std::string out(p_size, '\0');
	uint32_t x = 7;
	for (size_t i = 0; i < p_size; i++) {
		x = x * 1664525u + 1013904223u;
		out[i] = char(x >> 24);
	}
	return out;
}

// One directory entry as the pack stores it.
struct DirEntry {
	std::string path;
	uint64_t offset = 0;
	uint64_t size = 0;
};

// The directory of a pack written by PCKPacker, read straight from its bytes.
std::vector<DirEntry> directory(const std::string &p_pack, size_t *r_end = nullptr) {
	std::vector<DirEntry> out;
	size_t at = 84;
	const uint32_t count = (uint32_t)get_le(p_pack, at, 4);
	at += 4;
	for (uint32_t i = 0; i < count; i++) {
		DirEntry e;
		const size_t len = get_le(p_pack, at, 4);
		e.path = p_pack.substr(at + 4, len);
		at += 4 + len;
		e.offset = get_le(p_pack, at, 8);
		e.size = get_le(p_pack, at + 8, 8);
		EXPECT_EQ(p_pack.substr(at + 16, 16), std::string(16, '\0'));
		at += 32;
		out.push_back(e);
	}
	if (r_end) {
		*r_end = at;
	}
	return out;
}

class PackerTest : public ::testing::Test {
protected:
	// The project settings store needs the name table before it is made.
	static void SetUpTestSuite() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
	}

	TestOS os;
	ProjectSettings ps;
	PackedData *pd = nullptr;
	Ref<PCKPacker> packer;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_packer");
		ASSERT_FALSE(dir.empty());
		ASSERT_EQ(mkdir((dir + "/res").c_str(), 0755), 0);
		ps.set_resource_path(U(dir + "/res"));
		os.user_data_dir = U(dir);
		pd = memnew(PackedData);
		packer.instance();
	}

	void TearDown() override {
		packer.unref();
		if (pd) {
			memdelete(pd);
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) { return dir + "/" + p_name; }

	std::string write_file(const std::string &p_name, const std::string &p_bytes) {
		std::string path = host(p_name);
		FILE *f = fopen(path.c_str(), "wb");
		EXPECT_NE(f, nullptr) << path;
		if (f) {
			EXPECT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
			fclose(f);
		}
		return path;
	}

	static std::string read_host(const std::string &p_path) {
		FILE *f = fopen(p_path.c_str(), "rb");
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

	static std::string read_all(const String &p_path) {
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			return "<none>";
		}
		std::string out(f->get_len(), '\0');
		EXPECT_EQ(f->get_buffer((uint8_t *)&out[0], (int64_t)out.size()), (int64_t)out.size());
		return out;
	}
};

const std::string HEADER = "QNPC"s + le32(1) + le32(3) + le32(5) + le32(2) + std::string(64, '\0');

TEST_F(PackerTest, OneFileLayoutByteByByte) {
	std::string src = write_file("a.txt", "hello");
	std::string pck = host("one.pck");

	ErrorCapture errors;
	ASSERT_EQ(packer->pck_start(U(pck)), OK);
	ASSERT_EQ(packer->add_file("res://a.txt", U(src)), OK);
	ASSERT_EQ(packer->flush(), OK);
	EXPECT_EQ(errors.count(), 0u);

	const std::string expected = HEADER + le32(1) + le32(11) + "res://a.txt" + "\x87\0\0\0\0\0\0\0"s + "\x05\0\0\0\0\0\0\0"s + std::string(16, '\0') + "hello";
	const std::string got = read_host(pck);
	EXPECT_EQ(got.size(), 140u);
	EXPECT_EQ(got, expected);

	// Flush ends the pack; another flush has nothing to write into.
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
}

TEST_F(PackerTest, EmptyPacksAreAcceptedByTheReader) {
	const std::pair<int, size_t> cases[] = { { 0, 88 }, { 16, 96 }, { 4096, 4096 } };
	for (const auto &c : cases) {
		std::string pck = host("empty" + std::to_string(c.first) + ".pck");
		ASSERT_EQ(packer->pck_start(U(pck), c.first), OK);
		ASSERT_EQ(packer->flush(), OK);
		const std::string got = read_host(pck);
		EXPECT_EQ(got, HEADER + le32(0) + std::string(c.second - 88, '\0')) << c.first;

		ErrorCapture errors;
		EXPECT_EQ(pd->add_pack(U(pck), false, 0), OK);
		EXPECT_EQ(errors.count(), 0u);
	}
	DirAccessPack da;
	EXPECT_EQ(da.list_dir_begin(), OK);
	EXPECT_EQ(u8(da.get_next()), "");
}

// Round trip at each alignment: paths and bytes come back through the
// catalogue, and every file's data starts (and ends) aligned.
TEST_F(PackerTest, RoundTripThroughTheCatalogue) {
	const std::vector<std::pair<std::string, std::string>> files = {
		{ "res://a.txt", "hello" },
		{ "res://dir/sub/b.bin", binary(200000) }, // More than one copy buffer.
		{ "res://empty", "" },
		{ "res://dir/c.txt", "see" },
		{ "plain.txt", "no prefix" },
		{ "res://ünï/cödé.txt", "utf-8" },
	};
	std::vector<std::string> sources;
	for (size_t i = 0; i < files.size(); i++) {
		sources.push_back(write_file("src" + std::to_string(i), files[i].second));
	}

	for (int alignment : { 0, 16, 4096 }) {
		SCOPED_TRACE(alignment);
		std::string pck = host("rt" + std::to_string(alignment) + ".pck");
		ASSERT_EQ(packer->pck_start(U(pck), alignment), OK);
		for (size_t i = 0; i < files.size(); i++) {
			ASSERT_EQ(packer->add_file(U(files[i].first), U(sources[i])), OK);
		}
		ASSERT_EQ(packer->flush(), OK);

		const std::string got = read_host(pck);
		size_t dir_end = 0;
		std::vector<DirEntry> entries = directory(got, &dir_end);
		ASSERT_EQ(entries.size(), files.size());
		uint64_t expected_offset = alignment ? (dir_end + alignment - 1) / alignment * alignment : dir_end;
		for (size_t i = 0; i < files.size(); i++) {
			EXPECT_EQ(entries[i].path, files[i].first);
			EXPECT_EQ(entries[i].size, files[i].second.size());
			EXPECT_EQ(entries[i].offset, expected_offset);
			EXPECT_TRUE(got.substr(entries[i].offset, entries[i].size) == files[i].second) << files[i].first;
			expected_offset += files[i].second.size();
			if (alignment) {
				expected_offset = (expected_offset + alignment - 1) / alignment * alignment;
			}
		}
		EXPECT_EQ(got.size(), expected_offset);
		if (alignment == 4096) {
			EXPECT_EQ(entries[0].offset, 4096u);
		}

		ASSERT_EQ(pd->add_pack(U(pck), true, 0), OK);
		for (const auto &f : files) {
			const std::string path = f.first.rfind("res://", 0) == 0 ? f.first : "res://" + f.first;
			EXPECT_TRUE(read_all(U(path)) == f.second) << path;
		}
		EXPECT_TRUE(pd->has_dir(U("res://ünï")));
	}
}

TEST_F(PackerTest, CallsOutOfOrderAndBadArguments) {
	std::string src = write_file("a.txt", "a");

	ErrorCapture errors;
	EXPECT_EQ(packer->add_file("res://a.txt", U(src)), ERR_INVALID_PARAMETER);
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 2u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Condition \"!file\" is true. Returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(r.message, "File must be opened before use.");
	}

	errors.clear();
	const std::string nowhere = host("missing/dir/x.pck");
	EXPECT_EQ(packer->pck_start(U(nowhere)), ERR_CANT_CREATE);
	EXPECT_EQ(packer->pck_start(U(host("x.pck")), -1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!file\" is true. Returned: ERR_CANT_CREATE");
	EXPECT_EQ(errors.records[0].message, "Can't open file to write: " + nowhere + ".");
	EXPECT_EQ(errors.records[1].error, "Condition \"p_alignment < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_FALSE(std::filesystem::exists(host("x.pck")));

	// A missing source is refused silently and records nothing; so is a path
	// the reader would refuse, with a message.
	std::string pck = host("p.pck");
	ASSERT_EQ(packer->pck_start(U(pck)), OK);
	errors.clear();
	EXPECT_EQ(packer->add_file("res://gone", U(host("gone.txt"))), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(errors.count(), 0u);
	for (const char *bad : { "res://../up.txt", "user://x.txt", "/etc/passwd", "a/../../b" }) {
		errors.clear();
		EXPECT_EQ(packer->add_file(bad, U(src)), ERR_INVALID_PARAMETER) << bad;
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Pack path is outside res://: '"s + bad + "'.");
	}
	ASSERT_EQ(packer->flush(), OK);
	EXPECT_EQ(read_host(pck), HEADER + le32(0));
}

TEST_F(PackerTest, ASecondStartAbandonsTheFirstPack) {
	std::string src = write_file("a.txt", "abc");
	std::string first = host("first.pck");
	std::string second = host("second.pck");

	ASSERT_EQ(packer->pck_start(U(first), 16), OK);
	ASSERT_EQ(packer->add_file("res://a.txt", U(src)), OK);
	ASSERT_EQ(packer->pck_start(U(second)), OK);
	EXPECT_EQ(read_host(first), HEADER.substr(0, 84));

	// The entries went with the first pack, and so did its alignment.
	ASSERT_EQ(packer->add_file("res://b.txt", U(src)), OK);
	ASSERT_EQ(packer->flush(), OK);
	std::vector<DirEntry> entries = directory(read_host(second));
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].path, "res://b.txt");
	EXPECT_EQ(read_host(second).size(), 88u + 4 + 11 + 32 + 3);

	// Dropping a packer with a pack started closes what it wrote.
	ASSERT_EQ(packer->pck_start(U(first)), OK);
	packer.unref();
	EXPECT_EQ(read_host(first), HEADER.substr(0, 84));
}

TEST_F(PackerTest, VerboseFlushNamesEveryFile) {
	std::vector<std::string> sources;
	for (int i = 1; i <= 3; i++) {
		sources.push_back(write_file("s" + std::to_string(i), std::string(i, 'x')));
	}
	ASSERT_EQ(packer->pck_start(U(host("v.pck"))), OK);
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(packer->add_file(U("res://f" + std::to_string(i + 1)), U(sources[i])), OK);
	}

	os.logger->out.clear();
	PrintCapture prints;
	ASSERT_EQ(packer->flush(true), OK);
	std::vector<std::string> expected = {
		"[1/3 - 33%] PCKPacker flush: " + sources[0] + " -> res://f1",
		"[2/3 - 66%] PCKPacker flush: " + sources[1] + " -> res://f2",
		"[3/3 - 100%] PCKPacker flush: " + sources[2] + " -> res://f3",
	};
	EXPECT_EQ(prints.lines, expected);
	EXPECT_EQ(os.logger->out, expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n\n");

	// Quiet by default.
	os.logger->out.clear();
	prints.lines.clear();
	ASSERT_EQ(packer->pck_start(U(host("q.pck"))), OK);
	ASSERT_EQ(packer->add_file("res://f1", U(sources[0])), OK);
	ASSERT_EQ(packer->flush(), OK);
	EXPECT_TRUE(prints.lines.empty());
	EXPECT_EQ(os.logger->out, "");
}

// Sources are read at flush: one that is gone or shorter gets zeros for
// the bytes it no longer has, so the pack stays as its directory says, and
// flush reports the failure.
TEST_F(PackerTest, SourcesThatChangeBeforeFlush) {
	std::string shrinks = write_file("shrinks", "0123456789");
	std::string vanishes = write_file("vanishes", "abcde");
	std::string grows = write_file("grows", "xy");
	ASSERT_EQ(packer->pck_start(U(host("c.pck")), 8), OK);
	ASSERT_EQ(packer->add_file("res://shrinks", U(shrinks)), OK);
	ASSERT_EQ(packer->add_file("res://vanishes", U(vanishes)), OK);
	ASSERT_EQ(packer->add_file("res://grows", U(grows)), OK);

	write_file("shrinks", "0123");
	std::filesystem::remove(vanishes);
	write_file("grows", "xyz-more");

	ErrorCapture errors;
	EXPECT_EQ(packer->flush(), ERR_FILE_CANT_READ);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "'" + shrinks + "' ended 6 bytes before the size it had when added; 'res://shrinks' is padded with zeros.");
	EXPECT_EQ(errors.records[1].error, "Cannot open '" + vanishes + "' to copy it into the pack; 'res://vanishes' holds zeros instead.");

	ASSERT_EQ(pd->add_pack(U(host("c.pck")), false, 0), OK);
	EXPECT_EQ(read_all("res://shrinks"), "0123"s + std::string(6, '\0'));
	EXPECT_EQ(read_all("res://vanishes"), std::string(5, '\0'));
	EXPECT_EQ(read_all("res://grows"), "xy");
}

TEST_F(PackerTest, AFailedWriteIsReported) {
	std::string src = write_file("big", binary(300000));
	std::string pck = host("full.pck");
	ASSERT_EQ(packer->pck_start(U(pck)), OK);
	ASSERT_EQ(packer->add_file("res://big", U(src)), OK);

	// A file size limit makes the disk "full" after 64 KiB.
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit limit = old_limit;
	limit.rlim_cur = 65536;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

	ErrorCapture errors;
	const Error err = packer->flush();

	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);

	EXPECT_EQ(err, ERR_FILE_CANT_WRITE);
	ASSERT_GE(errors.count(), 1u);
	bool reported = false;
	for (const ErrorRecord &r : errors.records) {
		reported = reported || (r.error == "Condition \"write_failed\" is true. Returned: ERR_FILE_CANT_WRITE" && r.message == "Cannot write the pack; it is incomplete.");
	}
	EXPECT_TRUE(reported);
	// The copy stopped at the failure, and the pack is closed all the same.
	EXPECT_LE(read_host(pck).size(), 65536u);
	EXPECT_EQ(packer->flush(), ERR_INVALID_PARAMETER);
}

} // namespace
