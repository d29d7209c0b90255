#include "core/io/file_access_pack.h"

#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out += char((p_value >> (i * 8)) & 0xFF);
	}
}

void put64(std::string &r_out, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_out += char((p_value >> (i * 8)) & 0xFF);
	}
}

void set64(std::string &r_out, size_t p_at, uint64_t p_value) {
	for (int i = 0; i < 8; i++) {
		r_out[p_at + i] = char((p_value >> (i * 8)) & 0xFF);
	}
}

struct Entry {
	std::string path;
	std::string data;
	int pad = 0;              // Zero bytes after the path, counted in its length.
	bool zero_offset = false; // Store offset 0 (a record without data).
};

// A PCK pack byte by byte: header, directory, then the data of each entry
// in order. Stored offsets are positions in the pack plus p_base (the pack's
// position in the file when it is embedded).
std::string build_pck(const std::vector<Entry> &p_entries, uint64_t p_base = 0, uint32_t p_version = 1, uint32_t p_major = 3, uint32_t p_minor = 5) {
	std::string out;
	put32(out, 0x43504E51);
	put32(out, p_version);
	put32(out, p_major);
	put32(out, p_minor);
	put32(out, 2);
	for (int i = 0; i < 16; i++) {
		put32(out, 0);
	}
	put32(out, (uint32_t)p_entries.size());

	std::vector<size_t> offset_fields;
	for (const Entry &e : p_entries) {
		put32(out, (uint32_t)(e.path.size() + e.pad));
		out += e.path;
		out += std::string(e.pad, '\0');
		offset_fields.push_back(out.size());
		put64(out, 0);
		put64(out, e.data.size());
		out += std::string(16, char(0xAB));
	}
	for (size_t i = 0; i < p_entries.size(); i++) {
		if (!p_entries[i].zero_offset) {
			set64(out, offset_fields[i], p_base + out.size());
		}
		out += p_entries[i].data;
	}
	return out;
}

// An executable with the pack appended and the trailer at the end.
std::string append_pck(const std::string &p_exe, const std::vector<Entry> &p_entries, size_t p_padding) {
	std::string pack = build_pck(p_entries, p_exe.size()) + std::string(p_padding, '\0');
	std::string out = p_exe + pack;
	put64(out, pack.size());
	put32(out, 0x43504E51);
	return out;
}

// A minimal ELF file whose section headers name a "pck" section starting
// at p_section_offset; the bytes there are p_section.
std::string build_elf(bool p_64, bool p_big_endian, uint64_t p_section_offset, const std::string &p_section) {
	auto put = [&](std::string &r_out, uint64_t p_value, int p_size) {
		for (int i = 0; i < p_size; i++) {
			int shift = p_big_endian ? (p_size - 1 - i) * 8 : i * 8;
			r_out += char((p_value >> shift) & 0xFF);
		}
	};
	const int word = p_64 ? 8 : 4;
	const std::string strtab = "\0.shstrtab\0pck\0"s;
	const uint64_t strtab_offset = 0x100;
	const uint64_t shoff = 0x200;

	std::string out;
	out += "\x7f"
	       "ELF";
	out += char(p_64 ? 2 : 1);
	out += char(p_big_endian ? 2 : 1);
	out += char(1);
	out += std::string(9, '\0');
	put(out, 2, 2);              // e_type
	put(out, 62, 2);             // e_machine
	put(out, 1, 4);              // e_version
	put(out, 0, word);           // e_entry
	put(out, 0, word);           // e_phoff
	put(out, shoff, word);       // e_shoff
	put(out, 0, 4);              // e_flags
	put(out, p_64 ? 64 : 52, 2); // e_ehsize
	put(out, 0, 2);              // e_phentsize
	put(out, 0, 2);              // e_phnum
	put(out, p_64 ? 64 : 40, 2); // e_shentsize
	put(out, 3, 2);              // e_shnum
	put(out, 1, 2);              // e_shstrndx

	out.resize(strtab_offset, '\0');
	out += strtab;
	out.resize(shoff, '\0');

	auto section = [&](uint32_t p_name, uint32_t p_type, uint64_t p_offset, uint64_t p_size) {
		put(out, p_name, 4);
		put(out, p_type, 4);
		put(out, 0, word); // flags
		put(out, 0, word); // addr
		put(out, p_offset, word);
		put(out, p_size, word);
		put(out, 0, 4);    // link
		put(out, 0, 4);    // info
		put(out, 1, word); // addralign
		put(out, 0, word); // entsize
	};
	section(0, 0, 0, 0);
	section(1, 3, strtab_offset, strtab.size());
	section(11, 1, p_section_offset, p_section.size());

	out.resize(p_section_offset, '\0');
	out += p_section;
	return out;
}

