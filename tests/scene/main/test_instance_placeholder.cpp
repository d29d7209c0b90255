#include "scene/main/instance_placeholder.h"

#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/scene_test_utils.h"

#include <string>
#include <vector>

// Placeholders of sub-scenes: the properties they keep for the sub-scene's
// root, what scene files and packed scenes make of a sub-scene marked as a
// placeholder, and their copies.

namespace {

// The root class of the sub-scene the placeholders stand for.
class PlaceholderTarget : public Node {
	QNCLASS(PlaceholderTarget, Node);

public:
	int value = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &PlaceholderTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &PlaceholderTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// The stored-only entries of a property list, as "name:type" texts.
std::vector<std::string> stored_entries(const Object *p_object) {
	List<PropertyInfo> plist;
	p_object->get_property_list(&plist);
	std::vector<std::string> out;
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().usage == PROPERTY_USAGE_STORAGE) {
			out.push_back(u8(E->get().name) + ":" + u8(Variant::get_type_name(E->get().type)));
		}
	}
	return out;
}

// As the editor writes it: the placeholder's type is the sub-scene's.
const char *const main_scene_text =
    "[qn_scene format=2]\n"
    "\n"
    "[node name=\"Main\" type=\"Node\"]\n"
    "\n"
    "[node name=\"First\" type=\"Node\" parent=\".\"]\n"
    "\n"
    "[node name=\"Place\" parent=\".\" groups=[\"kept\"] instance_placeholder=\"res://sub.tscn\"]\n"
    "value = 9\n"
    "label = \"for the root\"\n";

// As a running game packs it: the placeholder has no class defaults to
// leave its Node properties out by.
const char *const repacked_scene_text =
    "[qn_scene format=2]\n"
    "\n"
    "[node name=\"Main\" type=\"Node\"]\n"
    "\n"
    "[node name=\"First\" type=\"Node\" parent=\".\"]\n"
    "\n"
    "[node name=\"Place\" type=\"InstancePlaceholder\" parent=\".\" groups=[\"kept\"] instance_placeholder=\"res://sub.tscn\"]\n"
    "_import_path = NodePath(\"\")\n"
    "pause_mode = 0\n"
    "physics_interpolation_mode = 0\n"
    "unique_name_in_owner = false\n"
    "process_priority = 0\n"
    "value = 9\n"
    "label = \"for the root\"\n"
    "script = null\n";

struct InstancePlaceholderTest : public SceneTextTest {
	SettingsScope settings;

	static void SetUpTestSuite() {
		SceneTextTest::SetUpTestSuite();
		ClassDB::register_class<PlaceholderTarget>();
	}

	void TearDown() override {
		SceneState::set_disable_placeholders(false);
		SceneTextTest::TearDown();
	}

	// "res://sub.tscn": a PlaceholderTarget root with one child of its own.
	void save_sub_scene() {
		PlaceholderTarget *sub = memnew(PlaceholderTarget);
		sub->set_name("Sub");
		Node *in = named("In");
		sub->add_child(in);
		in->set_owner(sub);
		Ref<PackedScene> ps;
		ps.instance();
		ASSERT_EQ(ps->pack(sub), OK);
		ASSERT_EQ(ResourceSaver::save("res://sub.tscn", ps), OK);
		memdelete(sub);
	}

	// The sub-scene and "res://main.tscn", which holds a placeholder of it.
	Ref<PackedScene> load_main_scene() {
		save_sub_scene();
		write_file("main.tscn", main_scene_text);
		return ResourceLoader::load("res://main.tscn");
	}
};

