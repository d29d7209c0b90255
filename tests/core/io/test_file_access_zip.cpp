#include "core/io/file_access_zip.h"

#include "core/io/file_access_pack.h"
#include "core/io/pck_packer.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

struct ZEntry {
	std::string name;
	std::string data;
	bool stored = false;
	const char *password = nullptr;
};

// Adds the entries to an open minizip writer.
void add_entries(zipFile p_zip, const std::vector<ZEntry> &p_entries) {
	for (const ZEntry &e : p_entries) {
		zip_fileinfo zi;
		memset(&zi, 0, sizeof(zi));
		const uLong crc = crc32(0, (const Bytef *)e.data.data(), (uInt)e.data.size());
		int err = zipOpenNewFileInZip3(p_zip, e.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
		    e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
		    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, e.password, crc);
		ASSERT_EQ(err, ZIP_OK) << e.name;
		if (!e.data.empty()) {
			ASSERT_EQ(zipWriteInFileInZip(p_zip, e.data.data(), (unsigned)e.data.size()), ZIP_OK);
		}
		ASSERT_EQ(zipCloseFileInZip(p_zip), ZIP_OK);
	}
}

// Text that deflate shrinks, with no period short enough to hide an offset
// error.
std::string pattern(size_t p_size) {
	std::string out(p_size, '\0');
	uint32_t x = 12345;
	for (size_t i = 0; i < p_size; i++) {
		x = x * 1103515245u + 12345u;
		out[i] = char('a' + ((x >> 16) % 4) + (i / 1000) % 20);
	}
	return out;
}

uint32_t get_le(const std::string &p_bytes, size_t p_at, int p_size) {
	uint32_t v = 0;
	for (int i = 0; i < p_size; i++) {
		v |= uint32_t(uint8_t(p_bytes[p_at + i])) << (8 * i);
	}
	return v;
}

void set_le(std::string &r_bytes, size_t p_at, uint32_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes[p_at + i] = char((p_value >> (8 * i)) & 0xFF);
	}
}

// Position of the central directory header of entry p_index.
size_t central_entry(const std::string &p_zip, int p_index) {
	size_t at = 0;
	for (int i = 0; i <= p_index; i++) {
		at = p_zip.find("PK\x01\x02"s, i == 0 ? 0 : at + 4);
		if (at == std::string::npos) {
			ADD_FAILURE() << "no central entry " << p_index;
			return 0;
		}
	}
	return at;
}

size_t end_record(const std::string &p_zip) {
	return p_zip.rfind("PK\x05\x06"s);
}

// Fields of a central directory header.
constexpr size_t CD_FLAGS = 8;
constexpr size_t CD_COMPRESSED = 20;
constexpr size_t CD_SIZE = 24;
constexpr size_t CD_LOCAL_OFFSET = 42;
constexpr size_t CD_NAME = 46;
// Fields of a local header.
constexpr size_t LH_COMPRESSED = 18;
constexpr size_t LH_SIZE = 22;

// Both headers of an entry carry its sizes; minizip compares them.
void set_sizes(std::string &r_zip, int p_index, uint32_t p_compressed, uint32_t p_size) {
	const size_t cd = central_entry(r_zip, p_index);
	const size_t lh = get_le(r_zip, cd + CD_LOCAL_OFFSET, 4);
	set_le(r_zip, cd + CD_COMPRESSED, p_compressed, 4);
	set_le(r_zip, cd + CD_SIZE, p_size, 4);
	set_le(r_zip, lh + LH_COMPRESSED, p_compressed, 4);
	set_le(r_zip, lh + LH_SIZE, p_size, 4);
}

