#ifndef MULTIPLAYER_TEST_FIXTURE_H
#define MULTIPLAYER_TEST_FIXTURE_H

// Several multiplayer APIs joined by a test-side network of script-driven
// peers: every packet a peer generates is recorded and delivered to the
// peers its target selects. Each side has its own node branch, entered into
// "the tree" without a SceneTree, and its nodes use the side's API as their
// custom multiplayer.

#include "core/io/marshalls.h"
#include "tests/core/io/multiplayer_test_utils.h"
#include "tests/scene/scene_test_utils.h"

#include <functional>
#include <map>
#include <memory>

// Marks a branch as inside the tree, and takes it out again before it is
// freed, the way the tree's enter and exit passes do for these flags.
class NodeTestAccess {
public:
	static void set_inside_tree(Node *p_node, bool p_inside) {
		if (p_node->data.inside_tree != p_inside) {
			if (p_inside) {
				Node::orphan_node_count.decrement();
			} else {
				Node::orphan_node_count.increment();
			}
		}
		p_node->data.inside_tree = p_inside;
		if (p_node->data.cached_path) {
			memdelete(p_node->data.cached_path);
			p_node->data.cached_path = nullptr;
		}
		for (int i = 0; i < p_node->get_child_count(); i++) {
			set_inside_tree(p_node->get_child(i), p_inside);
		}
	}
};

// A node whose methods and property log what reaches them, on which side
// and on whose behalf: "<side>:<name>.<method>(<args>)@<sender>".
class RpcNode : public Node {
	QNCLASS(RpcNode, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "m", &RpcNode::_m, MethodInfo("m"));
		ClassDB::bind_method(D_METHOD("hi"), &RpcNode::hi);
		ClassDB::bind_method(D_METHOD("set_value", "value"), &RpcNode::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &RpcNode::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}

public:
	std::vector<std::string> *log = nullptr;
	int side = 0;
	int value = 0;
	// Runs after each logged call.
	std::function<void()> on_call;

	std::string sender() const {
		Ref<MultiplayerAPI> mp = get_custom_multiplayer();
		return "@" + std::to_string(mp.is_valid() ? mp->get_rpc_sender_id() : -1);
	}
	void note(const std::string &p_entry) {
		if (log) {
			log->push_back(std::to_string(side) + ":" + u8(get_name()) + "." + p_entry + sender());
		}
		if (on_call) {
			on_call();
		}
	}
	Variant _m(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		std::string entry = "m(";
		for (int i = 0; i < p_argcount; i++) {
			entry += (i ? ", " : "") + log_text(*p_args[i]);
		}
		note(entry + ")");
		return Variant();
	}
	void hi() { note("hi()"); }
	void set_value(int p_value) {
		value = p_value;
		note("set_value(" + std::to_string(p_value) + ")");
	}
	int get_value() const { return value; }
};

// A script instance that declares remote-call modes.
class RpcScriptInstance : public TestScriptInstance {
public:
	std::map<std::string, MultiplayerAPI::RPCMode> rpc_modes;
	std::map<std::string, MultiplayerAPI::RPCMode> rset_modes;

	virtual MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override {
		auto it = rpc_modes.find(s(p_method));
		return it == rpc_modes.end() ? MultiplayerAPI::RPC_MODE_DISABLED : it->second;
	}
	virtual MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const override {
		auto it = rset_modes.find(s(p_variable));
		return it == rset_modes.end() ? MultiplayerAPI::RPC_MODE_DISABLED : it->second;
	}
	virtual ScriptLanguage *get_language() override { return nullptr; }
};

// One packet as the network saw it.
struct SentPacket {
	int from = 0;
	int target = 0;
	int mode = 0;
	std::vector<uint8_t> bytes;
};

class TestNetwork : public Object {
	QNCLASS(TestNetwork, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("route", "target", "bytes", "mode", "from"), &TestNetwork::route);
	}