TEST_F(InstancePlaceholderTest, KeepsWhatNodeRejectsInOrder) {
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_instance_path("res://sub.tscn");

	// A property of Node changes the node itself and is not kept.
	ip->set("name", "Renamed");
	EXPECT_EQ(u8(ip->get_name()), "Renamed");
	bool valid = false;
	ip->set("value", 1, &valid);
	EXPECT_TRUE(valid);
	ip->set("value", 2);
	ip->set("label", "x");

	// The first pair answers a read; the list shows every pair.
	EXPECT_EQ(text(ip->get("value", &valid)), "1");
	EXPECT_TRUE(valid);
	ip->get("missing", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(stored_entries(ip), (std::vector<std::string>{ "value:int", "value:int", "label:String" }));

	EXPECT_EQ(text(ip->get_stored_values().keys()), "[value, label]");
	const Dictionary ordered = ip->get_stored_values(true);
	EXPECT_EQ(text(ordered.keys()), "[value, label, .order]");
	EXPECT_EQ(text(ordered["value"]), "2");
	EXPECT_EQ(ordered[".order"].get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(text(ordered[".order"]), "[value, value, label]");
	EXPECT_EQ(u8(ip->get_instance_path()), "res://sub.tscn");

	// Through the bound methods, with their defaults.
	EXPECT_EQ(text(Dictionary(ip->call("get_stored_values")).values()), "[2, x]");
	EXPECT_EQ(text(ip->call("get_instance_path")), "res://sub.tscn");
	memdelete(ip);
}

TEST_F(InstancePlaceholderTest, CreateInstanceOutsideATreeChangesNothing) {
	save_sub_scene();
	Node *parent = named("Parent");
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_name("Place");
	ip->set_instance_path("res://sub.tscn");
	parent->add_child(ip);

	ErrorCapture errors;
	EXPECT_EQ(ip->create_instance(), nullptr);
	ip->replace_by_instance();
	EXPECT_EQ(ip->call("create_instance", true).operator Object *(), nullptr);
	const ErrorLines expected(3, { "Condition \"!is_inside_tree()\" is true. Returned: nullptr", "" });
	EXPECT_EQ(lines(errors), expected);
	EXPECT_EQ(errors.records[0].file, "scene/main/instance_placeholder.cpp");
	EXPECT_EQ(child_names(parent), (std::vector<std::string>{ "Place" }));
	EXPECT_EQ(ip->get_parent(), parent);
	memdelete(parent);
}

TEST_F(InstancePlaceholderTest, SceneFileMakesAPlaceholderAndStoresItAgain) {
	Ref<PackedScene> scene = load_main_scene();
	ASSERT_TRUE(scene.is_valid());
	Node *main = scene->instance();
	ASSERT_NE(main, nullptr);
	ASSERT_EQ(main->get_child_count(), 2);
	InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(main->get_child(1));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(u8(ip->get_name()), "Place");
	EXPECT_EQ(u8(ip->get_instance_path()), "res://sub.tscn");
	EXPECT_TRUE(ip->get_scene_instance_load_placeholder());
	EXPECT_EQ(ip->get_child_count(), 0); // The sub-scene is not loaded.
	EXPECT_TRUE(ip->is_in_group("kept"));
	EXPECT_EQ(text(ip->get_stored_values(true).values()), "[9, for the root, [value, label]]");

	// Packing the live tree stores the placeholder again, with its path and
	// values; that text comes back byte for byte.
	Ref<PackedScene> again;
	again.instance();
	ASSERT_EQ(again->pack(main), OK);
	ASSERT_EQ(ResourceSaver::save("res://again.tscn", again), OK);
	EXPECT_EQ(read_file("again.tscn"), repacked_scene_text);
	memdelete(main);
	Ref<PackedScene> loaded = ResourceLoader::load("res://again.tscn", "", true);
	ASSERT_TRUE(loaded.is_valid());
	main = loaded->instance();
	ASSERT_NE(main, nullptr);
	ASSERT_NE(Object::cast_to<InstancePlaceholder>(main->get_child(1)), nullptr);
	ASSERT_EQ(again->pack(main), OK);
	ASSERT_EQ(ResourceSaver::save("res://again2.tscn", again), OK);
	EXPECT_EQ(read_file("again2.tscn"), repacked_scene_text);
	memdelete(main);

	// With placeholders turned off (as while editing) the sub-scene is
	// loaded at once and takes the stored values; "label" has no place on it.
	SceneState::set_disable_placeholders(true);
	main = scene->instance();
	ASSERT_NE(main, nullptr);
	PlaceholderTarget *full = Object::cast_to<PlaceholderTarget>(main->get_child(1));
	ASSERT_NE(full, nullptr);
	EXPECT_EQ(full->value, 9);
	EXPECT_TRUE(full->get_scene_instance_load_placeholder());
	EXPECT_EQ(child_names(full), (std::vector<std::string>{ "In" }));
	memdelete(main);
}

TEST_F(InstancePlaceholderTest, PackedSceneMakesAPlaceholderWithItsValues) {
	save_sub_scene();
	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	const int p = s->add_node(root, root, SceneState::TYPE_INSTANCED, s->add_name("P"), s->add_value("res://sub.tscn") | SceneState::FLAG_PLACEHOLDER, -1);
	s->add_node_property(p, s->add_name("value"), s->add_value(4));

	Node *r = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(r, nullptr);
	InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(r->get_child(0));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(u8(ip->get_instance_path()), "res://sub.tscn");
	EXPECT_EQ(text(ip->get("value")), "4");
	memdelete(r);
}

TEST_F(InstancePlaceholderTest, CopyIsAnotherPlaceholderOfTheSameScene) {
	Ref<PackedScene> scene = load_main_scene();
	ASSERT_TRUE(scene.is_valid());
	Node *main = scene->instance();
	ASSERT_NE(main, nullptr);

	// With instancing asked for, the copy still does not load the scene.
	for (int flags : { int(Node::DUPLICATE_USE_INSTANCING | Node::DUPLICATE_GROUPS), int(Node::DUPLICATE_GROUPS) }) {
		SCOPED_TRACE(flags);
		Node *copy = main->get_child(1)->duplicate(flags);
		InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(copy);
		ASSERT_NE(ip, nullptr);
		EXPECT_EQ(u8(ip->get_instance_path()), "res://sub.tscn");
		EXPECT_TRUE(ip->get_scene_instance_load_placeholder());
		EXPECT_EQ(ip->get_child_count(), 0);
		EXPECT_TRUE(ip->is_in_group("kept"));
		EXPECT_EQ(text(ip->get_stored_values().keys()), "[value, label]");
		EXPECT_EQ(text(ip->get_stored_values().values()), "[9, for the root]");
		memdelete(copy);
	}
	memdelete(main);
}

} // namespace