class ZipTest : public ::testing::Test {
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
	std::string dir;
	std::string res;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_zip");
		ASSERT_FALSE(dir.empty());
		res = dir + "/res";
		ASSERT_EQ(mkdir(res.c_str(), 0755), 0);
		ASSERT_EQ(mkdir((dir + "/user").c_str(), 0755), 0);
		ps.set_resource_path(U(res));
		os.user_data_dir = U(dir + "/user");
		pd = memnew(PackedData);
		pd->add_pack_source(ZipArchive::get_singleton());
	}

	void TearDown() override {
		if (pd) {
			memdelete(pd);
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) { return dir + "/" + p_name; }

	std::string make_zip(const std::string &p_name, const std::vector<ZEntry> &p_entries) {
		std::string path = host(p_name);
		zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
		EXPECT_NE(z, nullptr);
		if (z) {
			add_entries(z, p_entries);
			EXPECT_EQ(zipClose(z, nullptr), ZIP_OK);
		}
		return path;
	}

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
		const int64_t r = f->get_buffer((uint8_t *)&out[0], (int64_t)out.size());
		EXPECT_EQ(r, (int64_t)out.size());
		return out;
	}

	static std::vector<std::pair<std::string, bool>> listing(DirAccess *p_da) {
		std::vector<std::pair<std::string, bool>> out;
		EXPECT_EQ(p_da->list_dir_begin(), OK);
		for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
			out.emplace_back(u8(n), p_da->current_is_dir());
		}
		p_da->list_dir_end();
		return out;
	}
};

// Loading

TEST_F(ZipTest, ArchivesAreRecognisedByExtensionAndOffsetZero) {
	const std::string bytes = read_host(make_zip("src.zip", { { "a.txt", "A" } }));
	write_file("data.ZIP", bytes);
	write_file("game.pcz", bytes);
	write_file("data.tar", bytes);
	ZipArchive *za = ZipArchive::get_singleton();

	ErrorCapture errors;
	EXPECT_TRUE(za->try_open_pack(U(host("data.ZIP")), false, 0));
	EXPECT_TRUE(za->try_open_pack(U(host("game.pcz")), false, 0));
	EXPECT_FALSE(za->try_open_pack(U(host("data.tar")), false, 0));
	EXPECT_EQ(pd->add_pack(U(host("data.tar")), false, 0), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_FALSE(za->try_open_pack(U(host("data.ZIP")), false, 16));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_offset != 0\" is true. Returned: false");
	EXPECT_EQ(errors.last().message, "Invalid PCK data. Note that loading files with a non-zero offset isn't supported with ZIP archives.");
	EXPECT_EQ(read_all("res://a.txt"), "A");
}

TEST_F(ZipTest, EntriesAreServedUnderResAndFiledInTheTree) {
	const std::string big = pattern(150000);
	const std::string bin = "\x00\x01\xff\x00\x7f"s;
	std::string zip = make_zip("game.zip", {
	                                           { "a.txt", "hello" },
	                                           { "dir/b.png", bin, true },
	                                           { "dir/sub/", "" },
	                                           { "dir/big.txt", big },
	                                           { "empty", "" },
	                                       });

	ErrorCapture errors;
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(read_all("res://a.txt"), "hello");
	EXPECT_EQ(read_all("res://dir/b.png"), bin);
	EXPECT_EQ(read_all("res://dir/big.txt"), big);
	EXPECT_EQ(read_all("res://empty"), "");
	EXPECT_EQ(u8(FileAccess::get_file_as_string("res://a.txt")), "hello");
	EXPECT_TRUE(FileAccess::exists("res://dir/b.png"));
	EXPECT_TRUE(pd->has_dir("res://dir/sub"));
	EXPECT_FALSE(std::filesystem::exists(res + "/a.txt"));
	EXPECT_EQ(errors.count(), 0u);

	DirAccessPack da;
	std::vector<std::pair<std::string, bool>> root = { { "dir", true }, { "a.txt", false }, { "empty", false } };
	EXPECT_EQ(listing(&da), root);
	ASSERT_EQ(da.change_dir("dir"), OK);
	std::vector<std::pair<std::string, bool>> sub = { { "sub", true }, { "b.png", false }, { "big.txt", false } };
	EXPECT_EQ(listing(&da), sub);
}

