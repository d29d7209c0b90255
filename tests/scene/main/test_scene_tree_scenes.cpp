#include "core/io/resource_saver.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "scene/main/instance_placeholder.h"
#include "scene/resources/packed_scene.h"
#include "tests/core/io/multiplayer_test_utils.h"
#include "tests/scene/main/scene_tree_fixture.h"

#include <filesystem>

namespace {

// Logs "<name> ready" and its own end, to show when scenes enter and go.
class SceneRoot : public Node {
	QNCLASS(SceneRoot, Node);

public:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_READY) {
			scene_log().push_back(u8(get_name()) + " ready");
		}
	}
	~SceneRoot() { scene_log().push_back(u8(get_name()) + " freed"); }
};

class SceneChangeTest : public TreeFixture {
protected:
	std::string dir;
	String old_resource_path;
	SignalLog signals;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("SceneRoot")) {
			ClassDB::register_class<SceneRoot>();
		}
		multiplayer_test_setup();
		register_signal_log();
	}
	void SetUp() override {
		TreeFixture::SetUp();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_scene_change");
		ASSERT_FALSE(dir.empty());
		old_resource_path = ProjectSettings::get_singleton()->get_resource_path();
		ProjectSettings::get_singleton()->set_resource_path(String::utf8(dir.c_str()));
	}
	void TearDown() override {
		TreeFixture::TearDown();
		ProjectSettings::get_singleton()->set_resource_path(old_resource_path);
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}
	static Ref<PackedScene> packed(const char *p_name) {
		SceneRoot *n = memnew(SceneRoot);
		n->set_name(p_name);
		Ref<PackedScene> ps;
		ps.instance();
		EXPECT_EQ(ps->pack(n), OK);
		memdelete(n);
		scene_log().clear();
		return ps;
	}
	void flush() { MessageQueue::get_singleton()->flush(); }
	std::string current() { return tree->get_current_scene() ? u8(tree->get_current_scene()->get_name()) : "-"; }
	typedef std::vector<std::string> Log;
};

// --- scene changes ---

TEST_F(SceneChangeTest, ChangeFromAPathWaitsForTheFlushAndFreesTheOldSceneFirst) {
	ASSERT_EQ(ResourceSaver::save("res://b.tscn", packed("B")), OK);
	SceneRoot *a = memnew(SceneRoot);
	a->set_name("A");
	tree->add_current_scene(a);
	EXPECT_EQ(take_log(), (Log{ "A ready" }));

	EXPECT_EQ(tree->change_scene("res://b.tscn"), OK);
	EXPECT_EQ(current(), "A");
	EXPECT_TRUE(take_log().empty());
	tree->idle(0.1f);
	EXPECT_EQ(take_log(), (Log{ "A freed", "B ready" }));
	EXPECT_EQ(current(), "B");
	EXPECT_EQ(tree->get_current_scene()->get_parent(), root());

	// A fresh instance of the same file.
	Node *old = tree->get_current_scene();
	EXPECT_EQ(tree->reload_current_scene(), OK);
	flush();
	EXPECT_EQ(take_log(), (Log{ "B freed", "B ready" }));
	EXPECT_NE(tree->get_current_scene(), old);
	EXPECT_EQ(u8(tree->get_current_scene()->get_filename()), "res://b.tscn");
}

TEST_F(SceneChangeTest, PackedScenesQueuedTogetherAllEnterInOrder) {
	EXPECT_EQ(tree->change_scene_to(packed("X")), OK);
	EXPECT_EQ(tree->change_scene_to(packed("Y")), OK);
	flush();
	EXPECT_EQ(take_log(), (Log{ "X ready", "X freed", "Y ready" }));
	EXPECT_EQ(current(), "Y");

	EXPECT_EQ(tree->change_scene_to(Ref<PackedScene>()), OK);
	flush();
	EXPECT_EQ(take_log(), (Log{ "Y freed" }));
	EXPECT_EQ(current(), "-");
	EXPECT_EQ(root()->get_child_count(), 0);
}

TEST_F(SceneChangeTest, ChangeAfterQuitFreesBothScenes) {
	EXPECT_EQ(tree->change_scene_to(packed("X")), OK);
	flush();
	tree->quit();
	EXPECT_EQ(tree->change_scene_to(packed("Y")), OK);
	take_log();
	flush();
	EXPECT_EQ(take_log(), (Log{ "X freed", "Y freed" }));
	EXPECT_EQ(current(), "-");
}

TEST_F(SceneChangeTest, ATreeGoneBeforeTheFlushFreesThePendingScene) {
	EXPECT_EQ(tree->change_scene_to(packed("X")), OK);
	tree->finish();
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(take_log(), (Log{ "X freed" }));
	flush(); // The dropped call reaches nothing.
	EXPECT_TRUE(take_log().empty());
}

TEST_F(SceneChangeTest, FailuresChangeNothing) {
	ErrorCapture capture;
	EXPECT_EQ(tree->reload_current_scene(), ERR_UNCONFIGURED);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!current_scene\" is true. Returned: ERR_UNCONFIGURED");

	capture.clear();
	ASSERT_EQ(ResourceSaver::save("res://plain.tres", Ref<Resource>(memnew(Resource))), OK);
	EXPECT_EQ(tree->change_scene("res://plain.tres"), ERR_CANT_OPEN);
	EXPECT_EQ(tree->change_scene("res://missing.tscn"), ERR_CANT_OPEN);
	// Only the loader reports; the tree adds no line of its own.
	for (const ErrorRecord &r : capture.records) {
		EXPECT_EQ(r.file.find("scene_tree"), std::string::npos) << r.file << ": " << r.error;
	}

	// A scene built in code has no file to reload.
	Node *code = named("Code");
	tree->add_current_scene(code);
	EXPECT_EQ(tree->reload_current_scene(), ERR_CANT_OPEN);

	capture.clear();
	Node *grandchild = named("G");
	code->add_child(grandchild);
	tree->set_current_scene(grandchild);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_scene && p_scene->get_parent() != root\" is true.");
	EXPECT_EQ(current(), "Code");
	tree->set_current_scene(nullptr);
	EXPECT_EQ(current(), "-");
	EXPECT_EQ(code->get_parent(), root());

	// Leaving the tree clears the field.
	tree->set_current_scene(code);
	root()->remove_child(code);
	EXPECT_EQ(current(), "-");
	memdelete(code);
	flush();
}

