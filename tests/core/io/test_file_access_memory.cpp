#include "core/io/file_access_memory.h"

#include "core/project_settings.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_utils.h"

#include "tests/core/io/line_reading_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

Vector<uint8_t> V(const std::string &p_bytes) {
	Vector<uint8_t> out;
	out.resize(int(p_bytes.size()));
	for (size_t i = 0; i < p_bytes.size(); i++) {
		out.write[int(i)] = uint8_t(p_bytes[i]);
	}
	return out;
}

std::string S(const Vector<uint8_t> &p_bytes) {
	return std::string((const char *)p_bytes.ptr(), size_t(p_bytes.size()));
}

// Memory files serve every host path while a test runs; the registry is
// emptied afterwards.
class FileAccessMemoryTest : public ::testing::Test {
protected:
	uint8_t ten[10] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };

	void SetUp() override {
		FileAccessMemory::cleanup();
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
	}

	void TearDown() override {
		FileAccessMemory::cleanup();
		FileAccessUnix::make_default_unix();
	}

	std::string contents(const String &p_name) {
		FileAccessRef f = FileAccess::open(p_name, FileAccess::READ);
		if (!f) {
			return "<missing>";
		}
		std::string out(size_t(f->get_len()), '\0');
		f->get_buffer((uint8_t *)&out[0], int64_t(out.size()));
		return out;
	}
};

} // namespace

TEST_F(FileAccessMemoryTest, ReadsPastTheEndAreCutShortButMoveThePosition) {
	FileAccessMemory f;
	ASSERT_EQ(f.open_custom(ten, 10), OK);
	EXPECT_TRUE(f.is_open());
	EXPECT_EQ(f.get_len(), 10u);

	uint8_t buf[16] = {};
	ErrorCapture errors;
	EXPECT_EQ(f.get_buffer(buf, 16), 10);
	EXPECT_EQ(std::string((char *)buf, 10), "0123456789");
	EXPECT_EQ(f.get_position(), 16u);
	EXPECT_EQ(f.get_buffer(buf, 4), 0);
	EXPECT_EQ(f.get_position(), 20u);
	ASSERT_EQ(errors.count(), 2u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Reading less data than requested");
		EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
	}
}

TEST_F(FileAccessMemoryTest, EndOfFileAndErrorDifferAtExactlyTheEnd) {
	FileAccessMemory f;
	f.open_custom(ten, 10);
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(f.get_error(), OK);
		EXPECT_EQ(f.get_8(), ten[i]);
	}
	EXPECT_EQ(f.get_error(), ERR_FILE_EOF);
	EXPECT_FALSE(f.eof_reached());
	EXPECT_EQ(f.get_8(), 0);
	EXPECT_TRUE(f.eof_reached());

	// Seeking anywhere is allowed; reading there gives zeros.
	f.seek(1000);
	EXPECT_EQ(f.get_position(), 1000u);
	EXPECT_EQ(f.get_8(), 0);
	f.seek_end(-3);
	EXPECT_EQ(f.get_8(), '7');
	// Wider reads come from the base class.
	f.seek(0);
	EXPECT_EQ(f.get_16(), 0x3130u);
	EXPECT_EQ(f.get_line(), "23456789");
}

// Lines are searched in the bytes in place: the same lines, positions and
// end flags as reading a byte at a time.
TEST_F(FileAccessMemoryTest, LinesMatchByteReads) {
	for (const std::string &c : line_reading_cases()) {
		FileAccessMemory f;
		FileAccessMemory reference;
		f.open_custom((const uint8_t *)c.data(), c.size());
		reference.open_custom((const uint8_t *)c.data(), c.size());
		expect_same_lines(&f, &reference, c);
	}
}