TEST_F(ZipTest, ALaterArchiveReplacesEntriesOnlyWhenAsked) {
	std::string one = make_zip("one.zip", { { "same.txt", "one" }, { "only1", "1" } });
	std::string two = make_zip("two.zip", { { "same.txt", "two" } });
	std::string three = make_zip("three.zip", { { "same.txt", "three", true } });

	ASSERT_EQ(pd->add_pack(U(one), false, 0), OK);
	ASSERT_EQ(pd->add_pack(U(two), false, 0), OK);
	// The bytes come from the archive whose record the catalogue kept.
	EXPECT_EQ(read_all("res://same.txt"), "one");
	ASSERT_EQ(pd->add_pack(U(three), true, 0), OK);
	EXPECT_EQ(read_all("res://same.txt"), "three");
	EXPECT_EQ(read_all("res://only1"), "1");
}

TEST_F(ZipTest, AnArchiveInsideAPackIsReadThroughThePack) {
	std::string zip = make_zip("inner.zip", { { "deep/x.txt", "inside" }, { "s.bin", "stored", true } });
	std::string pck = host("outer.pck");
	{
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(U(pck)), OK);
		ASSERT_EQ(packer->add_file("res://packs/inner.zip", U(zip)), OK);
		ASSERT_EQ(packer->flush(), OK);
	}
	std::filesystem::remove(zip);

	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);
	ASSERT_EQ(pd->add_pack("res://packs/inner.zip", false, 0), OK);
	EXPECT_EQ(read_all("res://deep/x.txt"), "inside");
	EXPECT_EQ(read_all("res://s.bin"), "stored");
}

TEST_F(ZipTest, TheSourceGoesWithTheCatalogue) {
	std::string zip = make_zip("g.zip", { { "a.txt", "A" } });
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);
	FileAccessRef f = FileAccess::open("res://a.txt", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_TRUE(ZipArchive::get_singleton()->file_exists("res://a.txt"));

	memdelete(pd);
	pd = nullptr;

	// An open entry outlives the source: it has a handle of its own.
	EXPECT_EQ(f->get_8(), 'A');
	f->close();

	// The next use makes a new, empty source.
	ZipArchive *fresh = ZipArchive::get_singleton();
	EXPECT_FALSE(fresh->file_exists("res://a.txt"));
	memdelete(fresh);
}

// Reading and seeking

class ZipReadTest : public ZipTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ZipReadTest, ReadingPastTheEnd) {
	std::string zip = make_zip("r.zip", { { "ten", "0123456789", GetParam() } });
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);

	FileAccessRef f = FileAccess::open("res://ten", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_TRUE(f->is_open());
	EXPECT_EQ(f->get_len(), 10u);
	EXPECT_EQ(f->get_error(), OK);

	uint8_t buf[16] = {};
	EXPECT_EQ(f->get_buffer(buf, 16), 10);
	EXPECT_EQ(std::string((char *)buf, 10), "0123456789");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 10u);
	EXPECT_EQ(f->get_buffer(buf, 16), 0);
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_8(), 0);

	f->seek(0);
	EXPECT_EQ(f->get_8(), '0');
	EXPECT_EQ(u8(f->get_line()), "123456789");
}

TEST_P(ZipReadTest, SeekingForwardBackwardAndPastTheEnd) {
	const std::string data = pattern(200000);
	std::string zip = make_zip("s.zip", { { "data", data, GetParam() } });
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);

	FileAccessRef f = FileAccess::open("res://data", FileAccess::READ);
	ASSERT_TRUE(f);

	// All of it in one read, larger than any internal buffer.
	std::string all(data.size() + 10, '\0');
	EXPECT_EQ(f->get_buffer((uint8_t *)&all[0], (int64_t)all.size()), (int64_t)data.size());
	all.resize(data.size());
	EXPECT_TRUE(all == data);
	EXPECT_TRUE(f->eof_reached());

	// seek(0) after the end rereads from the start.
	f->seek(0);
	EXPECT_EQ(f->get_position(), 0u);
	std::string head(1000, '\0');
	EXPECT_EQ(f->get_buffer((uint8_t *)&head[0], 1000), 1000);
	EXPECT_EQ(head, data.substr(0, 1000));
	EXPECT_FALSE(f->eof_reached());

	const uint64_t targets[] = { 150001, 70000, 70000, 1, 199990 };
	for (uint64_t t : targets) {
		f->seek(t);
		EXPECT_EQ(f->get_position(), t);
		std::string got(8, '\0');
		const int64_t want = (int64_t)std::min<uint64_t>(8, data.size() - t);
		EXPECT_EQ(f->get_buffer((uint8_t *)&got[0], 8), want) << t;
		got.resize(want);
		EXPECT_EQ(got, data.substr(t, want)) << t;
		EXPECT_EQ(f->get_position(), t + want);
	}

	// Past the end: the position stops at the end.
	f->seek(data.size() + 500);
	EXPECT_EQ(f->get_position(), data.size());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());

	f->seek_end(-3);
	EXPECT_EQ(f->get_position(), data.size() - 3);
	EXPECT_EQ(f->get_8(), (uint8_t)data[data.size() - 3]);
	EXPECT_EQ(f->get_16(), (uint16_t)((uint8_t)data[data.size() - 2] | ((uint8_t)data[data.size() - 1] << 8)));
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipReadTest, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool> &p_info) { return p_info.param ? "Stored" : "Deflated"; });