TEST_F(SceneChangeTest, NodeBeingEditedOnlyInTheEditorBelowTheEditedRoot) {
	Node *edited = named("E");
	Node *child = named("C");
	Node *other = named("O");
	root()->add_child(edited);
	edited->add_child(child);
	root()->add_child(other);
	tree->set_edited_scene_root(edited);
	EXPECT_FALSE(tree->is_node_being_edited(child));
	Engine::get_singleton()->set_editor_hint(true);
	EXPECT_TRUE(tree->is_node_being_edited(edited));
	EXPECT_TRUE(tree->is_node_being_edited(child));
	EXPECT_FALSE(tree->is_node_being_edited(other));
	Engine::get_singleton()->set_editor_hint(false);
	tree->set_edited_scene_root(nullptr);
}

TEST_F(SceneChangeTest, DroppedFilesAndMenuActionsBecomeSignals) {
	signals.watch(tree, { "files_dropped", "global_menu_action" });
	Vector<String> files;
	files.push_back("/a.png");
	files.push_back("/b.png");
	tree->drop_files(files, 2);
	tree->global_menu_action(7, "m");
	EXPECT_EQ(signals.entries, (Log{ "files_dropped([/a.png, /b.png], 2)", "global_menu_action(7, m)" }));
}

TEST_F(SceneChangeTest, PlaceholderReplacedInsideATreeIsFreedAtTheFrameEnd) {
	Node *holder = named("H");
	root()->add_child(holder);
	holder->add_child(named("First"));
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_name("P");
	holder->add_child(ip);
	holder->add_child(named("Last"));
	const ObjectID id = ip->get_instance_id();

	ip->replace_by_instance(packed("Sub"));
	EXPECT_EQ(take_log(), (Log{ "P ready" })); // The instance takes the name.
	ASSERT_EQ(holder->get_child_count(), 3);
	EXPECT_EQ(u8(holder->get_child(1)->get_class()), "SceneRoot");
	EXPECT_EQ(u8(holder->get_child(1)->get_name()), "P");
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	tree->idle(0.1f);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// --- multiplayer ---

TEST_F(SceneChangeTest, TreeOwnsAPolledMultiplayerAndForwardsItsSignals) {
	Ref<MultiplayerAPI> mp = tree->get_multiplayer();
	ASSERT_TRUE(mp.is_valid());
	EXPECT_FALSE(tree->has_network_peer());
	EXPECT_FALSE(tree->is_network_server());
	EXPECT_EQ(tree->get_rpc_sender_id(), 0);
	EXPECT_TRUE(tree->is_multiplayer_poll_enabled());
	Node *n = named("N");
	root()->add_child(n);
	EXPECT_EQ(n->get_multiplayer(), mp);

	signals.watch(tree, { "network_peer_connected", "network_peer_disconnected", "connected_to_server", "connection_failed", "server_disconnected" });
	SignalLog api_log;
	api_log.watch(mp.ptr(), { "network_peer_packet" });
	Ref<NetworkedMultiplayerCustom> peer;
	peer.instance();
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
	tree->set_network_peer(peer);
	EXPECT_EQ(tree->get_network_peer(), peer);
	peer->initialize(2);
	peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
	peer->emit_signal("peer_connected", 1);
	EXPECT_EQ(tree->get_network_unique_id(), 2);

	// A raw packet waits for the poll of the idle step.
	PoolVector<uint8_t> raw;
	raw.push_back(MultiplayerAPI::COMMAND_RAW);
	raw.push_back(9);
	peer->deliver_packet(raw, 1);
	tree->set_multiplayer_poll_enabled(false);
	tree->idle(0.1f);
	EXPECT_TRUE(api_log.entries.empty());
	tree->set_multiplayer_poll_enabled(true);
	tree->idle(0.1f);
	EXPECT_EQ(api_log.entries, (Log{ "network_peer_packet(1, [09])" }));

	peer->emit_signal("peer_disconnected", 1);
	EXPECT_EQ(signals.entries, (Log{ "connected_to_server()", "network_peer_connected(1)", "network_peer_disconnected(1)" }));

	// A second API: the first one's signals no longer reach the tree.
	signals.entries.clear();
	Ref<MultiplayerAPI> second;
	second.instance();
	tree->set_multiplayer(second);
	EXPECT_EQ(second->get_root_node(), root());
	mp->emit_signal("connection_failed");
	second->emit_signal("server_disconnected");
	EXPECT_EQ(signals.entries, (Log{ "server_disconnected()" }));

	ErrorCapture capture;
	tree->set_multiplayer(Ref<MultiplayerAPI>());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!p_multiplayer.is_valid()\" is true.");
	EXPECT_EQ(tree->get_multiplayer(), second);
	mp->set_network_peer(Ref<NetworkedMultiplayerPeer>());
}

} // namespace