public:
	std::map<int, Ref<NetworkedMultiplayerCustom>> peers;
	std::vector<SentPacket> sent;
	// Runs once, inside the next packet's put (as a transport's handler).
	std::function<void()> on_route;

	void route(int p_target, const PoolVector<uint8_t> &p_bytes, int p_mode, int p_from) {
		SentPacket packet;
		packet.from = p_from;
		packet.target = p_target;
		packet.mode = p_mode;
		packet.bytes = elements(p_bytes);
		sent.push_back(packet);
		if (on_route) {
			std::function<void()> hook;
			hook.swap(on_route);
			hook();
		}
		for (auto &entry : peers) {
			const int id = entry.first;
			const bool selected = id != p_from && (p_target == 0 || (p_target > 0 && id == p_target) || (p_target < 0 && id != -p_target));
			if (selected) {
				entry.second->deliver_packet(p_bytes, p_from);
			}
		}
	}

	// Takes the packets recorded so far.
	std::vector<SentPacket> take() {
		std::vector<SentPacket> out;
		out.swap(sent);
		return out;
	}
};

// One machine: its API, its peer and its node branch Root/Main/Player.
struct Side {
	int id = 0;
	Ref<MultiplayerAPI> api;
	Ref<NetworkedMultiplayerCustom> peer;
	Node *root = nullptr;
	Node *main = nullptr;
	RpcNode *player = nullptr;
	SignalLog *signals = nullptr;

	~Side() {
		if (root) {
			NodeTestAccess::set_inside_tree(root, false);
			memdelete(root);
		}
		if (signals) {
			memdelete(signals);
		}
	}
};

class MultiplayerFixture : public ::testing::Test {
protected:
	std::vector<std::string> log;        // What the nodes of every side were told.
	std::vector<std::string> script_log; // What script instances were asked.
	TestNetwork *network = nullptr;
	std::map<int, std::unique_ptr<Side>> sides;

	void SetUp() override {
		multiplayer_test_setup();
		register_signal_log();
		ClassDB::register_class<RpcNode>();
		ClassDB::register_class<TestNetwork>();
		network = memnew(TestNetwork);
	}
	void TearDown() override {
		sides.clear();
		memdelete(network);
	}

	// A side with its peer connected (id 1 is the server) and its branch in
	// the tree.
	Side &add_side(int p_id) {
		std::unique_ptr<Side> side(new Side);
		side->id = p_id;
		side->api.instance();
		side->peer.instance();
		side->peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
		side->peer->initialize(p_id);
		side->peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTED);
		Vector<Variant> binds;
		binds.push_back(p_id);
		side->peer->connect("packet_generated", network, "route", binds);
		network->peers[p_id] = side->peer;
		side->api->set_network_peer(side->peer);

		side->signals = memnew(SignalLog);
		side->signals->watch(side->api.ptr(), { "network_peer_connected", "network_peer_disconnected", "network_peer_packet", "connected_to_server", "connection_failed", "server_disconnected" });

		side->root = named("Root");
		side->main = named("Main");
		side->player = memnew(RpcNode);
		side->player->set_name("Player");
		side->player->log = &log;
		side->player->side = p_id;
		side->root->add_child(side->main);
		side->main->add_child(side->player);
		for (Node *n : { side->root, side->main, (Node *)side->player }) {
			n->set_custom_multiplayer(side->api);
		}
		NodeTestAccess::set_inside_tree(side->root, true);
		side->api->set_root_node(side->root);
		Side &ref = *side;
		sides[p_id] = std::move(side);
		return ref;
	}

	// Every side learns of every other.
	void connect_all() {
		for (auto &a : sides) {
			for (auto &b : sides) {
				if (a.first != b.first) {
					a.second->peer->emit_signal("peer_connected", b.first);
				}
			}
		}
	}

	// Polls every side until no packet is left in flight.
	void settle() {
		for (int round = 0; round < 10; round++) {
			bool any = false;
			for (auto &s : sides) {
				if (s.second->peer->get_available_packet_count()) {
					any = true;
				}
				s.second->api->poll();
			}
			if (!any) {
				return;
			}
		}
	}
};

inline std::vector<uint8_t> bytes_of_text(const char *p_text) {
	return std::vector<uint8_t>(p_text, p_text + strlen(p_text));
}

#endif // MULTIPLAYER_TEST_FIXTURE_H
