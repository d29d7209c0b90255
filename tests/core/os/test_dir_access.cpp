#include "core/os/dir_access.h"

#include "core/os/file_access.h"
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

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

// A project folder (res://) and a user data folder (user://) in a fresh
// temporary folder, with the host classes registered.
class DirAccessTest : public ::testing::Test {
protected:
	// The project settings store needs the name table before it is made.
	static void SetUpTestSuite() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
	}

	TestOS os;
	ProjectSettings ps;
	std::string dir;
	std::string res;
	std::string user;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_dir_access");
		ASSERT_FALSE(dir.empty());
		res = dir + "/res";
		user = dir + "/user";
		ASSERT_EQ(mkdir(res.c_str(), 0755), 0);
		ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
		ps.set_resource_path(U(res));
		os.user_data_dir = U(user);
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	void write_file(const std::string &p_host, const std::string &p_bytes) {
		FILE *f = fopen(p_host.c_str(), "wb");
		ASSERT_NE(f, nullptr) << p_host;
		ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		fclose(f);
	}

	std::string read_file(const std::string &p_host) {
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

	static bool is_dir(const std::string &p_host) {
		struct stat st;
		return stat(p_host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
	}

	static bool exists(const std::string &p_host) {
		struct stat st;
		return lstat(p_host.c_str(), &st) == 0;
	}

	// Every path below p_host (relative, "/" after directories), sorted.
	static std::vector<std::string> tree(const std::string &p_host) {
		std::vector<std::string> out;
		for (const auto &e : std::filesystem::recursive_directory_iterator(p_host)) {
			std::string rel = e.path().string().substr(p_host.size() + 1);
			if (e.is_directory() && !e.is_symlink()) {
				rel += "/";
			}
			out.push_back(rel);
		}
		std::sort(out.begin(), out.end());
		return out;
	}

	// name, is_dir, is_hidden of every listed entry, sorted.
	static std::vector<std::tuple<std::string, bool, bool>> listing(DirAccess *p_da) {
		std::vector<std::tuple<std::string, bool, bool>> out;
		EXPECT_EQ(p_da->list_dir_begin(), OK);
		for (String n = p_da->get_next(); n != ""; n = p_da->get_next()) {
			out.emplace_back(u8(n), p_da->current_is_dir(), p_da->current_is_hidden());
		}
		p_da->list_dir_end();
		std::sort(out.begin(), out.end());
		return out;
	}
};

// Creation and paths

TEST_F(DirAccessTest, CreateStartsAtTheVirtualRootOrTheWorkingFolder) {
	DirAccessRef r = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_TRUE(r);
	EXPECT_EQ(r->get_access_type(), DirAccess::ACCESS_RESOURCES);
	EXPECT_EQ(u8(r->get_current_dir()), "res://");

	DirAccessRef u = DirAccess::create_for_path("user://x");
	ASSERT_TRUE(u);
	EXPECT_EQ(u->get_access_type(), DirAccess::ACCESS_USERDATA);
	EXPECT_EQ(u8(u->get_current_dir()), "user://");

	DirAccessRef h = DirAccess::create_for_path(U(dir));
	ASSERT_TRUE(h);
	EXPECT_EQ(h->get_access_type(), DirAccess::ACCESS_FILESYSTEM);
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	EXPECT_EQ(u8(h->get_current_dir()), std::string(cwd));

	ErrorCapture errors;
	EXPECT_EQ(DirAccess::create(DirAccess::ACCESS_MAX), nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Index p_access = 3 is out of bounds (ACCESS_MAX = 3).");
}

TEST_F(DirAccessTest, FixPathKeepsVirtualPathsInsideTheirRoot) {
	DirAccessRef r = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	DirAccessRef u = DirAccess::create(DirAccess::ACCESS_USERDATA);
	DirAccessRef h = DirAccess::create_for_path("/");
	struct Case {
		DirAccess *da;
		std::string in;
		std::string out;
	};
	const Case cases[] = {
		{ r, "res://x", res + "/x" },
		{ r, "res://", res + "/" },
		{ r, "res://a/../b/./c", res + "/b/c" },
		{ r, "res://../../etc/passwd", res + "/etc/passwd" },
		{ r, "res://a/../../..", res + "/" },
		{ r, "user://x", "user://x" },
		{ r, "/abs/x", "/abs/x" },
		{ u, "user://a/b", user + "/a/b" },
		{ u, "user://../../x", user + "/x" },
		{ u, "res://x", "res://x" },
		{ h, "res://x", "res://x" },
		{ h, "/a/../b", "/a/../b" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(c.da->fix_path(U(c.in))), c.out) << c.in;
	}

	// Without a folder the prefix is only removed.
	ps.set_resource_path("");
	EXPECT_EQ(u8(r->fix_path("res://a/../../x")), "x");
}

TEST_F(DirAccessTest, OpenExistsAndFullPath) {
	ASSERT_EQ(mkdir((res + "/a").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((res + "/a/b").c_str(), 0755), 0);

	Error err = ERR_BUG;
	DirAccessRef da = DirAccess::open("res://a/b", &err);
	ASSERT_TRUE(da);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://a/b");

	err = ERR_BUG;
	EXPECT_EQ(DirAccess::open("res://missing", &err), nullptr);
	EXPECT_EQ(err, ERR_INVALID_PARAMETER);

	EXPECT_TRUE(DirAccess::exists("res://a"));
	EXPECT_TRUE(DirAccess::exists(U(res + "/a/b")));
	EXPECT_FALSE(DirAccess::exists("res://a/c"));

	EXPECT_EQ(u8(DirAccess::get_full_path("a/b", DirAccess::ACCESS_RESOURCES)), "res://a/b");
	EXPECT_EQ(u8(DirAccess::get_full_path("user://", DirAccess::ACCESS_USERDATA)), "user://");
}

// Listing and moving around

TEST_F(DirAccessTest, ListingNamesKindsAndHiddenEntries) {
	ASSERT_EQ(mkdir((res + "/sub").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((res + "/.cache").c_str(), 0755), 0);
	write_file(res + "/b.txt", "b");
	write_file(res + "/.hidden", "h");
	ASSERT_EQ(symlink((res + "/sub").c_str(), (res + "/link").c_str()), 0);

	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	std::vector<std::tuple<std::string, bool, bool>> expected = {
		{ ".", true, false },
		{ "..", true, false },
		{ ".cache", true, true },
		{ ".hidden", false, true },
		{ "b.txt", false, false },
		{ "link", true, false },
		{ "sub", true, false },
	};
	EXPECT_EQ(listing(da), expected);

	// A listing ended early can be started again.
	ASSERT_EQ(da->list_dir_begin(), OK);
	EXPECT_NE(u8(da->get_next()), "");
	da->list_dir_end();
	EXPECT_EQ(u8(da->get_next()), "");
	EXPECT_EQ(listing(da).size(), expected.size());
}

TEST_F(DirAccessTest, ChangeDirStaysInsideTheRoot) {
	ASSERT_EQ(mkdir((res + "/a").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((res + "/a/b").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((dir + "/outside").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((res + "/outside").c_str(), 0755), 0);
	write_file(res + "/file", "x");

	struct Case {
		std::string from;
		std::string to;
		Error err;
		std::string after;
	};
	const Case cases[] = {
		{ "res://", "a", OK, "res://a" },
		{ "res://", "a/b", OK, "res://a/b" },
		{ "res://a/b", "..", OK, "res://a" },
		{ "res://a/b", "../..", OK, "res://" },
		{ "res://a", "b/../b/./", OK, "res://a/b" },
		{ "res://", "..", OK, "res://" },
		{ "res://a", "../../../..", OK, "res://" },
		// ".." cannot climb above the root: these name res://outside.
		{ "res://a", "res://../../outside", OK, "res://outside" },
		{ "res://a", "../../outside", OK, "res://outside" },
		{ "res://", res + "/a/b", OK, "res://a/b" },
		{ "res://a", dir + "/outside", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "/", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "missing", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "res://file", ERR_INVALID_PARAMETER, "res://a" },
		{ "res://a", "user://", ERR_INVALID_PARAMETER, "res://a" },
	};
	for (const Case &c : cases) {
		DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
		ASSERT_EQ(da->change_dir(U(c.from)), OK) << c.from;
		EXPECT_EQ(da->change_dir(U(c.to)), c.err) << c.from << " -> " << c.to;
		EXPECT_EQ(u8(da->get_current_dir()), c.after) << c.from << " -> " << c.to;
	}

	// A host handle goes anywhere.
	DirAccessRef h = DirAccess::create_for_path(U(dir));
	EXPECT_EQ(h->change_dir(U(dir + "/outside")), OK);
	EXPECT_EQ(h->change_dir(".."), OK);
	EXPECT_EQ(u8(h->get_current_dir()), dir);
}

TEST_F(DirAccessTest, CurrentDriveIsTheFirstMatchingDrive) {
	class Drives : public DirAccessUnix {
	public:
		std::vector<std::string> drives;
		int get_drive_count() override { return (int)drives.size(); }
		String get_drive(int p_drive) override { return U(drives[p_drive]); }
	};
	Drives d;
	ASSERT_EQ(d.change_dir(U(res)), OK);
	EXPECT_EQ(d.get_current_drive(), 0);
	d.drives = { "/nowhere", u8(U(res).to_upper()) };
	EXPECT_EQ(d.get_current_drive(), 1);
	d.drives = { "/nowhere" };
	EXPECT_EQ(d.get_current_drive(), 0);
}

// Making, removing, renaming

TEST_F(DirAccessTest, MakeDirErrorCodesAndPermissions) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	write_file(res + "/file", "x");

	mode_t mask = umask(0022);
	EXPECT_EQ(da->make_dir("d"), OK);
	umask(mask);
	struct stat st;
	ASSERT_EQ(stat((res + "/d").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0755u);

	EXPECT_EQ(da->make_dir("res://d"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(da->make_dir("file"), ERR_CANT_CREATE);
	EXPECT_EQ(da->make_dir("missing/d"), ERR_CANT_CREATE);

	mask = umask(0);
	EXPECT_EQ(da->make_dir("open"), OK);
	umask(mask);
	ASSERT_EQ(stat((res + "/open").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0775u);
}

TEST_F(DirAccessTest, MakeDirRecursive) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_USERDATA);
	EXPECT_EQ(da->make_dir_recursive(""), OK);
	EXPECT_EQ(da->make_dir_recursive("user://a/b/c"), OK);
	EXPECT_TRUE(is_dir(user + "/a/b/c"));
	EXPECT_EQ(da->make_dir_recursive("user://a/b/c"), OK);

	// Relative to the current directory; ".." cannot climb above the root.
	ASSERT_EQ(da->change_dir("a"), OK);
	EXPECT_EQ(da->make_dir_recursive("x/./y"), OK);
	EXPECT_TRUE(is_dir(user + "/a/x/y"));
	EXPECT_EQ(da->make_dir_recursive("user://../../z"), OK);
	EXPECT_TRUE(is_dir(user + "/z"));
	EXPECT_FALSE(exists(dir + "/z"));

	// Host paths from "/".
	DirAccessRef h = DirAccess::create_for_path("/");
	EXPECT_EQ(h->make_dir_recursive(U(dir + "/h/i")), OK);
	EXPECT_TRUE(is_dir(dir + "/h/i"));

	ErrorCapture errors;
	EXPECT_EQ(h->make_dir_recursive("//server"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(h->make_dir_recursive("//server/share"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"pos < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(errors.records[1].error, "Condition \"pos < 0\" is true. Returned: ERR_INVALID_PARAMETER");

	errors.clear();
	write_file(user + "/f", "x");
	EXPECT_EQ(da->make_dir_recursive("user://f/g"), ERR_CANT_CREATE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: err");
	EXPECT_EQ(errors.last().message, "Could not create directory: user://f");
}

TEST_F(DirAccessTest, EraseContentsRecursiveKeepsTheDirectory) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_EQ(da->make_dir("empty"), OK);
	ASSERT_EQ(da->change_dir("empty"), OK);
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_TRUE(is_dir(res + "/empty"));

	ASSERT_EQ(da->make_dir_recursive("res://t/a/b"), OK);
	ASSERT_EQ(da->make_dir_recursive("res://t/c"), OK);
	write_file(res + "/t/f1", "1");
	write_file(res + "/t/.f2", "2");
	write_file(res + "/t/a/f3", "3");
	write_file(res + "/t/a/b/f4", "4");
	write_file(res + "/keep", "k");

	// A link to a folder outside the tree: the link goes, the folder stays.
	ASSERT_EQ(mkdir((dir + "/outside").c_str(), 0755), 0);
	write_file(dir + "/outside/precious", "p");
	ASSERT_EQ(symlink((dir + "/outside").c_str(), (res + "/t/a/out").c_str()), 0);

	ASSERT_EQ(da->change_dir("res://t"), OK);
	EXPECT_EQ(da->erase_contents_recursive(), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://t");
	EXPECT_TRUE(tree(res + "/t").empty());
	EXPECT_EQ(read_file(res + "/keep"), "k");
	EXPECT_EQ(read_file(dir + "/outside/precious"), "p");
}

TEST_F(DirAccessTest, RemoveAndRename) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	write_file(res + "/f", "data");
	ASSERT_EQ(mkdir((res + "/d").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((res + "/full").c_str(), 0755), 0);
	write_file(res + "/full/x", "x");
	ASSERT_EQ(symlink((res + "/full").c_str(), (res + "/link").c_str()), 0);

	EXPECT_EQ(da->rename("f", "res://g"), OK);
	EXPECT_EQ(read_file(res + "/g"), "data");
	EXPECT_FALSE(exists(res + "/f"));
	EXPECT_EQ(da->rename("f", "h"), FAILED);

	EXPECT_EQ(da->remove("g"), OK);
	EXPECT_FALSE(exists(res + "/g"));
	EXPECT_EQ(da->remove("res://d"), OK);
	EXPECT_FALSE(exists(res + "/d"));
	EXPECT_EQ(da->remove("full"), FAILED);
	EXPECT_EQ(da->remove("missing"), FAILED);
	// The link goes, not what it points to.
	EXPECT_EQ(da->remove("link"), OK);
	EXPECT_FALSE(exists(res + "/link"));
	EXPECT_EQ(read_file(res + "/full/x"), "x");
}

TEST_F(DirAccessTest, ExistenceAndLinks) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_EQ(mkdir((res + "/d").c_str(), 0755), 0);
	write_file(res + "/d/f", "x");

	ASSERT_EQ(da->change_dir("d"), OK);
	EXPECT_TRUE(da->file_exists("f"));
	EXPECT_TRUE(da->file_exists("res://d/f"));
	EXPECT_FALSE(da->file_exists("res://d"));
	EXPECT_TRUE(da->dir_exists(".."));
	EXPECT_TRUE(da->dir_exists("res://d"));
	EXPECT_FALSE(da->dir_exists("f"));
	EXPECT_FALSE(da->file_exists("missing"));
	EXPECT_GT(da->get_space_left(), 0u);

	EXPECT_EQ(da->create_link("f", "l"), OK);
	EXPECT_TRUE(da->is_link("l"));
	EXPECT_FALSE(da->is_link("f"));
	EXPECT_EQ(u8(da->read_link("res://d/l")), "f");
	EXPECT_EQ(read_file(res + "/d/l"), "x");
	EXPECT_EQ(da->create_link("f", "l"), FAILED);
}

// Copies

TEST_F(DirAccessTest, CopyFiles) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);

	// Several blocks, zero bytes included.
	std::string big;
	for (int i = 0; i < 200000; i++) {
		big += char((i * 7) & 0xFF);
	}
	write_file(res + "/big", big);
	write_file(res + "/empty", "");

	EXPECT_EQ(da->copy("res://big", "user://big"), OK);
	EXPECT_EQ(read_file(user + "/big"), big);

	EXPECT_EQ(da->copy("res://empty", "user://empty"), OK);
	EXPECT_EQ(read_file(user + "/empty"), "");

	EXPECT_EQ(da->copy("res://empty", "user://mode", 0640), OK);
	struct stat st;
	ASSERT_EQ(stat((user + "/mode").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0640u);

	ErrorCapture errors;
	EXPECT_EQ(da->copy("res://missing", "user://x"), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(da->copy("res://big", "user://no/dir/x"), ERR_FILE_NOT_FOUND);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"err != OK\" is true. Returned: err");
	EXPECT_EQ(errors.records[0].message, "Failed to open res://missing");
	EXPECT_EQ(errors.records[1].message, "Failed to open user://no/dir/x");
	EXPECT_FALSE(exists(user + "/x"));
}

TEST_F(DirAccessTest, CopyDirRecursiveIntoNewDestination) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_EQ(da->make_dir_recursive("res://src/a/b"), OK);
	ASSERT_EQ(da->make_dir_recursive("res://src/empty"), OK);
	write_file(res + "/src/f", "F");
	write_file(res + "/src/a/g", "G");
	write_file(res + "/src/a/b/h", std::string("H\0H", 3));
	ASSERT_EQ(symlink("f", (res + "/src/lf").c_str()), 0);
	ASSERT_EQ(da->change_dir("src/a"), OK);

	EXPECT_EQ(da->copy_dir("res://src", "user://out/deep"), OK);
	EXPECT_EQ(u8(da->get_current_dir()), "res://src/a");

	std::vector<std::string> expected = { "a/", "a/b/", "a/b/h", "a/g", "empty/", "f", "lf" };
	EXPECT_EQ(tree(user + "/out/deep"), expected);
	EXPECT_EQ(read_file(user + "/out/deep/a/b/h"), std::string("H\0H", 3));
	// Without copy_links a link is copied as the file it points to.
	struct stat st;
	ASSERT_EQ(lstat((user + "/out/deep/lf").c_str(), &st), 0);
	EXPECT_TRUE(S_ISREG(st.st_mode));

	// With copy_links it is made again as a link.
	EXPECT_EQ(da->copy_dir("res://src", "user://links", -1, true), OK);
	ASSERT_EQ(lstat((user + "/links/lf").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(read_file(user + "/links/lf"), "F");
}

TEST_F(DirAccessTest, CopyDirFailuresKeepTheCurrentDirectory) {
	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	ASSERT_EQ(da->make_dir_recursive("res://src/sub"), OK);
	write_file(res + "/src/sub/x", "x");
	ASSERT_EQ(da->change_dir("src"), OK);

	ErrorCapture errors;
	EXPECT_EQ(da->copy_dir("res://missing", "user://o"), ERR_FILE_NOT_FOUND);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!dir_exists(p_from)\" is true. Returned: ERR_FILE_NOT_FOUND");
	EXPECT_EQ(errors.last().message, "Source directory doesn't exist.");

	// A file where the destination should be.
	errors.clear();
	write_file(user + "/blocked", "");
	EXPECT_EQ(da->copy_dir("res://src", "user://blocked/o"), ERR_CANT_CREATE);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Could not create directory: user://blocked");
	EXPECT_EQ(errors.records[1].error, "Condition \"err != OK\" is true. Returned: err");
	EXPECT_EQ(errors.records[1].message, "Cannot create directory 'user://blocked/o'.");

	// A file in the way of a subdirectory, found while recursing.
	errors.clear();
	ASSERT_EQ(mkdir((user + "/o").c_str(), 0755), 0);
	write_file(user + "/o/sub", "");
	EXPECT_EQ(da->copy_dir("res://src", "user://o"), ERR_CANT_CREATE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot create directory 'user://o/sub'.");
	EXPECT_EQ(u8(da->get_current_dir()), "res://src");

	// The failure deep inside is passed up, and the handle goes back.
	errors.clear();
	ASSERT_EQ(da->make_dir_recursive("res://src/sub/deeper"), OK);
	ASSERT_EQ(unlink((user + "/o/sub").c_str()), 0);
	ASSERT_EQ(mkdir((user + "/o/sub").c_str(), 0755), 0);
	write_file(user + "/o/sub/deeper", "");
	EXPECT_EQ(da->copy_dir("res://src", "user://o"), ERR_CANT_CREATE);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "Cannot create directory 'user://o/sub/deeper'.");
	EXPECT_EQ(errors.records[1].error, "Method failed. Returning: err");
	EXPECT_EQ(errors.records[1].message, "Failed to copy recursively.");
	EXPECT_EQ(u8(da->get_current_dir()), "res://src");
}

TEST_F(DirAccessTest, CopyDirOfAFolderOutsideTheRootCopiesNothingElse) {
	// The source exists but a res:// handle cannot enter it: the copy must
	// not walk the handle's own directory instead.
	ASSERT_EQ(mkdir((dir + "/outside").c_str(), 0755), 0);
	write_file(dir + "/outside/o", "o");
	write_file(res + "/mine", "m");

	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	EXPECT_EQ(da->copy_dir(U(dir + "/outside"), "user://copy"), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(tree(user + "/copy").empty());
	EXPECT_EQ(u8(da->get_current_dir()), "res://");
}

} // namespace

TEST_F(DirAccessTest, DriveListFromHomeAndBookmarks) {
	const char *old_home = getenv("HOME");
	const std::string saved = old_home ? old_home : "";
	const std::string home = dir + "/home";
	ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
	ASSERT_EQ(mkdir((home + "/.config").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((home + "/.config/gtk-3.0").c_str(), 0755), 0);
	write_file(home + "/.config/gtk-3.0/bookmarks",
	    "file:///srv/My%20Games Games label\n"
	    "sftp://host/ignored\n"
	    "file://\n"
	    "file:///" +
	        home.substr(1) + "\n"
	                         "file:///a/b\n");

	DirAccessRef d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	setenv("HOME", home.c_str(), 1);
	std::vector<std::string> drives;
	for (int i = 0; i < d->get_drive_count(); i++) {
		drives.push_back(u8(d->get_drive(i)));
	}
	// Sorted, each once; the label and the other schemes dropped.
	std::vector<std::string> expected = { "/", "/a/b", "/srv/My Games", home };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(drives, expected);
	EXPECT_TRUE(d->drives_are_shortcuts());

	{
		ErrorCapture errors;
		EXPECT_EQ(u8(d->get_drive(99)), "");
		EXPECT_EQ(errors.count(), 1u);
	}

	unsetenv("HOME");
	EXPECT_EQ(d->get_drive_count(), 1);
	EXPECT_EQ(u8(d->get_drive(0)), "/");
	if (old_home) {
		setenv("HOME", saved.c_str(), 1);
	}
}