class PackTest : public ::testing::Test {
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
		dir = make_temp_dir("quarn_pack");
		ASSERT_FALSE(dir.empty());
		res = dir + "/res";
		ASSERT_EQ(mkdir(res.c_str(), 0755), 0);
		ps.set_resource_path(U(res));
		os.user_data_dir = U(dir + "/user");
		pd = memnew(PackedData);
	}

	void TearDown() override {
		if (pd) {
			memdelete(pd);
		}
		DirAccessUnix::make_default_unix();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string write_file(const std::string &p_name, const std::string &p_bytes) {
		std::string host = dir + "/" + p_name;
		FILE *f = fopen(host.c_str(), "wb");
		EXPECT_NE(f, nullptr) << host;
		if (f) {
			EXPECT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
			fclose(f);
		}
		return host;
	}

	std::string read_host(const std::string &p_host) {
		FILE *f = fopen(p_host.c_str(), "rb");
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

	// The whole content of a file opened for reading through FileAccess.
	static std::string read_all(const String &p_path, Error *r_error = nullptr) {
		FileAccessRef f = FileAccess::open(p_path, FileAccess::READ, r_error);
		if (!f) {
			return "<none>";
		}
		std::string out(f->get_len(), '\0');
		int64_t r = f->get_buffer((uint8_t *)&out[0], out.size());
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

// Loading and reading

TEST_F(PackTest, FilesAreServedFromThePack) {
	const std::string bin = "\x00\x01\x02\xff\x00"s;
	std::string pck = write_file("game.pck", build_pck({
	                                             { "res://a.txt", "hello" },
	                                             { "res://dir/sub/b.bin", bin },
	                                             { "res://empty", "" },
	                                         }));

	ErrorCapture errors;
	EXPECT_EQ(pd->add_pack(U(pck), false, 0), OK);
	EXPECT_EQ(errors.count(), 0u);

	Error err = ERR_BUG;
	EXPECT_EQ(read_all("res://a.txt", &err), "hello");
	EXPECT_EQ(err, OK);
	EXPECT_EQ(read_all("res://dir/sub/b.bin"), bin);
	EXPECT_EQ(read_all("res://empty"), "");
	EXPECT_EQ(u8(FileAccess::get_file_as_string("res://a.txt")), "hello");

	EXPECT_TRUE(pd->has_file("res://a.txt"));
	EXPECT_FALSE(pd->has_file("res://b.txt"));
	EXPECT_TRUE(pd->has_dir("res://dir/sub"));
	EXPECT_TRUE(FileAccess::exists("res://dir/sub/b.bin"));
	EXPECT_EQ(FileAccess::get_modified_time("res://a.txt"), 0u);
	EXPECT_EQ(FileAccess::get_modified_time("res://dir"), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions("res://a.txt", 0644), ERR_UNAVAILABLE);

	// Nothing of this is on disk.
	EXPECT_FALSE(std::filesystem::exists(res + "/a.txt"));
}

TEST_F(PackTest, ReadsComeFromThePackAndWritesGoToDisk) {
	std::string pck = write_file("game.pck", build_pck({ { "res://a.txt", "packed" } }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);
	write_file("res/a.txt", "disk");

	EXPECT_EQ(read_all("res://a.txt"), "packed");

	{
		FileAccessRef f = FileAccess::open("res://a.txt", FileAccess::READ_WRITE);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_len(), 4u);
	}
	{
		FileAccessRef f = FileAccess::open("res://a.txt", FileAccess::WRITE);
		ASSERT_TRUE(f);
		f->store_string("written");
	}
	EXPECT_EQ(read_host(res + "/a.txt"), "written");
	EXPECT_EQ(read_all("res://a.txt"), "packed");

	// Keys are exact: another spelling of the path goes to disk.
	EXPECT_EQ(read_all("res://./a.txt"), "written");

	pd->set_disabled(true);
	EXPECT_EQ(read_all("res://a.txt"), "written");
	pd->set_disabled(false);

	// Without the catalogue every read goes to disk.
	memdelete(pd);
	pd = nullptr;
	EXPECT_EQ(FileAccess::get_pack_hooks().is_active, nullptr);
	EXPECT_EQ(read_all("res://a.txt"), "written");
}

TEST_F(PackTest, PackedFileReadsKeepTheirOwnPositionAndEnd) {
	std::string pck = write_file("game.pck", build_pck({
	                                             { "res://before", "XXXX" },
	                                             { "res://ten", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"s },
	                                             { "res://after", "YYYY" },
	                                         }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);

	FileAccessRef f = FileAccess::open("res://ten", FileAccess::READ);
	ASSERT_TRUE(f);
	EXPECT_TRUE(f->is_open());
	EXPECT_EQ(f->get_len(), 10u);
	EXPECT_EQ(f->get_32(), 0x04030201u);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_32(), 0x05060708u);
	f->set_endian_swap(false);

	f->seek(12);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 12u);

	f->seek(10);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());

	uint8_t buf[8] = {};
	f->seek(6);
	EXPECT_EQ(f->get_buffer(buf, 8), 4);
	EXPECT_EQ(std::string((char *)buf, 4), "\x07\x08\x09\x0a");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_position(), 14u);
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_EQ(f->get_buffer(buf, 8), 0);

	f->seek_end(-2);
	EXPECT_EQ(f->get_error(), OK);
	EXPECT_EQ(f->get_8(), 0x09);
	f->seek(0);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0x01);
	EXPECT_EQ(u8(f->get_line()), "\x02\x03\x04\x05\x06\x07\x08\x09");

	// Read-only, and not reopened by path.
	ErrorCapture errors;
	f->store_8(1);
	f->store_buffer(buf, 2);
	f->flush();
	EXPECT_EQ(f->reopen("res://ten", FileAccess::READ), ERR_UNAVAILABLE);
	std::vector<std::string> expected = { "Method failed.", "Method failed.", "Method failed.", "Method failed. Returning: ERR_UNAVAILABLE" };
	EXPECT_EQ(errors.errors(), expected);
	EXPECT_EQ(read_host(pck).size(), build_pck({ { "res://before", "XXXX" }, { "res://ten", "0123456789" }, { "res://after", "YYYY" } }).size());

	f->close();
	EXPECT_FALSE(f->is_open());
}

