#include "core/io/logger.h"

#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

class RotatedFileLoggerTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_rotated_log");
		ASSERT_FALSE(dir.empty());
		os.user_data_dir = String::utf8(dir.c_str());
	}

	void TearDown() override {
		std::error_code ec;
		fs::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }
	String path(const std::string &p_name) const { return String::utf8(host(p_name).c_str()); }

	void write_raw(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(p_bytes.data(), 1, p_bytes.size(), f);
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

	std::set<std::string> entries(const std::string &p_sub = "") {
		std::set<std::string> out;
		for (const auto &e : fs::directory_iterator(host(p_sub))) {
			out.insert(e.path().filename().string());
		}
		return out;
	}
};

// The backup that a rotation makes now: the base name, the local date and
// time with "." between the time fields, and the extension.
static const std::regex NEW_BACKUP("quarn[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.log");

TEST_F(RotatedFileLoggerTest, KeepsTheNewestBackups) {
	write_raw("quarn.log", "previous run");
	const char *old[] = {
		"quarn2000-01-01T00.00.01.log",
		"quarn2000-01-01T00.00.02.log",
		"quarn2000-01-01T00.00.03.log",
		"quarn2000-01-01T00.00.04.log",
		"quarn2000-01-01T00.00.05.log",
		"quarn2000-01-01T00.00.06.log",
	};
	for (const char *name : old) {
		write_raw(name, name);
	}
	// Not backups: another extension, another base name, a directory.
	write_raw("quarn2000-01-01T00.00.00.txt", "other");
	write_raw("server2000-01-01T00.00.00.log", "other");
	fs::create_directory(host("quarn1999-01-01T00.00.00.log"));

	{
		ErrorCapture errors;
		RotatedFileLogger logger(path("quarn.log"), 5);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(read_raw("quarn.log"), ""); // Opened afresh.
	}

	std::set<std::string> names = entries();
	std::string new_backup;
	for (const std::string &n : names) {
		if (std::regex_match(n, NEW_BACKUP) && n.compare(0, 9, "quarn2000") != 0) {
			new_backup = n;
		}
	}
	ASSERT_NE(new_backup, "");
	EXPECT_EQ(read_raw(new_backup), "previous run");
	const std::set<std::string> expected = {
		"quarn.log",
		"quarn2000-01-01T00.00.04.log",
		"quarn2000-01-01T00.00.05.log",
		"quarn2000-01-01T00.00.06.log",
		new_backup,
		"quarn2000-01-01T00.00.00.txt",
		"server2000-01-01T00.00.00.log",
		"quarn1999-01-01T00.00.00.log",
	};
	EXPECT_EQ(names, expected);
}

TEST_F(RotatedFileLoggerTest, OneFileOrFewerOverwritesWithoutBackup) {
	for (int max_files : { 1, 0, -3 }) {
		SCOPED_TRACE(max_files);
		write_raw("quarn.log", "previous run");
		{
			RotatedFileLogger logger(path("quarn.log"), max_files);
			logger.logf("fresh\n");
		}
		EXPECT_EQ(read_raw("quarn.log"), "fresh\n");
		EXPECT_EQ(entries(), std::set<std::string>{ "quarn.log" });
	}
}

TEST_F(RotatedFileLoggerTest, BackupWithoutExtension) {
	write_raw("quarn", "previous run");
	{ RotatedFileLogger logger(path("quarn"), 3); }
	std::set<std::string> names = entries();
	ASSERT_EQ(names.size(), 2u);
	names.erase("quarn");
	EXPECT_TRUE(std::regex_match(*names.begin(), std::regex("quarn[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}"))) << *names.begin();
}

TEST_F(RotatedFileLoggerTest, MissingDirectoryIsCreated) {
	{
		RotatedFileLogger logger(path("a/b/c/quarn.log"), 5);
		logger.logf("%s %d\n", "line", 1);
	}
	EXPECT_EQ(read_raw("a/b/c/quarn.log"), "line 1\n");

	// The default kind of path, below the user data folder.
	{
		RotatedFileLogger logger("user://logs/quarn.log", 5);
		logger.logf("user data\n");
	}
	EXPECT_EQ(read_raw("logs/quarn.log"), "user data\n");
}

TEST_F(RotatedFileLoggerTest, MessagesAroundTheStackBufferAreWrittenWhole) {
	const std::string m511(511, 'a');
	const std::string m512(512, 'b');
	const std::string m4000(4000, 'c');
	{
		RotatedFileLogger logger(path("quarn.log"), 1);
		logger.logf("%s", m511.c_str());
		logger.logf("%s", m512.c_str());
		logger.logf("%s|%d", m4000.c_str(), 42);
		logger.logf("%s", "");
	}
	EXPECT_EQ(read_raw("quarn.log"), m511 + m512 + m4000 + "|42");
}

TEST_F(RotatedFileLoggerTest, ErrorsReachTheDiskAtOnceAndSwitchesApply) {
	RotatedFileLogger logger(path("quarn.log"), 1);
	logger.log_error("func", "file.cpp", 12, "code", "why", Logger::ERR_WARNING);
	// Flushed without closing.
	EXPECT_EQ(read_raw("quarn.log"), "WARNING: why\n   at: func (file.cpp:12) - code\n");

	_print_error_enabled = false;
	logger.logf_error("hidden\n");
	_print_error_enabled = true;
	_print_line_enabled = false;
	logger.logf("hidden\n");
	_print_line_enabled = true;
	logger.logf_error("shown\n");
	EXPECT_EQ(read_raw("quarn.log"), "WARNING: why\n   at: func (file.cpp:12) - code\nshown\n");
}

TEST_F(RotatedFileLoggerTest, UnopenableLogIsSilent) {
	fs::create_directory(host("quarn.log")); // A directory where the file should be.
	RotatedFileLogger logger(path("quarn.log"), 2);
	logger.logf("nowhere\n");
	logger.logf_error("nowhere\n");
	EXPECT_TRUE(fs::is_directory(host("quarn.log")));
}
