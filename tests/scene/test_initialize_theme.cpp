#include "scene/register_scene_types.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/theme.h"
#include "tests/scene/resources/font_double.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/scene_test_utils.h"

class InitializeThemeTest : public SceneTextTest {
protected:
	void SetUp() override {
		SceneTextTest::SetUp();
		register_test_font();
	}
	void TearDown() override {
		clear_default_theme();
		SceneTextTest::TearDown();
	}
	std::vector<std::string> theme_errors(const ErrorCapture &p_capture) const {
		std::vector<std::string> out;
		for (const ErrorRecord &r : p_capture.records) {
			if (r.function == "initialize_theme") {
				out.push_back(r.error);
			}
		}
		return out;
	}
	void save_font(const char *p_path) {
		Ref<TestFont> font;
		font.instance();
		ASSERT_EQ(ResourceSaver::save(p_path, font), OK);
	}
	void save_theme(const char *p_path) {
		Ref<Theme> theme;
		theme.instance();
		theme->set_constant("k", "T", 5);
		ASSERT_EQ(ResourceSaver::save(p_path, theme), OK);
	}
};

TEST_F(InitializeThemeTest, EmptyProjectDefinesTheSettings) {
	ErrorCapture capture;
	initialize_theme();
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_TRUE(Theme::get_project_default().is_null());

	std::vector<std::string> got;
	for (const Map<StringName, PropertyInfo>::Element *E = ps.get_custom_property_info().front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		if (p.name.begins_with("gui/theme/")) {
			got.push_back(u8(p.name) + " " + std::to_string(p.type) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage));
		}
	}
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "gui/theme/custom 4 15 *.tres,*.res,*.theme 4103",
	                   "gui/theme/custom_font 4 15 *.tres,*.res,*.font 4103",
	                   "gui/theme/use_hidpi 1 0  4103",
	               }));
	EXPECT_EQ(bool(ps.get("gui/theme/use_hidpi")), false);
	EXPECT_EQ(String(ps.get("gui/theme/custom")), "");
}

TEST_F(InitializeThemeTest, CustomThemeAndFontAreInstalled) {
	save_font("res://font.tres");
	save_theme("res://theme.tres");
	ps.set_setting("gui/theme/custom", "res://theme.tres");
	ps.set_setting("gui/theme/custom_font", "res://font.tres");
	ErrorCapture capture;
	initialize_theme();
	EXPECT_EQ(capture.count(), 0u);
	Ref<Theme> project = Theme::get_project_default();
	ASSERT_TRUE(project.is_valid());
	EXPECT_EQ(project->get_constant("k", "T"), 5);

	// The custom font is the last fallback of every theme.
	Ref<Theme> other;
	other.instance();
	Ref<Font> font = other->get_font("any", "T");
	ASSERT_TRUE(font.is_valid());
	EXPECT_EQ(font->get_path(), "res://font.tres");
}

TEST_F(InitializeThemeTest, LoadFailuresAreReportedAndStartUpGoesOn) {
	struct Case {
		const char *name;
		const char *theme_path;
		const char *font_path;
		std::vector<std::string> errors;
		bool project_theme;
	};
	const Case cases[] = {
		{ "missing font", "", "res://missing.tres", { "Error loading custom font 'res://missing.tres'" }, false },
		{ "theme of another type", "res://font.tres", "", { "Error loading custom theme 'res://font.tres'" }, false },
		{ "theme loads, font fails", "res://theme.tres", "res://theme.tres", { "Error loading custom font 'res://theme.tres'" }, true },
	};
	save_font("res://font.tres");
	save_theme("res://theme.tres");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ps.set_setting("gui/theme/custom", c.theme_path);
		ps.set_setting("gui/theme/custom_font", c.font_path);
		ErrorCapture capture;
		initialize_theme();
		EXPECT_EQ(theme_errors(capture), c.errors);
		EXPECT_EQ(Theme::get_project_default().is_valid(), c.project_theme);
		Ref<Theme> other;
		other.instance();
		EXPECT_TRUE(other->get_font("any", "T").is_null());
		clear_default_theme();
	}
}
