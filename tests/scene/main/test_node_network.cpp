// The node's network master and remote-call settings, and its remote-call
// operations as scripts and engine code reach them.

#include "tests/scene/main/multiplayer_test_fixture.h"

namespace {

class NodeNetworkTest : public MultiplayerFixture {};

TEST_F(NodeNetworkTest, NetworkMasterForANodeOrItsBranch) {
	Node *root = named("Root");
	Node *a = named("A");
	Node *b = named("B");
	root->add_child(a);
	a->add_child(b);
	EXPECT_EQ(b->get_network_master(), 1);

	root->set_network_master(4, false);
	EXPECT_EQ(root->get_network_master(), 4);
	EXPECT_EQ(a->get_network_master(), 1);
	root->set_network_master(6);
	EXPECT_EQ(a->get_network_master(), 6);
	EXPECT_EQ(b->get_network_master(), 6);

	// Outside the tree the question has no answer, even with an API of its own.
	Ref<MultiplayerAPI> api;
	api.instance();
	root->set_custom_multiplayer(api);
	EXPECT_EQ(root->get_multiplayer(), api);
	EXPECT_TRUE(a->get_multiplayer().is_null());
	ErrorCapture errors;
	EXPECT_FALSE(root->is_network_master());
	EXPECT_EQ(errors.errors(), std::vector<std::string>{ "Condition \"!is_inside_tree()\" is true. Returned: false" });
	memdelete(root);
}

TEST_F(NodeNetworkTest, IsNetworkMasterComparesWithTheUniqueId) {
	Side &s = add_side(3);
	EXPECT_FALSE(s.player->is_network_master());
	s.player->set_network_master(3);
	EXPECT_TRUE(s.player->is_network_master());
}

TEST_F(NodeNetworkTest, RpcConfigKeepsOnlyEnabledModes) {
	Node *n = named("N");
	n->rpc_config("m", MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(n->get_node_rpc_mode("m"), nullptr);
	n->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
	ASSERT_NE(n->get_node_rpc_mode("m"), nullptr);
	EXPECT_EQ(*n->get_node_rpc_mode("m"), MultiplayerAPI::RPC_MODE_REMOTE);
	n->rpc_config("m", MultiplayerAPI::RPC_MODE_PUPPETSYNC);
	EXPECT_EQ(*n->get_node_rpc_mode("m"), MultiplayerAPI::RPC_MODE_PUPPETSYNC);
	n->rpc_config("m", MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(n->get_node_rpc_mode("m"), nullptr);

	n->rset_config("p", MultiplayerAPI::RPC_MODE_MASTER);
	EXPECT_EQ(*n->get_node_rset_mode("p"), MultiplayerAPI::RPC_MODE_MASTER);
	EXPECT_EQ(n->get_node_rpc_mode("p"), nullptr);
	n->rset_config("p", MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(n->get_node_rset_mode("p"), nullptr);
	memdelete(n);
}

// The script forms: the leading arguments are checked, the rest are the
// call's arguments, nil included.
TEST_F(NodeNetworkTest, ScriptFormsCheckTheirLeadingArguments) {
	Side &a = add_side(1);
	Side &b = add_side(2);
	connect_all();
	b.player->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);

	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	typedef Variant::CallError CE;
	const Case cases[] = {
		{ "rpc", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ "rpc", { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ "rpc_unreliable", { Variant() }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ "rpc_id", { 2 }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ "rpc_id", { "m", "m" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ "rpc_unreliable_id", { 2, 3 }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING },
		{ "rpc", { "m", 1, Variant(), 3 }, CE::CALL_OK, 0, Variant::NIL },
		{ "rpc_unreliable_id", { 2, "m", Variant() }, CE::CALL_OK, 0, Variant::NIL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		std::vector<const Variant *> ptrs;
		for (const Variant &v : c.args) {
			ptrs.push_back(&v);
		}
		Variant::CallError ce;
		Variant ret = a.player->call(c.method, ptrs.data(), int(ptrs.size()), ce);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(ce.error, c.error);
		if (c.error != CE::CALL_OK) {
			EXPECT_EQ(ce.argument, c.argument);
		}
		if (c.error == CE::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(ce.expected, c.expected);
		}
	}
	settle();
	EXPECT_EQ(log, (std::vector<std::string>{ "2:Player.m(1, Null, 3)@1", "2:Player.m(Null)@1" }));

	// The fixed forms stop at the first nil.
	log.clear();
	a.player->rpc("m", 1, Variant(), 3);
	settle();
	EXPECT_EQ(log, std::vector<std::string>{ "2:Player.m(1)@1" });
}

TEST_F(NodeNetworkTest, ScriptInterface) {
	Node *n = named("N");
	Variant::CallError ce;
	const Variant id = 7, no = false;
	const Variant *args[] = { &id, &no };
	n->call("set_network_master", args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(n->call("get_network_master")), 7);
	EXPECT_TRUE(ClassDB::has_method("Node", "rpc_id"));
	EXPECT_TRUE(ClassDB::has_method("Node", "rset_unreliable_id"));
	Ref<MultiplayerAPI> api;
	api.instance();
	n->set("custom_multiplayer", Variant(api.ptr()));
	EXPECT_EQ(Object::cast_to<MultiplayerAPI>(n->get("multiplayer").operator Object *()), api.ptr());
	// "multiplayer" has no setter.
	bool valid = true;
	n->set("multiplayer", Variant(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(n->get_custom_multiplayer(), api);
	memdelete(n);
}

} // namespace