TEST_F(PackTest, ReplaceFlagAndRecordsWithoutData) {
	std::string p1 = write_file("one.pck", build_pck({ { "res://x", "one" }, { "res://nodata", "", 0, true } }));
	std::string p2 = write_file("two.pck", build_pck({ { "res://x", "two" } }));
	std::string p3 = write_file("three.pck", build_pck({ { "res://x", "three" } }));

	ASSERT_EQ(pd->add_pack(U(p1), false, 0), OK);
	ASSERT_EQ(pd->add_pack(U(p2), false, 0), OK);
	EXPECT_EQ(read_all("res://x"), "one");
	ASSERT_EQ(pd->add_pack(U(p3), true, 0), OK);
	EXPECT_EQ(read_all("res://x"), "three");

	// The tree holds the path once.
	DirAccessPack da;
	std::vector<std::pair<std::string, bool>> expected = { { "nodata", false }, { "x", false } };
	EXPECT_EQ(listing(&da), expected);

	// A record without data is never opened, yet it exists.
	Error err = OK;
	EXPECT_EQ(read_all("res://nodata", &err), "<none>");
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_TRUE(FileAccess::exists("res://nodata"));
	write_file("res/nodata", "disk");
	EXPECT_EQ(read_all("res://nodata"), "disk");
}