TEST_F(ZipTest, EntriesAreReadOnly) {
	std::string zip = make_zip("w.zip", { { "a.txt", "abc" } });
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);
	FileAccessRef f = FileAccess::open("res://a.txt", FileAccess::READ);
	ASSERT_TRUE(f);

	ErrorCapture errors;
	const uint8_t bytes[3] = { 1, 2, 3 };
	f->store_8(1);
	f->store_buffer(bytes, 3);
	f->flush();
	EXPECT_FALSE(f->file_exists("res://a.txt"));
	std::vector<std::string> expected(5, "Method failed.");
	EXPECT_EQ(errors.errors(), expected);
	EXPECT_EQ(read_host(zip).find("\x01\x02\x03"), std::string::npos);

	// Reopening for writing fails after closing what was open.
	errors.clear();
	EXPECT_EQ(f->reopen("res://a.txt", FileAccess::WRITE), FAILED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_mode_flags & FileAccess::WRITE\" is true. Returned: FAILED");
	EXPECT_FALSE(f->is_open());

	EXPECT_EQ(f->reopen("res://a.txt", FileAccess::READ), OK);
	EXPECT_EQ(u8(f->get_as_utf8_string()), "abc");

	// A write never goes to the archive: it goes to disk.
	{
		FileAccessRef w = FileAccess::open("res://a.txt", FileAccess::WRITE);
		ASSERT_TRUE(w);
		w->store_string("disk");
	}
	EXPECT_EQ(read_host(res + "/a.txt"), "disk");
	EXPECT_EQ(read_all("res://a.txt"), "abc");
}

TEST_F(ZipTest, AFileWithoutAnEntryReportsAndStaysNeutral) {
	std::string zip = make_zip("m.zip", { { "a.txt", "abc" } });
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);

	ErrorCapture errors;
	FileAccessZip f("res://nope", PackedData::PackedFile());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!file_exists(p_file)\" is true. Returned: nullptr");
	EXPECT_EQ(errors.records[0].message, "File 'res://nope doesn't exist.");
	EXPECT_EQ(errors.records[1].error, "Condition \"!zfile\" is true. Returned: FAILED");

	errors.clear();
	uint8_t buf[4];
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(f.get_error(), ERR_UNCONFIGURED);
	EXPECT_EQ(f.get_buffer(buf, 4), -1);
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(f.get_position(), 0u);
	EXPECT_TRUE(f.eof_reached());
	f.seek(2);
	f.seek_end();
	std::vector<std::string> expected = {
		"Condition \"!zfile\" is true. Returned: -1",
		"Condition \"!zfile\" is true. Returned: 0",
		"Condition \"!zfile\" is true. Returned: 0",
		"Condition \"!zfile\" is true. Returned: true",
		"Condition \"!zfile\" is true.",
		"Condition \"!zfile\" is true.",
	};
	EXPECT_EQ(errors.errors(), expected);

	errors.clear();
	EXPECT_EQ(f.get_buffer(nullptr, 1), -1);
	EXPECT_EQ(errors.last().error, "Condition \"!p_dst && p_length > 0\" is true. Returned: -1");

	errors.clear();
	ZipArchive::close_handle(nullptr);
	EXPECT_EQ(errors.last().error, "Condition \"!p_file\" is true.");
	EXPECT_EQ(errors.last().message, "Cannot close a file if none is open.");

	// A handle of its own, with the entry open.
	unzFile h = ZipArchive::get_singleton()->get_file_handle("res://a.txt");
	ASSERT_NE(h, nullptr);
	char abc[4] = {};
	EXPECT_EQ(unzReadCurrentFile(h, abc, 4), 3);
	EXPECT_STREQ(abc, "abc");
	ZipArchive::close_handle(h);
}

