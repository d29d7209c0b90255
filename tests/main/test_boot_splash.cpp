// Start-up's clear colour, boot splash and application icon, over a
// recording visual server: which image goes to the server with which
// background and flags, the error for a splash that cannot be loaded, and
// the icon handed to the OS.

#include "core/engine.h"
#include "core/image.h"
#include "core/project_settings.h"
#include "main/main.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <gtest/gtest.h>

namespace {

class IconOS : public TestOS {
public:
	std::vector<Ref<Image>> icons;
	virtual void set_icon(const Ref<Image> &p_icon) override { icons.push_back(p_icon); }
};

class BootSplashTest : public ::testing::Test {
protected:
	IconOS os;
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	RecordingVisualServer *vs = nullptr;
	ErrorCapture errors;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		settings = memnew(ProjectSettings);
		GLOBAL_DEF("rendering/environment/default_clear_color", Color(0.3, 0.3, 0.3));
		GLOBAL_DEF("application/boot_splash/show_image", true);
		GLOBAL_DEF("application/boot_splash/image", String());
		GLOBAL_DEF("application/boot_splash/fullsize", true);
		GLOBAL_DEF("application/boot_splash/use_filter", true);
		GLOBAL_DEF("application/boot_splash/bg_color", Color(0.14, 0.14, 0.14));
		vs = memnew(RecordingVisualServer);
		errors.clear();
	}

	void TearDown() override {
		if (vs) {
			memdelete(vs);
		}
		memdelete(settings);
		if (engine) {
			memdelete(engine);
		}
	}

	static std::string size_of(const Ref<Image> &p_image) {
		return p_image.is_valid() ? std::to_string(p_image->get_width()) + "x" + std::to_string(p_image->get_height()) : "none";
	}
};

TEST_F(BootSplashTest, DefaultsShowTheBuiltInSplashOnItsBackground) {
	settings->set("rendering/environment/default_clear_color", Color(0.5, 0.25, 0));
	Main::show_boot_splash();
	EXPECT_EQ(vs->calls, (std::vector<std::string>{ "set_default_clear_color", "set_default_clear_color", "set_boot_image", "set_default_clear_color" }));
	ASSERT_EQ(vs->clear_colors.size(), 3u);
	EXPECT_EQ(vs->clear_colors[0], Color(0.5, 0.25, 0));
	EXPECT_EQ(vs->clear_colors[1], Color(0.14, 0.14, 0.14));
	EXPECT_EQ(vs->clear_colors[2], Color(0.5, 0.25, 0));
	ASSERT_EQ(vs->boot_images.size(), 1u);
	EXPECT_EQ(size_of(vs->boot_images[0].image), "800x600");
	EXPECT_EQ(vs->boot_images[0].color, Color(0.14, 0.14, 0.14));
	EXPECT_FALSE(vs->boot_images[0].scale);
	EXPECT_TRUE(vs->boot_images[0].use_filter);
	ASSERT_EQ(os.icons.size(), 1u);
	EXPECT_EQ(size_of(os.icons[0]), "128x128");
	EXPECT_EQ(os.icons[0]->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(BootSplashTest, HiddenSplashIsOneTransparentPixel) {
	settings->set("application/boot_splash/show_image", false);
	settings->set("application/boot_splash/fullsize", false);
	settings->set("application/boot_splash/use_filter", false);
	settings->set("application/boot_splash/bg_color", Color(1, 0, 0));
	Main::show_boot_splash();
	EXPECT_EQ(vs->calls, (std::vector<std::string>{ "set_default_clear_color", "set_boot_image", "set_default_clear_color" }));
	ASSERT_EQ(vs->boot_images.size(), 1u);
	const Ref<Image> &pixel = vs->boot_images[0].image;
	ASSERT_EQ(size_of(pixel), "1x1");
	EXPECT_EQ(pixel->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(elements(pixel->get_data()), (std::vector<uint8_t>{ 0, 0, 0, 0 }));
	EXPECT_EQ(vs->boot_images[0].color, Color(1, 0, 0));
	EXPECT_FALSE(vs->boot_images[0].scale);
	EXPECT_FALSE(vs->boot_images[0].use_filter);
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(BootSplashTest, UnloadableSplashFallsBackToTheBuiltInOne) {
	settings->set("application/boot_splash/image", "  res://no_such_splash.png \t");
	Main::show_boot_splash();
	ASSERT_FALSE(errors.records.empty());
	EXPECT_EQ(errors.last().error, "Non-existing or invalid boot splash at 'res://no_such_splash.png'. Loading default splash.");
	ASSERT_EQ(vs->boot_images.size(), 1u);
	EXPECT_EQ(size_of(vs->boot_images[0].image), "800x600");
	EXPECT_FALSE(vs->boot_images[0].scale);
}

TEST_F(BootSplashTest, WithoutAVisualServerOnlyTheIconIsSet) {
	memdelete(vs);
	vs = nullptr;
	ASSERT_EQ(VisualServer::get_singleton(), nullptr);
	Main::show_boot_splash();
	EXPECT_EQ(os.icons.size(), 1u);
}

} // namespace