TEST_F(PackTest, PathsArePaddedOrWithoutPrefix) {
	std::string pck = write_file("p.pck", build_pck({
	                                          { "res://abcdefg", "1", 3 },
	                                          { "plain/rel.txt", "2" },
	                                          { "res://dironly/", "" },
	                                      }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);
	EXPECT_TRUE(pd->has_file("res://abcdefg"));
	EXPECT_EQ(read_all("res://abcdefg"), "1");
	// Filed under res:// like every packed path; never shadowing a host path.
	EXPECT_FALSE(pd->has_file("plain/rel.txt"));
	EXPECT_EQ(read_all("res://plain/rel.txt"), "2");
	EXPECT_TRUE(pd->has_dir("res://dironly"));

	std::string empty = write_file("e.pck", build_pck({}));
	EXPECT_EQ(read_host(empty).size(), 88u);
	EXPECT_EQ(pd->add_pack(U(empty), false, 0), OK);
}

// Directories

TEST_F(PackTest, DirectoryTreeListingAndWalking) {
	std::string pck = write_file("p.pck", build_pck({
	                                          { "res://a/b/c.png", "c" },
	                                          { "res://B/x", "x" },
	                                          { "res://a/z.txt", "z" },
	                                          { "res://top.txt", "t" },
	                                          { "res://a/A.txt", "A" },
	                                      }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);

	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_TRUE(da);
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
	std::vector<std::pair<std::string, bool>> top = { { "B", true }, { "a", true }, { "top.txt", false } };
	EXPECT_EQ(listing(da), top);

	ASSERT_EQ(da->change_dir("a"), OK);
	std::vector<std::pair<std::string, bool>> in_a = { { "b", true }, { "A.txt", false }, { "z.txt", false } };
	EXPECT_EQ(listing(da), in_a);

	struct Case {
		std::string from;
		std::string to;
		Error err;
		std::string after;
	};
	const Case cases[] = {
		{ "res://", "..", ERR_INVALID_PARAMETER, "res://" },
		{ "res://a/b", "..", OK, "res://a" },
		{ "res://", "a/../..", OK, "res://" },
		{ "res://a/b", "res://", OK, "res://" },
		{ "res://a/b", "/", OK, "res://" },
		{ "res://", "a\\b", OK, "res://a/b" },
		{ "res://", "res://a\\b\\", OK, "res://a/b" },
		{ "res://a", "../B", OK, "res://B" },
		{ "res://a/b", "../../B", OK, "res://B" },
		{ "res://a", "./b/.", OK, "res://a/b" },
		{ "res://a", "B", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "res://a//b", OK, "res://a/b" },
		{ "res://a", "missing/../b", OK, "res://a/b" },
		{ "res://a", "a/b", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://", "top.txt", ERR_INVALID_PARAMETER, "res://" },
	};
	for (const Case &c : cases) {
		DirAccessPack d;
		ASSERT_EQ(d.change_dir(U(c.from)), OK) << c.from;
		EXPECT_EQ(d.change_dir(U(c.to)), c.err) << c.from << " -> " << c.to;
		EXPECT_EQ(u8(d.get_current_dir()), c.after) << c.from << " -> " << c.to;
	}

	// Virtual paths are answered from the tree whatever host folder the
	// project has.
	EXPECT_TRUE(da->file_exists("z.txt"));
	EXPECT_TRUE(da->file_exists("res://a/z.txt"));
	EXPECT_TRUE(da->file_exists("res://top.txt"));
	EXPECT_TRUE(da->file_exists("../top.txt"));
	EXPECT_FALSE(da->file_exists("res://a/b"));
	EXPECT_FALSE(da->file_exists("res://nowhere/z.txt"));
	EXPECT_TRUE(da->dir_exists("b"));
	EXPECT_TRUE(da->dir_exists("res://B"));
	EXPECT_FALSE(da->dir_exists("z.txt"));

	EXPECT_EQ(da->make_dir("new"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->rename("z.txt", "y.txt"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->remove("z.txt"), ERR_UNAVAILABLE);
	EXPECT_EQ(da->create_link("z.txt", "l"), FAILED);
	EXPECT_FALSE(da->is_link("z.txt"));
	EXPECT_EQ(u8(da->read_link("z.txt")), "z.txt");
	EXPECT_EQ(da->get_space_left(), 0u);
	EXPECT_EQ(da->get_drive_count(), 0);
	EXPECT_EQ(u8(da->get_filesystem_type()), "PCK");

	Error err = ERR_BUG;
	DirAccessRef opened = DirAccess::open("res://a/b", &err);
	ASSERT_TRUE(opened);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(DirAccess::open("res://nope", &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);
}

TEST_F(PackTest, PackedTreeCopiesToDisk) {
	std::string pck = write_file("p.pck", build_pck({
	                                          { "res://a/b/c.bin", "\x00\x01"s },
	                                          { "res://a/d.txt", "d" },
	                                          { "res://e.txt", "e" },
	                                      }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);

	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	EXPECT_EQ(da->copy_dir("res://", U(dir + "/out")), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
	EXPECT_EQ(read_host(dir + "/out/a/b/c.bin"), "\x00\x01"s);
	EXPECT_EQ(read_host(dir + "/out/a/d.txt"), "d");
	EXPECT_EQ(read_host(dir + "/out/e.txt"), "e");
}

// Where the pack lies in the file

TEST_F(PackTest, PackAtAnOffset) {
	std::string junk(4096, 'j');
	std::string pck = write_file("off.pck", junk + build_pck({ { "res://o.txt", "offset" } }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 4096), OK);
	EXPECT_EQ(read_all("res://o.txt"), "offset");

	std::string none = write_file("none.pck", junk + junk);
	ErrorCapture errors;
	EXPECT_EQ(pd->add_pack(U(none), false, 4096), ERR_FILE_UNRECOGNIZED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: false");
	EXPECT_EQ(errors.last().message, "Loading self-contained executable with offset not supported.");

	// A pack at the end of that file is not searched for with an offset.
	errors.clear();
	std::string appended = write_file("app.bin", append_pck(junk + junk, { { "res://t", "t" } }, 0));
	EXPECT_EQ(pd->add_pack(U(appended), false, 4096), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FALSE(pd->has_file("res://t"));
}

TEST_F(PackTest, PackAppendedToAnExecutable) {
	os.set_stdout_verbose(true);
	std::string exe(1000, '\x90');
	std::string path = write_file("game.x86_64", append_pck(exe, { { "res://in.txt", "inside" }, { "res://two", "2" } }, 5));

	PrintCapture prints;
	ErrorCapture errors;
	ASSERT_EQ(pd->add_pack(U(path), false, 0), OK);
	EXPECT_EQ(errors.count(), 0u);
	std::vector<std::string> expected = { "PCK header found at the end of executable, loading from offset 0x3e8" };
	EXPECT_EQ(prints.lines, expected);
	EXPECT_EQ(read_all("res://in.txt"), "inside");
	EXPECT_EQ(read_all("res://two"), "2");

	// No section and no trailer: silently not a pack.
	prints.lines.clear();
	std::string plain = write_file("plain.x86_64", exe);
	std::string tiny = write_file("tiny", "QN");
	EXPECT_EQ(pd->add_pack(U(plain), false, 0), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(pd->add_pack(U(tiny), false, 0), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(pd->add_pack(U(dir + "/missing.pck"), false, 0), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(prints.lines.empty());
}

TEST_F(PackTest, PackInAnElfSection) {
	os.set_stdout_verbose(true);
	struct Case {
		bool is_64;
		bool big_endian;
	};
	const Case cases[] = { { true, false }, { false, true } };
	int n = 0;
	for (const Case &c : cases) {
		const uint64_t section = 0x400;
		// The pack starts 3 bytes into the section.
		std::string file_name = "section" + std::to_string(n++);
		std::string body = "\0\0\0"s + build_pck({ { "res://s" + std::to_string(n), "sec" } }, section + 3);
		std::string path = write_file(file_name, build_elf(c.is_64, c.big_endian, section, body) + std::string(64, 'z'));

		FileAccessRef f = FileAccess::open(U(path), FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(PackedSourcePCK::find_elf_section_offset(f, "pck"), section);
		EXPECT_EQ(PackedSourcePCK::find_elf_section_offset(f, "pc"), 0u);
		EXPECT_EQ(PackedSourcePCK::find_elf_section_offset(f, ".shstrtab"), 0x100u);

		PrintCapture prints;
		ASSERT_EQ(pd->add_pack(U(path), false, 0), OK);
		std::vector<std::string> expected = { "PCK header found in executable pck section, loading from offset 0x403" };
		EXPECT_EQ(prints.lines, expected);
		EXPECT_EQ(read_all(U("res://s" + std::to_string(n))), "sec");
	}
}

// Refused packs

TEST_F(PackTest, VersionsAreChecked) {
	struct Case {
		uint32_t version, major, minor;
		std::string message; // Empty: accepted.
	};
	const Case cases[] = {
		{ 1, 3, 5, "" },
		{ 1, 3, 0, "" },
		{ 1, 2, 9, "" },
		{ 2, 3, 5, "Pack version unsupported: 2." },
		{ 0, 3, 5, "Pack version unsupported: 0." },
		{ 1, 3, 6, "Pack created with a newer version of the engine: 3.6." },
		{ 1, 4, 0, "Pack created with a newer version of the engine: 4.0." },
	};
	int n = 0;
	for (const Case &c : cases) {
		std::string name = "res://v" + std::to_string(n);
		std::string path = write_file("v" + std::to_string(n++) + ".pck", build_pck({ { name, "v" } }, 0, c.version, c.major, c.minor));
		ErrorCapture errors;
		Error err = pd->add_pack(U(path), false, 0);
		if (c.message.empty()) {
			EXPECT_EQ(err, OK);
			EXPECT_EQ(errors.count(), 0u);
			EXPECT_TRUE(pd->has_file(U(name)));
		} else {
			EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "Method failed. Returning: false");
			EXPECT_EQ(errors.last().message, c.message);
			EXPECT_FALSE(pd->has_file(U(name)));
		}
	}
}

TEST_F(PackTest, CorruptDirectoriesAreRefusedWhole) {
	const std::string good = build_pck({ { "res://good", "g" }, { "res://a.txt", "data" } });
	// Position of the second entry's offset field in `good`.
	const size_t second = 88 + (4 + 10 + 32) + 4 + 11;

	std::string huge_count = good;
	huge_count[84] = '\xff';
	huge_count[85] = '\xff';
	huge_count[86] = '\xff';
	huge_count[87] = '\x7f';

	std::string huge_path = good;
	for (int i = 0; i < 4; i++) {
		huge_path[second - 11 - 4 + i] = '\xff';
	}

	std::string past_end = good;
	set64(past_end, second, good.size() - 3);

	std::string wraps = good;
	set64(wraps, second, 0xFFFFFFFFFFFFFFF0ull);
	set64(wraps, second + 8, 0x20);

	std::string too_long = good;
	set64(too_long, second + 8, 5);

	// Two entries announced, the second's bytes missing.
	std::string short_dir = build_pck({ { "res://" + std::string(60, 'p'), "" } });
	short_dir[84] = 2;

	std::string bad_utf8 = build_pck({ { "res://good", "g" }, { "res://\xff\xfe", "x" } });

	struct Case {
		std::string name;
		std::string bytes;
		std::string error;
		std::string message;
	};
	const std::vector<Case> cases = {
		{ "truncated", "QNPC\x01\x00\x00\x00\x03\x00\x00\x00"s, "Condition \"pack_start > file_len || file_len - pack_start < PACK_HEADER_SIZE\" is true. Returned: false", "Pack header of '%' is truncated." },
		{ "count", huge_count, "Condition \"entry_count > (file_len - dir_start) / PACK_ENTRY_MIN_SIZE\" is true. Returned: false", "Pack entry count 2147483647 does not fit in '%'." },
		{ "pathlen", huge_path, "Condition \"sl > left - PACK_ENTRY_MIN_SIZE\" is true. Returned: false", "Pack entry path length 4294967295 runs past the end of '%'." },
		{ "shortdir", short_dir, "Condition \"left < PACK_ENTRY_MIN_SIZE\" is true. Returned: false", "Pack directory runs past the end of '%'." },
		{ "pastend", past_end, "Condition \"outside\" is true. Returned: false", "Pack entry 'res://a.txt' lies outside '%'." },
		{ "wraps", wraps, "Condition \"outside\" is true. Returned: false", "Pack entry 'res://a.txt' lies outside '%'." },
		{ "toolong", too_long, "Condition \"outside\" is true. Returned: false", "Pack entry 'res://a.txt' lies outside '%'." },
		{ "utf8", bad_utf8, "Condition \"invalid_utf8\" is true. Returned: false", "Pack entry path is not valid UTF-8 in '%'." },
	};
	for (const Case &c : cases) {
		std::string path = write_file(c.name + ".pck", c.bytes);
		ErrorCapture errors;
		EXPECT_EQ(pd->add_pack(U(path), false, 0), ERR_FILE_UNRECOGNIZED) << c.name;
		std::string message = c.message;
		message.replace(message.find('%'), 1, path);
		ASSERT_GE(errors.count(), 1u) << c.name;
		EXPECT_EQ(errors.last().error, c.error) << c.name;
		EXPECT_EQ(errors.last().message, message) << c.name;
		// Nothing of a refused pack is registered.
		EXPECT_FALSE(pd->has_file("res://good")) << c.name;
	}
}

TEST_F(PackTest, TrailerSizeLargerThanTheFileIsRefused) {
	std::string bytes = append_pck(std::string(100, 'e'), { { "res://t", "t" } }, 0);
	set64(bytes, bytes.size() - 12, bytes.size());
	std::string path = write_file("bad.x86_64", bytes);

	ErrorCapture errors;
	EXPECT_EQ(pd->add_pack(U(path), false, 0), ERR_FILE_UNRECOGNIZED);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"ds > len - PACK_TRAILER_SIZE\" is true. Returned: false");
	EXPECT_EQ(errors.last().message, "Pack size " + std::to_string(bytes.size()) + " in the trailer of '" + path + "' is larger than the file.");
}

TEST_F(PackTest, PathsOutsideResAreRefused) {
	const char *bad[] = { "res://../escape", "res://a/../../escape", "res://a\\..\\..\\escape", "/etc/passwd", "res:///etc/passwd", "user://settings", "C:/x", "..", "a/.." };
	for (const char *p : bad) {
		std::string path = write_file("bad.pck", build_pck({ { "res://good", "g" }, { p, "evil" } }));
		ErrorCapture errors;
		EXPECT_EQ(pd->add_pack(U(path), false, 0), ERR_FILE_UNRECOGNIZED) << p;
		ASSERT_EQ(errors.count(), 1u) << p;
		EXPECT_EQ(errors.last().error, "Condition \"!safe\" is true. Returned: false");
		EXPECT_EQ(errors.last().message, "Pack entry path is outside res://: '" + std::string(p) + "' in '" + path + "'.");
		EXPECT_FALSE(pd->has_file("res://good"));
		EXPECT_FALSE(pd->has_file(U(p)));
	}

	// Other sources registering paths meet the same rule.
	ErrorCapture errors;
	uint8_t md5[16] = {};
	pd->add_path("x.pck", "/etc/passwd", 10, 1, md5, nullptr, false);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!make_safe_path(p_path, path)\" is true.");
	EXPECT_EQ(errors.last().message, "Packed path is outside res://: '/etc/passwd'.");
	EXPECT_FALSE(pd->has_file("/etc/passwd"));
	EXPECT_FALSE(FileAccess::exists("/etc/passwd") && pd->has_file("/etc/passwd"));
}

// Pack files that cannot be opened

TEST_F(PackTest, MissingPackFileIsNotAnOpenedFile) {
	std::string pck = write_file("gone.pck", build_pck({ { "res://a.txt", "packed" } }));
	ASSERT_EQ(pd->add_pack(U(pck), false, 0), OK);
	ASSERT_EQ(unlink(pck.c_str()), 0);

	ErrorCapture errors;
	Error err = OK;
	FileAccess *f = FileAccess::open("res://a.txt", FileAccess::READ, &err);
	EXPECT_EQ(f, nullptr);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!f\" is true.");
	EXPECT_EQ(errors.last().message, "Can't open pack-referenced file '" + pck + "'.");

	// The project folder is the next place to look.
	write_file("res/a.txt", "disk");
	EXPECT_EQ(read_all("res://a.txt"), "disk");
}

TEST_F(PackTest, PackThatServesItselfIsNotOpenedForever) {
	// A pack loaded from res://self.pck that holds res://self.pck.
	write_file("res/self.pck", build_pck({ { "res://self.pck", "inner" } }));
	ASSERT_EQ(pd->add_pack("res://self.pck", false, 0), OK);
	const std::string on_disk = read_host(res + "/self.pck");

	ErrorCapture errors;
	EXPECT_EQ(read_all("res://self.pck"), on_disk);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed.");
	EXPECT_EQ(errors.last().message, "Packs refer to each other in a loop: cannot open 'res://self.pck'.");
}

} // namespace
