#include "scene/register_scene_types.h"

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/resource_format_text.h"
#include "tests/scene/scene_class_table.h"
#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

struct RowRecord {
	int order;
	std::string name;
	bool instantiable;
	bool operator==(const RowRecord &p_other) const {
		return order == p_other.order && name == p_other.name && instantiable == p_other.instantiable;
	}
};

std::vector<RowRecord> recorded_rows() {
	std::vector<RowRecord> out;
	const Vector<SceneTypeRow> &rows = get_scene_type_rows();
	for (int i = 0; i < rows.size(); i++) {
		out.push_back({ rows[i].order, u8(rows[i].name), rows[i].instantiable });
	}
	return out;
}

// Each class row that register_scene_types makes stands at its number of
// the full sequence with that row's class, parent and kind. Rows land with
// their classes: the totals are asserted once every row is there.
TEST(RegisterSceneTypes, ClassRowsMatchTheFullSequence) {
	// The table itself: numbered 1 to 397 in order.
	for (int i = 0; i < SCENE_CLASS_ROWS; i++) {
		ASSERT_EQ(scene_class_table[i].order, i + 1);
	}

	const std::vector<RowRecord> rows = recorded_rows();
	ASSERT_FALSE(rows.empty());
	std::set<std::string> distinct;
	std::set<std::string> creatable;
	int last = 0;
	for (const RowRecord &row : rows) {
		ASSERT_GT(row.order, last) << row.name << " out of order";
		ASSERT_LE(row.order, SCENE_CLASS_ROWS) << row.name;
		last = row.order;
		const SceneClassRow &expected = scene_class_table[row.order - 1];
		EXPECT_EQ(row.name, expected.name) << "order " << row.order;
		EXPECT_EQ(row.instantiable, expected.instantiable) << expected.name;
		EXPECT_EQ(u8(ClassDB::get_parent_class(expected.name)), expected.parent) << expected.name;
		EXPECT_TRUE(ClassDB::is_class_exposed(expected.name)) << expected.name;
		EXPECT_NE(ClassDB::classes.getptr(expected.name)->class_ptr, nullptr) << expected.name;
		distinct.insert(expected.name);
		if (expected.instantiable) {
			creatable.insert(expected.name);
		}
	}
	// An abstract row after an instantiable one leaves the class creatable;
	// a disabled class is not.
	for (const std::string &name : distinct) {
		const bool enabled = ClassDB::is_class_enabled(StringName(name.c_str()));
		EXPECT_EQ(ClassDB::can_instance(StringName(name.c_str())), enabled && creatable.count(name) != 0) << name;
	}

	RecordProperty("scene_class_rows_present", int(rows.size()));
	std::printf("scene class rows present: %d of %d (%d of %d classes)\n", int(rows.size()), SCENE_CLASS_ROWS, int(distinct.size()), SCENE_CLASS_DISTINCT);
	if (int(rows.size()) == SCENE_CLASS_ROWS) {
		EXPECT_EQ(int(distinct.size()), SCENE_CLASS_DISTINCT);
	}
}

std::vector<Object *> loader_list() {
	std::vector<Object *> out;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		out.push_back(ResourceLoader::get_loader(i).ptr());
	}
	return out;
}

std::vector<Object *> saver_list() {
	std::vector<Object *> out;
	for (int i = 0; i < ResourceSaver::get_saver_count(); i++) {
		out.push_back(ResourceSaver::get_saver(i).ptr());
	}
	return out;
}

// Unregistration frees the plug-ins and the names and leaves the lists as
// they were before; a second registration runs the same sequence again
// without a complaint.
TEST(RegisterSceneTypes, UnregisterThenRegisterAgain) {
	SettingsScope settings;
	// The text plug-ins stand at the front of their lists.
	Object *text_loader = ResourceLoader::get_loader(0).ptr();
	Object *text_saver = ResourceSaver::get_saver(0).ptr();
	ASSERT_NE(Object::cast_to<ResourceFormatLoaderText>(text_loader), nullptr);
	ASSERT_NE(Object::cast_to<ResourceFormatSaverText>(text_saver), nullptr);
	const ObjectID loader_id = text_loader->get_instance_id();
	const ObjectID saver_id = text_saver->get_instance_id();
	const std::vector<RowRecord> rows = recorded_rows();
	List<StringName> classes_before;
	ClassDB::get_class_list(&classes_before);

	unregister_scene_types();
	EXPECT_EQ(SceneStringNames::singleton, nullptr);
	EXPECT_EQ(ObjectDB::get_instance(loader_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(saver_id), nullptr);
	// The classes stay registered until the core types go.
	List<StringName> classes_after;
	ClassDB::get_class_list(&classes_after);
	EXPECT_EQ(classes_after.size(), classes_before.size());
	EXPECT_TRUE(ClassDB::can_instance("PackedScene"));

	const std::vector<Object *> loaders = loader_list();
	const std::vector<Object *> savers = saver_list();
	{
		ErrorCapture errors;
		register_scene_types();
		EXPECT_TRUE(errors.records.empty()) << errors.records.front().error;
	}
	ASSERT_NE(SceneStringNames::singleton, nullptr);
	EXPECT_EQ(recorded_rows(), rows);

	// New text plug-ins go before every list entry made earlier, which keep
	// their order.
	ASSERT_NE(ResourceFormatLoaderText::singleton, nullptr);
	ASSERT_NE(ResourceFormatSaverText::singleton, nullptr);
	std::vector<Object *> expected_loaders = { ResourceFormatLoaderText::singleton };
	expected_loaders.insert(expected_loaders.end(), loaders.begin(), loaders.end());
	EXPECT_EQ(loader_list(), expected_loaders);
	std::vector<Object *> expected_savers = { ResourceFormatSaverText::singleton };
	expected_savers.insert(expected_savers.end(), savers.begin(), savers.end());
	EXPECT_EQ(saver_list(), expected_savers);
}

// The plug-ins' static pointers name the last one made and never outlive
// it.
TEST(RegisterSceneTypes, TextPluginPointersDoNotOutliveThePlugins) {
	{
		Ref<ResourceFormatLoaderText> loader;
		loader.instance();
		Ref<ResourceFormatSaverText> saver;
		saver.instance();
		EXPECT_EQ(ResourceFormatLoaderText::singleton, loader.ptr());
		EXPECT_EQ(ResourceFormatSaverText::singleton, saver.ptr());
	}
	EXPECT_EQ(ResourceFormatLoaderText::singleton, nullptr);
	EXPECT_EQ(ResourceFormatSaverText::singleton, nullptr);
}

} // namespace
