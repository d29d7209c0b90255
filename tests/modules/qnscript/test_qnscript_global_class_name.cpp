#include "core/engine.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace qnscript_test;

// Scripts in a temporary folder, read back by the language's global class
// lookup (which reads the text without compiling it).
class QNScriptGlobalClassName : public QNScriptTest {
protected:
	std::string dir;
	Engine *engine = nullptr;

	void SetUp() override {
		QNScriptTest::SetUp();
		FileAccessUnix::make_default_unix();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		dir = make_temp_dir("quarn_qnclass");
		ASSERT_FALSE(dir.empty());
	}
	void TearDown() override {
		Engine::get_singleton()->set_editor_hint(false);
		if (engine) {
			memdelete(engine);
		}
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
		QNScriptTest::TearDown();
	}

	String path(const char *p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }
	void write(const char *p_name, const std::string &p_text) const {
		std::ofstream out(dir + "/" + p_name, std::ios::binary);
		out << p_text;
	}
	std::string base_of(const char *p_name) {
		String base = "untouched";
		lang->get_global_class_name(path(p_name), &base);
		return u8(base);
	}
};

TEST_F(QNScriptGlobalClassName, NameAndBaseType) {
	write("base.qn", "extends Node2D\nclass Inner extends Sprite:\n\tpass\n");
	write("hero.qn", "class_name Hero\r\nextends \"" + dir + "/base.qn\"\r\nvar hp = 3\r\n");
	write("inner.qn", "extends \"" + dir + "/base.qn\".Inner\n");
	write("plain.qn", "var a = 1\n");
	write("chain.qn", "extends A.B\n");
	write("broken.qn", "class_name Broken\nvar = \n");

	String base;
	EXPECT_EQ(u8(lang->get_global_class_name(path("hero.qn"), &base)), "Hero");
	EXPECT_EQ(u8(base), "Node2D");
	EXPECT_EQ(base_of("inner.qn"), "Sprite");
	EXPECT_EQ(u8(lang->get_global_class_name(path("plain.qn"))), "");
	EXPECT_EQ(base_of("plain.qn"), "Reference");
	// A dotted chain without a file names no class this lookup can find.
	EXPECT_EQ(base_of("chain.qn"), "untouched");
	// The parse result does not matter, only what the tree holds.
	EXPECT_EQ(u8(lang->get_global_class_name(path("broken.qn"))), "Broken");
}

TEST_F(QNScriptGlobalClassName, IconPathInTheEditor) {
	write("icon.png", "not really an image");
	write("hero.qn", "class_name Hero, \"icon.png\"\n");
	write("abs.qn", "class_name Abs, \"" + dir + "/icon.png\"\n");

	// Outside the editor the icon is not kept.
	String icon = "untouched";
	EXPECT_EQ(u8(lang->get_global_class_name(path("hero.qn"), nullptr, &icon)), "Hero");
	EXPECT_EQ(u8(icon), "");

	Engine::get_singleton()->set_editor_hint(true);
	EXPECT_EQ(u8(lang->get_global_class_name(path("hero.qn"), nullptr, &icon)), "Hero");
	EXPECT_EQ(u8(icon), dir + "/icon.png");
	EXPECT_EQ(u8(lang->get_global_class_name(path("abs.qn"), nullptr, &icon)), "Abs");
	EXPECT_EQ(u8(icon), dir + "/icon.png");
}

} // namespace
