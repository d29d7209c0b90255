#include "scene/main/resource_preloader.h"

#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/scene_test_utils.h"

#include <string>
#include <vector>

// The preloader's named resources: fresh names for taken ones, renaming,
// the stored form sorted by text, malformed stored forms, and the stored
// form inside a text scene.

namespace {

struct ResourcePreloaderTest : public SceneTextTest {
	SettingsScope settings;
	ResourcePreloader *rp = nullptr;

	void SetUp() override {
		SceneTextTest::SetUp();
		rp = memnew(ResourcePreloader);
	}
	void TearDown() override {
		memdelete(rp);
		SceneTextTest::TearDown();
	}

	static Ref<Resource> item(int p_value) {
		Ref<TxtItem> r;
		r.instance();
		r->value = p_value;
		return r;
	}

	// The names in the map's own order, sorted by text for comparing.
	std::vector<std::string> names() const {
		List<StringName> list;
		rp->get_resource_list(&list);
		std::vector<std::string> out;
		for (List<StringName>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(u8(E->get()));
		}
		std::sort(out.begin(), out.end());
		return out;
	}

	int value_of(const char *p_name) const {
		Ref<TxtItem> r = rp->get_resource(p_name);
		return r.is_valid() ? r->value : -1;
	}
};

TEST_F(ResourcePreloaderTest, AnEmptyPreloaderStoresTwoEmptyLists) {
	EXPECT_EQ(rp->call("get_resource_list").get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(text(rp->call("get_resource_list")), "[]");
	const Array stored = rp->get("resources");
	ASSERT_EQ(stored.size(), 2);
	EXPECT_EQ(stored[0].get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(stored[1].get_type(), Variant::ARRAY);
	EXPECT_EQ(text(stored), "[[], []]");

	List<PropertyInfo> plist;
	ClassDB::get_property_list("ResourcePreloader", &plist, true);
	ASSERT_EQ(plist.size(), 1);
	EXPECT_EQ(u8(plist.front()->get().name), "resources");
	EXPECT_EQ(plist.front()->get().type, Variant::ARRAY);
	EXPECT_EQ(plist.front()->get().usage, uint32_t(PROPERTY_USAGE_NOEDITOR | 0x100000));
}

TEST_F(ResourcePreloaderTest, TakenNamesGetTheFirstFreeNumber) {
	struct Step {
		const char *op; // "add", "remove" or "rename"
		const char *name;
		const char *to; // rename target
		std::vector<std::string> after;
	};
	const std::vector<Step> steps = {
		{ "add", "a", "", { "a" } },
		{ "add", "a", "", { "a", "a 2" } },
		{ "add", "a", "", { "a", "a 2", "a 3" } },
		{ "remove", "a 2", "", { "a", "a 3" } },
		{ "add", "a", "", { "a", "a 2", "a 3" } },
		// A trailing number is not parsed.
		{ "add", "a 2", "", { "a", "a 2", "a 2 2", "a 3" } },
		{ "add", "b", "", { "a", "a 2", "a 2 2", "a 3", "b" } },
		{ "rename", "a", "b", { "a 2", "a 2 2", "a 3", "b", "b 2" } },
		{ "rename", "b", "b", { "a 2", "a 2 2", "a 3", "b", "b 2" } },
		{ "rename", "a 3", "c", { "a 2", "a 2 2", "b", "b 2", "c" } },
	};
	int next = 1;
	for (const Step &s : steps) {
		SCOPED_TRACE(std::string(s.op) + " " + s.name + " " + s.to);
		const std::string op = s.op;
		if (op == "add") {
			rp->add_resource(s.name, item(next++));
		} else if (op == "remove") {
			rp->remove_resource(s.name);
		} else {
			rp->rename_resource(s.name, s.to);
		}
		EXPECT_EQ(names(), s.after);
	}
	// Each resource kept its place through the renames.
	EXPECT_EQ(value_of("b 2"), 1);
	EXPECT_EQ(value_of("c"), 3);
	EXPECT_EQ(value_of("a 2"), 4);
	EXPECT_EQ(value_of("b"), 6);

	// The same object under a taken name is held twice.
	Ref<Resource> same = rp->get_resource("c");
	rp->call("add_resource", "c", var(same));
	EXPECT_EQ(rp->get_resource("c 2"), same);
	EXPECT_TRUE(rp->call("has_resource", "c 2"));
	EXPECT_FALSE(rp->has_resource("c 3"));
}

TEST_F(ResourcePreloaderTest, MissingNamesAndNullResourcesReportAndChangeNothing) {
	rp->add_resource("kept", item(1));
	ErrorCapture errors;
	rp->add_resource("null", Ref<Resource>());
	rp->remove_resource("gone");
	rp->rename_resource("gone", "kept");
	EXPECT_TRUE(rp->get_resource("gone").is_null());
	EXPECT_EQ(rp->call("get_resource", "gone").operator Object *(), nullptr);
	const ErrorLines expected = {
		{ "Condition \"p_resource.is_null()\" is true.", "" },
		{ "Condition \"!resources.has(p_name)\" is true.", "" },
		{ "Condition \"!resources.has(p_from_name)\" is true.", "" },
		{ "Condition \"!resources.has(p_name)\" is true. Returned: RES()", "" },
		{ "Condition \"!resources.has(p_name)\" is true. Returned: RES()", "" },
	};
	EXPECT_EQ(lines(errors), expected);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.file, "scene/main/resource_preloader.cpp");
	}
	EXPECT_EQ(names(), (std::vector<std::string>{ "kept" }));
}

TEST_F(ResourcePreloaderTest, StoredFormListsNamesInTextOrder) {
	rp->add_resource("b", item(1));
	rp->add_resource("a", item(2));
	rp->add_resource("B", item(3));
	const Array stored = rp->call("_get_resources");
	EXPECT_EQ(text(stored[0]), "[B, a, b]");
	const Array res = stored[1];
	ASSERT_EQ(res.size(), 3);
	const int expected[] = { 3, 2, 1 };
	for (int i = 0; i < 3; i++) {
		Ref<TxtItem> r = RefPtr(res[i]);
		ASSERT_TRUE(r.is_valid());
		EXPECT_EQ(r->value, expected[i]);
	}

	// The stored form read back gives the same map.
	ResourcePreloader *other = memnew(ResourcePreloader);
	other->set("resources", stored);
	EXPECT_EQ(text(other->get("resources")), text(stored));
	memdelete(other);
}

TEST_F(ResourcePreloaderTest, MalformedStoredFormsEmptyOrSkip) {
	const Ref<Resource> r1 = item(1);
	const Ref<Resource> r2 = item(2);
	auto form = [](std::initializer_list<String> p_names, std::initializer_list<Variant> p_values) {
		Array values;
		for (const Variant &v : p_values) {
			values.push_back(v);
		}
		Array data;
		data.push_back(pool<String>(p_names));
		data.push_back(values);
		return data;
	};
	Array one;
	one.push_back(Array());
	struct Case {
		const char *name;
		Array data;
		std::vector<std::string> names;
		ErrorLines errors;
	};
	const std::vector<Case> cases = {
		{ "the later of two names wins", form({ "x", "x" }, { var(r1), var(r2) }), { "x" }, {} },
		{ "a value that is no resource is skipped", form({ "x", "y" }, { var(r1), 5 }), { "x" }, { { "Condition \"!resource.is_valid()\" is true. Continuing.", "" } } },
		{ "a null is skipped", form({ "x", "y" }, { Variant(), var(r2) }), { "y" }, { { "Condition \"!resource.is_valid()\" is true. Continuing.", "" } } },
		{ "one element", one, {}, { { "Condition \"p_data.size() != 2\" is true.", "" } } },
		{ "lengths differ", form({ "x", "y" }, { var(r1) }), {}, { { "Condition \"names.size() != resdata.size()\" is true.", "" } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		rp->add_resource("old", item(9)); // Gone in every case.
		ErrorCapture errors;
		rp->set("resources", c.data);
		EXPECT_EQ(lines(errors), c.errors);
		EXPECT_EQ(names(), c.names);
	}
	rp->set("resources", form({ "x", "x" }, { var(r1), var(r2) }));
	EXPECT_EQ(rp->get_resource("x"), r2);
}

TEST_F(ResourcePreloaderTest, RemovingTheLastHolderFreesTheResource) {
	Ref<Resource> r = item(1);
	const ObjectID id = r->get_instance_id();
	rp->add_resource("a", r);
	rp->add_resource("b", r);
	r.unref();
	rp->remove_resource("a");
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	rp->rename_resource("b", "c");
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	rp->remove_resource("c");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	rp->add_resource("d", item(2));
	const ObjectID id2 = rp->get_resource("d")->get_instance_id();
	memdelete(rp);
	rp = memnew(ResourcePreloader);
	EXPECT_EQ(ObjectDB::get_instance(id2), nullptr);
}

// The resources are stored with the scene: an external one by path, an
// own one as a sub-resource; the text comes back byte for byte.
TEST_F(ResourcePreloaderTest, TextSceneRoundTripKeepsTheBytes) {
	Ref<TxtItem> ext;
	ext.instance();
	ext->value = 7;
	ASSERT_EQ(ResourceSaver::save("res://ext.tres", ext), OK);
	ext = ResourceLoader::load("res://ext.tres");
	ASSERT_TRUE(ext.is_valid());

	const std::string scene_text =
	    "[qn_scene load_steps=3 format=2]\n"
	    "\n"
	    "[ext_resource path=\"res://ext.tres\" type=\"TxtItem\" id=1]\n"
	    "\n"
	    "[sub_resource type=\"TxtItem\" id=1]\n"
	    "value = 3\n"
	    "data = null\n"
	    "\n"
	    "[node name=\"Main\" type=\"Node\"]\n"
	    "\n"
	    "[node name=\"Preloader\" type=\"ResourcePreloader\" parent=\".\"]\n"
	    "resources = [ PoolStringArray( \"Icon\", \"icon\", \"icon 2\" ), [ ExtResource( 1 ), SubResource( 1 ), ExtResource( 1 ) ] ]\n";

	write_file("main.tscn", scene_text);
	Ref<PackedScene> scene = ResourceLoader::load("res://main.tscn");
	ASSERT_TRUE(scene.is_valid());
	Node *main = scene->instance();
	ASSERT_NE(main, nullptr);
	ResourcePreloader *loaded = Object::cast_to<ResourcePreloader>(main->get_child(0));
	ASSERT_NE(loaded, nullptr);
	List<StringName> held;
	loaded->get_resource_list(&held);
	EXPECT_EQ(held.size(), 3);
	EXPECT_EQ(loaded->get_resource("Icon"), Ref<Resource>(ext));
	EXPECT_EQ(loaded->get_resource("icon 2"), Ref<Resource>(ext));
	Ref<TxtItem> own = loaded->get_resource("icon");
	ASSERT_TRUE(own.is_valid());
	EXPECT_EQ(own->value, 3);

	Ref<PackedScene> again;
	again.instance();
	ASSERT_EQ(again->pack(main), OK);
	ASSERT_EQ(ResourceSaver::save("res://again.tscn", again), OK);
	EXPECT_EQ(read_file("again.tscn"), scene_text);
	memdelete(main);
}

} // namespace
