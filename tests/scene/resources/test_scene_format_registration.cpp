#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"

#include "tests/scene/resources/scene_test_fixture.h"

// The scene type registration's rows for the packed-scene classes and the
// text format plug-ins.

namespace {
struct SceneFormatRegistrationTest : public SceneTextTest {};
} // namespace

TEST_F(SceneFormatRegistrationTest, RegistersAndRemovesTheTextPlugins) {
	// The scene tests run with the scene types registered: start from the
	// state before, and put it back after.
	const bool was_registered = SceneStringNames::singleton != nullptr;
	if (was_registered) {
		unregister_scene_types();
	}
	const int loaders = ResourceLoader::get_loader_count();
	const int savers = ResourceSaver::get_saver_count();
	register_scene_types();
	ASSERT_EQ(ResourceLoader::get_loader_count(), loaders + 1);
	ASSERT_EQ(ResourceSaver::get_saver_count(), savers + 1);
	// Both go to the front of their lists.
	EXPECT_EQ(ResourceLoader::get_loader(0).ptr(), ResourceFormatLoaderText::singleton);
	EXPECT_EQ(ResourceSaver::get_saver(0).ptr(), ResourceFormatSaverText::singleton);

	EXPECT_EQ(String(ClassDB::get_parent_class("PackedScene")), "Resource");
	EXPECT_EQ(String(ClassDB::get_parent_class("SceneState")), "Reference");
	EXPECT_EQ(String(ClassDB::get_parent_class("TextFile")), "Resource");
	EXPECT_TRUE(ClassDB::can_instance("PackedScene"));
	EXPECT_FALSE(ClassDB::can_instance("SceneState"));
	List<String> exts;
	ClassDB::get_extensions_for_type("PackedScene", &exts);
	EXPECT_NE(exts.find("scn"), nullptr);

	unregister_scene_types();
	EXPECT_EQ(ResourceLoader::get_loader_count(), loaders);
	EXPECT_EQ(ResourceSaver::get_saver_count(), savers);
	EXPECT_EQ(SceneStringNames::singleton, nullptr);

	if (was_registered) {
		register_scene_types();
	}
}