TEST_F(FileAccessMemoryTest, WritesStayInsideTheBytes) {
	FileAccessMemory f;
	f.open_custom(ten, 10);
	ErrorCapture errors;

	f.seek(10);
	f.store_8('X');
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"pos >= length\" is true.");
	EXPECT_EQ(f.get_position(), 10u);

	errors.clear();
	f.seek(8);
	const uint8_t abcd[4] = { 'a', 'b', 'c', 'd' };
	f.store_buffer(abcd, 4);
	EXPECT_EQ(std::string((char *)ten, 10), "01234567ab");
	EXPECT_EQ(f.get_position(), 12u);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Writing less data than requested");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	errors.clear();
	f.seek(0);
	f.store_8('Z');
	f.store_16(0x4241);
	EXPECT_EQ(std::string((char *)ten, 10), "ZAB34567ab");
	f.flush();
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(FileAccessMemoryTest, ClosedFilesAndNullBuffersReportTheirLines) {
	FileAccessMemory f;
	uint8_t buf[4];
	struct Case {
		const char *error;
		std::function<void()> op;
	};
	const Case cases[] = {
		{ "Condition \"!data\" is true.", [&] { f.seek(1); } },
		{ "Condition \"!data\" is true.", [&] { f.seek_end(0); } },
		{ "Condition \"!data\" is true.", [&] { f.store_8(1); } },
		{ "Condition \"!data\" is true.", [&] { f.store_buffer(buf, 4); } },
		{ "Condition \"!data\" is true.", [&] { f.flush(); } },
		{ "Condition \"!data\" is true. Returned: 0", [&] { EXPECT_EQ(f.get_position(), 0u); } },
		{ "Condition \"!data\" is true. Returned: 0", [&] { EXPECT_EQ(f.get_len(), 0u); } },
		{ "Condition \"!data\" is true. Returned: 0", [&] { EXPECT_EQ(f.get_8(), 0); } },
		{ "Condition \"!data\" is true. Returned: -1", [&] { EXPECT_EQ(f.get_buffer(buf, 4), -1); } },
		{ "Condition \"!p_dst && p_length > 0\" is true. Returned: -1", [&] { EXPECT_EQ(f.get_buffer(nullptr, 4), -1); } },
		{ "Condition \"!p_src && p_length > 0\" is true.", [&] { f.store_buffer(nullptr, 4); } },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		c.op();
		ASSERT_EQ(errors.count(), 1u) << c.error;
		EXPECT_EQ(errors.last().error, c.error);
	}
	EXPECT_FALSE(f.is_open());

	// Closing forgets the bytes without freeing them.
	f.open_custom(ten, 10);
	f.close();
	EXPECT_FALSE(f.is_open());
	EXPECT_EQ(ten[0], '0');
}

TEST_F(FileAccessMemoryTest, RegisteredFilesAreServedByName) {
	const String name = "/virtual/a.txt";
	{
		ErrorCapture errors;
		FileAccessMemory f;
		EXPECT_FALSE(f.file_exists(name));
		EXPECT_EQ(f.reopen(name, FileAccess::READ), ERR_FILE_NOT_FOUND);
		EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND" });
	}

	Vector<uint8_t> original = V("hello");
	FileAccessMemory::register_file(name, original);
	FileAccessMemory::register_file("/virtual/b.txt", V("other"));
	EXPECT_EQ(contents(name), "hello");
	EXPECT_TRUE(FileAccess::exists(name));

	{
		ErrorCapture errors;
		EXPECT_EQ(FileAccess::open("/virtual/c.txt", FileAccess::READ), nullptr);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!E\" is true. Returned: ERR_FILE_NOT_FOUND");
		EXPECT_EQ(errors.last().message, "Can't find file '/virtual/c.txt'.");
	}

	// Writes change the registered bytes for later opens, not the caller's
	// copy; the mode flags are ignored.
	{
		FileAccessRef f = FileAccess::open(name, FileAccess::READ);
		ASSERT_TRUE(f);
		EXPECT_EQ(f->get_path(), "");
		f->store_string("J");
	}
	EXPECT_EQ(contents(name), "Jello");
	EXPECT_EQ(S(original), "hello");

	// A second registration replaces the first.
	FileAccessMemory::register_file(name, V("bye"));
	EXPECT_EQ(contents(name), "bye");

	EXPECT_EQ(FileAccess::get_modified_time(name), 0u);
	EXPECT_EQ(FileAccess::get_unix_permissions(name), 0u);
	EXPECT_EQ(FileAccess::set_unix_permissions(name, 0644), FAILED);

	// After cleanup there is no registry at all.
	FileAccessMemory::cleanup();
	ErrorCapture errors;
	EXPECT_FALSE(FileAccess::exists(name));
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!files\" is true. Returned: ERR_FILE_NOT_FOUND" });
}

TEST_F(FileAccessMemoryTest, AnEmptyRegisteredArrayOpensClosed) {
	FileAccessMemory::register_file("/empty", Vector<uint8_t>());
	FileAccessMemory f;
	EXPECT_EQ(f.reopen("/empty", FileAccess::READ), OK);
	EXPECT_FALSE(f.is_open());
	ErrorCapture errors;
	EXPECT_EQ(f.get_len(), 0u);
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!data\" is true. Returned: 0" });
}

TEST_F(FileAccessMemoryTest, ProjectPathsAreRegisteredByTheirHostPath) {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	ProjectSettings settings;
	settings.set_resource_path("/project");
	FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_RESOURCES);

	FileAccessMemory::register_file("res://data/x.bin", V("xyz"));
	// A project path finds it through the resource class's path fixing, a
	// host path directly.
	EXPECT_EQ(contents("res://data/x.bin"), "xyz");
	EXPECT_EQ(contents("/project/data/x.bin"), "xyz");
	ErrorCapture errors;
	EXPECT_EQ(contents("res://data/y.bin"), "<missing>");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Can't find file 'res://data/y.bin'.");
}
