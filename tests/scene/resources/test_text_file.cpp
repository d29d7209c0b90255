#include "scene/resources/text_file.h"

#include "tests/scene/resources/scene_test_fixture.h"

// TextFile: the whole file as UTF-8 text, its failures, and reloading.

namespace {
struct TextFileTest : public SceneTextTest {};
} // namespace

TEST_F(TextFileTest, LoadsAndReloads) {
	Ref<TextFile> tf(memnew(TextFile));
	EXPECT_FALSE(tf->has_text());

	write_file("empty.txt", "");
	EXPECT_EQ(tf->load_text("res://empty.txt"), OK);
	EXPECT_FALSE(tf->has_text());
	EXPECT_EQ(tf->get_file_path(), "res://empty.txt");

	write_file("a.txt", std::string("\xEF\xBB\xBFh\xC3\xA9llo\nworld\0tail", 17));
	EXPECT_EQ(tf->load_text("res://a.txt"), OK);
	EXPECT_EQ(tf->get_text(), U("h\xC3\xA9llo\nworld")); // No byte-order mark; ends at the zero byte.

	tf->set_text("changed");
	EXPECT_EQ(tf->get_file_path(), "res://a.txt");
	tf->reload_from_file();
	EXPECT_EQ(tf->get_text(), U("h\xC3\xA9llo\nworld"));
}

TEST_F(TextFileTest, FailuresKeepTheText) {
	Ref<TextFile> tf(memnew(TextFile));
	write_file("a.txt", "kept");
	ASSERT_EQ(tf->load_text("res://a.txt"), OK);

	{
		ErrorCapture capture;
		EXPECT_NE(tf->load_text("res://missing.txt"), OK);
		EXPECT_EQ(capture.last().error, "Condition \"err\" is true. Returned: err");
		EXPECT_EQ(capture.last().message, "Cannot open TextFile 'res://missing.txt'.");
	}
	write_file("bad.txt", "ok \xFF\xFE bad");
	ErrorCapture capture;
	EXPECT_EQ(tf->load_text("res://bad.txt"), ERR_INVALID_DATA);
	EXPECT_EQ(capture.last().error, "Condition \"s.parse_utf8((const char *)w.ptr())\" is true. Returned: ERR_INVALID_DATA");
	EXPECT_EQ(capture.last().message, "Script 'res://bad.txt' contains invalid unicode (UTF-8), so it was not loaded. Please ensure that scripts are saved in valid UTF-8 unicode.");
	EXPECT_EQ(tf->get_text(), "kept");
	EXPECT_EQ(tf->get_file_path(), "res://a.txt");
}