// Hostile archives

TEST_F(ZipTest, EntryNamesOutsideResAreLeftOut) {
	const std::string long_name = "d/" + std::string(300, 'n');
	std::string zip = make_zip("names.zip", {
	                                            { "../evil.txt", "e" },
	                                            { "/abs.txt", "a" },
	                                            { "a/../../up.txt", "u" },
	                                            { "C:/drive.txt", "c" },
	                                            { "bad\xff.txt", "b" },
	                                            { "ok.txt", "ok" },
	                                            { long_name, "long" },
	                                        });

	ErrorCapture errors;
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error.rfind("Condition", 0), 0u) << r.error;
		messages.push_back(r.message);
	}
	const std::string z = zip;
	std::vector<std::string> expected = {
		"ZIP entry '../evil.txt' of '" + z + "' would lie outside res://; it is left out.",
		"ZIP entry '/abs.txt' of '" + z + "' would lie outside res://; it is left out.",
		"ZIP entry 'a/../../up.txt' of '" + z + "' would lie outside res://; it is left out.",
		"ZIP entry 'C:/drive.txt' of '" + z + "' would lie outside res://; it is left out.",
		"ZIP entry name that is not UTF-8 in '" + z + "' is left out.",
	};
	EXPECT_EQ(messages, expected);

	EXPECT_EQ(read_all("res://ok.txt"), "ok");
	// Names longer than 255 bytes are kept whole.
	EXPECT_EQ(read_all(U("res://" + long_name)), "long");
	EXPECT_FALSE(pd->has_file(U("res://" + long_name.substr(0, 254))));

	DirAccessPack da;
	std::vector<std::pair<std::string, bool>> root = { { "d", true }, { "ok.txt", false } };
	EXPECT_EQ(listing(&da), root);
	EXPECT_FALSE(std::filesystem::exists(dir + "/evil.txt"));
}

