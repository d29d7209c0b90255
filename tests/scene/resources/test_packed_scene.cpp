#include "scene/resources/packed_scene.h"

#include "tests/scene/resources/scene_test_fixture.h"

#include <string>
#include <vector>

// SceneState: the builders and queries, the scene dictionary and its checks,
// the node-path lookup through a base scene; PackedScene: its state, path
// and modification time.

namespace {

// Root "R" with child "A" (index 0, groups, a property), "B" below "A", a
// placeholder below the root, and one connection with a bind.
Ref<SceneState> sample_state() {
	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	const int a = s->add_node(root, root, type, s->add_name("A"), -1, 0);
	s->add_node_group(a, s->add_name("g"));
	s->add_node_property(a, s->add_name("value"), s->add_value(5));
	s->add_node(a, root, type, s->add_name("B"), -1, 16382);
	const int place = s->add_value("res://p.tscn");
	s->add_node(root, root, SceneState::TYPE_INSTANCED, s->add_name("P"), place | SceneState::FLAG_PLACEHOLDER, -1);
	Vector<int> binds;
	binds.push_back(s->add_value("x"));
	s->add_connection(a, s->add_node_path(NodePath("A/B")), s->add_name("sig"), s->add_name("m"), 3, binds);
	s->add_editable_instance(NodePath("A"));
	return s;
}

struct SceneStateTest : public SceneTextTest {};

} // namespace

TEST_F(SceneStateTest, QueriesOfBuiltRecords) {
	Ref<SceneState> s = sample_state();
	ASSERT_EQ(s->get_node_count(), 4);
	EXPECT_EQ(String(s->get_node_path(0)), ".");
	EXPECT_TRUE(s->get_node_path(0, true).is_empty());
	EXPECT_EQ(String(s->get_node_path(1)), "./A");
	EXPECT_EQ(String(s->get_node_path(1, true)), ".");
	EXPECT_EQ(String(s->get_node_path(2)), "./A/B");
	EXPECT_EQ(String(s->get_node_path(2, true)), "./A");
	EXPECT_TRUE(s->get_node_owner_path(0).is_empty());
	EXPECT_EQ(String(s->get_node_owner_path(2)), ".");
	EXPECT_EQ(String(s->get_node_type(3)), "");
	EXPECT_TRUE(s->is_node_instance_placeholder(3));
	EXPECT_EQ(s->get_node_instance_placeholder(3), "res://p.tscn");
	EXPECT_TRUE(s->get_node_instance(3).is_null());
	EXPECT_EQ(String(s->get_connection_source(0)), "./A");
	EXPECT_EQ(String(s->get_connection_target(0)), "A/B");
	EXPECT_EQ(text(s->get_connection_binds(0)), "[x]");

	bool found = false;
	EXPECT_EQ(int(s->get_property_value(1, "value", found)), 5);
	EXPECT_TRUE(found);
	EXPECT_TRUE(s->get_property_value(1, "other", found).get_type() == Variant::NIL);
	EXPECT_FALSE(found);

	// Duplicated names each get an entry; find_name gives the first.
	const int n1 = s->add_name("dup");
	const int n2 = s->add_name("dup");
	EXPECT_NE(n1, n2);
	EXPECT_EQ(s->find_name("dup"), n1);

	// The script interface's groups come as strings.
	const Variant groups = s->call("get_node_groups", 1);
	EXPECT_EQ(text(groups), "[g]");
}