TEST_F(ZipTest, DamagedArchivesAreRefusedOrReadWithinBounds) {
	const std::string good = read_host(make_zip("good.zip", {
	                                                            { "a.txt", "hello" },
	                                                            { "s.bin", "stored!", true },
	                                                            { "z.txt", pattern(5000) },
	                                                        }));

	// Not a ZIP archive at all, and one cut short.
	write_file("noise.zip", std::string(3000, '\x5a'));
	write_file("cut.zip", good.substr(0, good.size() - 30));
	for (const char *name : { "noise.zip", "cut.zip" }) {
		ErrorCapture errors;
		EXPECT_EQ(pd->add_pack(U(host(name)), false, 0), ERR_FILE_UNRECOGNIZED) << name;
		ASSERT_EQ(errors.count(), 1u) << name;
		EXPECT_EQ(errors.last().error, "Condition \"!zfile\" is true. Returned: false");
		EXPECT_EQ(errors.last().function, "try_open_pack");
	}

	// A local header offset past the end: listed, but cannot be opened.
	std::string bad_offset = good;
	set_le(bad_offset, central_entry(bad_offset, 0) + CD_LOCAL_OFFSET, 0x7FFFFF00, 4);
	// Sizes far beyond the data, the same in both headers: reads stop
	// where the data does.
	std::string huge = good;
	set_sizes(huge, 1, 0x7FFFFFF0, 0x7FFFFFF0);
	set_sizes(huge, 2, get_le(huge, central_entry(huge, 2) + CD_COMPRESSED, 4), 0xFFFFFFF0);
	// More entries claimed than the directory holds.
	std::string count = good;
	set_le(count, end_record(count) + 8, 1000, 2);
	set_le(count, end_record(count) + 10, 1000, 2);
	// A zero byte inside a name.
	std::string zero = good;
	zero[central_entry(zero, 0) + CD_NAME + 1] = '\0';

	write_file("bad_offset.zip", bad_offset);
	write_file("huge.zip", huge);
	write_file("count.zip", count);
	write_file("zero.zip", zero);

	{
		ErrorCapture errors;
		ASSERT_EQ(pd->add_pack(U(host("bad_offset.zip")), true, 0), OK);
		EXPECT_TRUE(pd->has_file("res://a.txt"));
		EXPECT_EQ(read_all("res://a.txt"), "<none>");
		std::vector<std::string> expected = { "Method failed. Returning: nullptr", "Condition \"!zfile\" is true. Returned: FAILED" };
		EXPECT_EQ(errors.errors(), expected);
	}
	{
		ErrorCapture errors;
		ASSERT_EQ(pd->add_pack(U(host("huge.zip")), true, 0), OK);
		const std::pair<const char *, int64_t> cases[] = { { "res://s.bin", (int64_t)huge.size() }, { "res://z.txt", 5000 } };
		for (const auto &c : cases) {
			const char *name = c.first;
			FileAccessRef f = FileAccess::open(name, FileAccess::READ);
			ASSERT_TRUE(f) << name;
			EXPECT_GE(f->get_len(), 0x7FFFFFF0u);
			std::vector<uint8_t> buf(1 << 16);
			int64_t total = 0;
			for (int i = 0; i < 100; i++) {
				int64_t r = f->get_buffer(buf.data(), (int64_t)buf.size());
				if (r <= 0) {
					break;
				}
				total += r;
			}
			EXPECT_GE(total, 5) << name;
			EXPECT_LE(total, c.second) << name;
			EXPECT_TRUE(f->eof_reached()) << name;
			f->seek(0x70000000);
			EXPECT_LE(f->get_position(), 0x7FFFFFF0u);
			f->get_8();
		}
	}
	{
		ErrorCapture errors;
		ASSERT_EQ(pd->add_pack(U(host("count.zip")), true, 0), OK);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"err != (0)\" is true. Breaking.");
		EXPECT_EQ(read_all("res://z.txt"), pattern(5000));
	}
	{
		ErrorCapture errors;
		ASSERT_EQ(pd->add_pack(U(host("zero.zip")), true, 0), OK);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "ZIP entry name with a zero byte in '" + host("zero.zip") + "' is left out.");
		EXPECT_FALSE(pd->has_file("res://a"));
	}
}

TEST_F(ZipTest, EncryptedEntriesAreRefused) {
	std::string zip = make_zip("enc.zip", { { "secret.txt", "secret", false, "pw" }, { "plain.txt", "plain" } });
	ASSERT_NE(get_le(read_host(zip), central_entry(read_host(zip), 0) + CD_FLAGS, 2) & 1, 0u);
	ASSERT_EQ(pd->add_pack(U(zip), false, 0), OK);

	ErrorCapture errors;
	EXPECT_EQ(read_all("res://secret.txt"), "<none>");
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Encrypted ZIP entries are not supported: 'res://secret.txt'.");
	EXPECT_EQ(read_all("res://plain.txt"), "plain");
}

TEST_F(ZipTest, AnArchiveShadowedByItsOwnEntryFailsOnce) {
	write_file("res/self.zip", read_host(make_zip("tmp.zip", { { "self.zip", "not an archive" }, { "a.txt", "A" } })));
	ASSERT_EQ(pd->add_pack("res://self.zip", false, 0), OK);

	ErrorCapture errors;
	EXPECT_EQ(read_all("res://a.txt"), "<none>");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Packs refer to each other in a loop: cannot open 'res://a.txt'.");

	// Nothing stays behind: the next open meets the same loop afresh.
	errors.clear();
	EXPECT_EQ(read_all("res://a.txt"), "<none>");
	EXPECT_EQ(errors.count(), 1u);
}

// The callback table over a caller's slot

TEST_F(ZipTest, GeneralTableWritesReadsAndAddsThroughTheSlot) {
	FileAccess *slot = nullptr;
	ZipFileFuncs io = zipio_create_io_from_file(&slot);
	EXPECT_EQ(io.opaque, (voidpf)&slot);

	zipFile z = zipOpen2("user://made.zip", APPEND_STATUS_CREATE, nullptr, &io);
	ASSERT_NE(z, nullptr);
	EXPECT_NE(slot, nullptr);
	add_entries(z, { { "one.txt", "first" }, { "two.bin", "second", true } });
	ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
	EXPECT_EQ(slot, nullptr);

	// Adding to the archive keeps what it held.
	z = zipOpen2("user://made.zip", APPEND_STATUS_ADDINZIP, nullptr, &io);
	ASSERT_NE(z, nullptr);
	add_entries(z, { { "three.txt", pattern(3000) } });
	ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
	EXPECT_EQ(slot, nullptr);

	unzFile u = unzOpen2("user://made.zip", &io);
	ASSERT_NE(u, nullptr);
	EXPECT_NE(slot, nullptr);
	std::vector<std::pair<std::string, std::string>> got;
	int err = unzGoToFirstFile(u);
	while (err == UNZ_OK) {
		char name[64];
		unz_file_info64 info;
		ASSERT_EQ(unzGetCurrentFileInfo64(u, &info, name, sizeof(name), nullptr, 0, nullptr, 0), UNZ_OK);
		ASSERT_EQ(unzOpenCurrentFile(u), UNZ_OK);
		std::string data(info.uncompressed_size, '\0');
		EXPECT_EQ(unzReadCurrentFile(u, &data[0], (unsigned)data.size()), (int)data.size());
		EXPECT_EQ(unzCloseCurrentFile(u), UNZ_OK);
		got.emplace_back(name, data);
		err = unzGoToNextFile(u);
	}
	EXPECT_EQ(err, UNZ_END_OF_LIST_OF_FILE);
	EXPECT_EQ(unzClose(u), UNZ_OK);
	EXPECT_EQ(slot, nullptr);

	std::vector<std::pair<std::string, std::string>> expected = { { "one.txt", "first" }, { "two.bin", "second" }, { "three.txt", pattern(3000) } };
	EXPECT_EQ(got, expected);
	EXPECT_TRUE(std::filesystem::exists(dir + "/user/made.zip"));

	// A missing archive opens nothing and leaves the slot empty.
	EXPECT_EQ(unzOpen2("user://missing.zip", &io), nullptr);
	EXPECT_EQ(slot, nullptr);
	EXPECT_EQ(zipio_testerror(&slot, nullptr), 0);
}

TEST_F(ZipTest, GeneralTableRefusesASecondFileAndAllocatesZeroedMemory) {
	write_file("x.bin", "x");
	FileAccess *slot = FileAccess::open(U(host("x.bin")), FileAccess::READ);
	ASSERT_NE(slot, nullptr);
	FileAccess *const held = slot;

	ErrorCapture errors;
	EXPECT_EQ(zipio_open(&slot, host("x.bin").c_str(), ZLIB_FILEFUNC_MODE_READ), nullptr);
	EXPECT_EQ(slot, held);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "A ZIP file is already open through this table.");

	// The callbacks work on the slot, whatever stream they are given.
	uint8_t c = 0;
	EXPECT_EQ(zipio_read(&slot, (voidpf)0x1, &c, 1), 1u);
	EXPECT_EQ(c, 'x');
	EXPECT_EQ(zipio_tell(&slot, nullptr), 1);
	EXPECT_EQ(zipio_seek(&slot, nullptr, (uLong)-1, ZLIB_FILEFUNC_SEEK_CUR), 0);
	EXPECT_EQ(zipio_tell(&slot, nullptr), 0);
	EXPECT_EQ(zipio_testerror(&slot, nullptr), 0);
	EXPECT_EQ(zipio_close(&slot, nullptr), 0);
	EXPECT_EQ(slot, nullptr);

	ZipFileFuncs io = zipio_create_io_from_file(&slot);
	uint8_t *mem = (uint8_t *)io.alloc_mem(io.opaque, 37, 3);
	ASSERT_NE(mem, nullptr);
	for (int i = 0; i < 37 * 3; i++) {
		ASSERT_EQ(mem[i], 0) << i;
	}
	io.free_mem(io.opaque, mem);
}

} // namespace