TEST_F(SceneStateTest, BadIndicesReportAndChangeNothing) {
	Ref<SceneState> s;
	s.instance();
	ErrorCapture capture;
	EXPECT_EQ(String(s->get_node_name(0)), "");
	EXPECT_EQ(s->get_connection_flags(0), -1);
	EXPECT_TRUE(s->get_base_scene_state().is_null());
	const int node = s->add_node(-1, -1, s->add_name("Node"), s->add_name("R"), -1, -1);
	s->add_node_property(node, 1, 1); // No value 1 yet.
	Vector<int> binds;
	binds.push_back(0);
	binds.push_back(7);
	s->add_value(1);
	s->add_connection(node, node, 0, 0, 0, binds);
	bool found = true;
	s->get_property_value(-1, "x", found);
	EXPECT_FALSE(found);
	EXPECT_EQ(s->get_node_property_count(0), 0);
	EXPECT_EQ(s->get_connection_count(), 0);
	EXPECT_EQ(s->add_node_path(NodePath("x")), SceneState::FLAG_NODE_PATH);
	const ErrorLines expected = {
		{ "Index p_idx = 0 is out of bounds (nodes.size() = 0).", "" },
		{ "Index p_idx = 0 is out of bounds (connections.size() = 0).", "" },
		{ "Index p_value = 1 is out of bounds (variants.size() = 0).", "" },
		{ "Index p_binds[i] = 7 is out of bounds (variants.size() = 1).", "" },
		{ "Condition \"p_node < 0\" is true. Returned: Variant()", "" },
	};
	EXPECT_EQ(lines(capture), expected);
}

TEST_F(SceneStateTest, BundledSceneRoundTrip) {
	Ref<SceneState> s = sample_state();
	const Dictionary d = s->get_bundled_scene();
	EXPECT_EQ(text(d.keys()), "[names, variants, node_count, nodes, conn_count, conns, node_paths, editable_instances, version]");
	EXPECT_EQ(int(d["version"]), 2);
	const PoolVector<int> nodes = d["nodes"];
	// Root: no position, name index alone; A: position 0.
	EXPECT_EQ(nodes[3], 1);
	EXPECT_EQ(nodes[7 + 3], 2 + (1 << 18));

	Ref<SceneState> back;
	back.instance();
	back->set_bundled_scene(d);
	EXPECT_EQ(text(back->get_bundled_scene()), text(d));
	EXPECT_EQ(back->get_node_index(2), 16382);
	EXPECT_EQ(String(back->get_node_path(2)), "./A/B");
	EXPECT_EQ(back->get_node_instance_placeholder(3), "res://p.tscn");

	// Through the resource property.
	Ref<PackedScene> scene(memnew(PackedScene));
	scene->set("_bundled", d);
	EXPECT_EQ(scene->get_state()->get_node_count(), 4);
	EXPECT_EQ(text(scene->get("_bundled")), text(d));
}

TEST_F(SceneStateTest, OversizedWordsAreReported) {
	Ref<SceneState> s;
	s.instance();
	s->add_node(-1, -1, SceneState::TYPE_INSTANCED, 0, -1, 16383);
	s->add_name("R");
	{
		ErrorCapture capture;
		const Dictionary d = s->get_bundled_scene();
		EXPECT_EQ(capture.last().error, "Node position 16383 is too large for the scene dictionary and is not stored.");
		Ref<SceneState> back;
		back.instance();
		back->set_bundled_scene(d);
		EXPECT_EQ(back->get_node_index(0), -1);
	}
	Ref<SceneState> big;
	big.instance();
	big->add_node(-1, -1, SceneState::TYPE_INSTANCED, 1 << 18, -1, -1);
	ErrorCapture capture;
	EXPECT_TRUE(big->get_bundled_scene().empty());
	EXPECT_EQ(capture.last().message, "Node name index 262144 does not fit the scene dictionary (at most 262143).");
}

namespace {

Dictionary with(const Dictionary &p_base, const char *p_key, const Variant &p_value) {
	Dictionary d = p_base.duplicate();
	d[p_key] = p_value;
	return d;
}

PoolVector<int> ints(std::initializer_list<int> p_values) {
	PoolVector<int> out;
	for (int v : p_values) {
		out.push_back(v);
	}
	return out;
}

} // namespace

TEST_F(SceneStateTest, BadDictionariesLeaveTheStateAsItWas) {
	Ref<SceneState> s = sample_state();
	const Dictionary good = s->get_bundled_scene();
	const std::string before = text(good);
	Dictionary missing = good.duplicate();
	missing.erase("conns");

	struct Case {
		const char *what;
		Dictionary dict;
		const char *error;
		const char *message;
	};
	const Case cases[] = {
		{ "missing key", missing, "Condition \"!p_dictionary.has(\"conns\")\" is true.", "" },
		{ "newer version", with(good, "version", 3), "Condition \"version > 2\" is true.", "Save format version too new." },
		{ "short nodes", with(with(good, "node_count", 3), "nodes", ints({ -1, -1 })), "Condition \"snodes.size() < node_count\" is true.", "" },
		{ "record past the end", with(with(good, "node_count", 1), "nodes", ints({ -1, -1, 0, 1, -1, 5, 0, 0 })), "Condition \"count < 0 || count > (in.size - in.pos) / 2\" is true.", "Corrupt scene dictionary: node 0 has a bad property count." },
		{ "name out of table", with(with(good, "node_count", 1), "nodes", ints({ -1, -1, 0, 999, -1, 0, 0 })), "Condition \"nd.name >= name_count\" is true.", "Corrupt scene dictionary: node 0 has a bad name index." },
		{ "parent after child", with(with(good, "node_count", 1), "nodes", ints({ 0, -1, 0, 1, -1, 0, 0 })), "Condition \"!(nd.parent == -1 || nd.parent == PARENT_NOT_SAVED || _is_valid_node_id(s, nd.parent, i))\" is true.", "Corrupt scene dictionary: node 0 has a bad parent id 0." },
		{ "bind out of table", with(with(good, "conn_count", 1), "conns", ints({ 0, 0, 0, 0, 2, 1, 99 })), "Condition \"b < 0 || b >= value_count\" is true.", "Corrupt scene dictionary: connection 0 has a bad bind index." },
		{ "base scene out of table", with(good, "base_scene", 50), "Condition \"s.base_scene_idx < -1 || s.base_scene_idx >= s.variants.size()\" is true.", "Base scene index 50 lies outside the value table." },
		{ "negative count", with(with(good, "conn_count", -1), "conns", ints({})), "Condition \"node_count < 0 || conn_count < 0\" is true.", "Negative record count in the scene dictionary." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture capture;
		s->set_bundled_scene(c.dict);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, c.error);
		EXPECT_EQ(capture.last().message, c.message);
		EXPECT_EQ(text(s->get_bundled_scene()), before);
	}

	// No version reads like version 2.
	Dictionary old = good.duplicate();
	old.erase("version");
	Ref<SceneState> fresh;
	fresh.instance();
	fresh->set_bundled_scene(old);
	EXPECT_EQ(fresh->get_node_count(), 4);
}

TEST_F(SceneStateTest, FindNodeByPathNeedsTheCache) {
	Ref<SceneState> s = sample_state();
	ErrorCapture capture;
	EXPECT_EQ(s->find_node_by_path(NodePath("A")), -1);
	EXPECT_EQ(capture.last().message, "This operation requires the node cache to have been built.");
}

TEST_F(SceneStateTest, PackedSceneStateFollowsPathAndTime) {
	Ref<PackedScene> scene(memnew(PackedScene));
	EXPECT_FALSE(scene->can_instance());
	Ref<SceneState> first = scene->get_state();
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(scene->get_state(), first);
	EXPECT_EQ(scene->get_base_extension(), "scn");
	EXPECT_FALSE(scene->editor_can_reload_from_file());

	scene->set_path("res://s.tscn");
	EXPECT_EQ(first->get_path(), "res://s.tscn");
	scene->set_modified_time(1234);
	EXPECT_EQ(first->get_last_modified_time(), 1234u);
	EXPECT_EQ(scene->get_modified_time(), 0u);

	scene->recreate_state();
	EXPECT_NE(scene->get_state(), first);
	EXPECT_EQ(scene->get_state()->get_path(), "res://s.tscn");
	EXPECT_EQ(first->get_path(), "res://s.tscn");

	first->set_modified_time(99);
	scene->replace_state(first);
	EXPECT_EQ(scene->get_state(), first);
	EXPECT_EQ(first->get_last_modified_time(), 0u);

	// Another resource holds the path: the state still learns it.
	Ref<PackedScene> other(memnew(PackedScene));
	ErrorCapture capture;
	other->set_path("res://s.tscn");
	EXPECT_EQ(other->get_path(), "");
	EXPECT_EQ(other->get_state()->get_path(), "res://s.tscn");
}
