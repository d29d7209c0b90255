// One remote call in-process, encoded on one side and dispatched on the
// other: rpc on a node with three arguments, the packet handed through a
// loop-back peer, poll, the path id resolved, the arguments decoded and the
// method called. The floor is encode_variant of the same three arguments
// into a buffer, alone.

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

// Enters a branch into the tree without a SceneTree.
class NodeTestAccess {
public:
	static void set_inside_tree(Node *p_node, bool p_inside) {
		p_node->data.inside_tree = p_inside;
		for (int i = 0; i < p_node->get_child_count(); i++) {
			set_inside_tree(p_node->get_child(i), p_inside);
		}
	}
};

namespace {

// Hands each packet to the other end's queue (one slot: the benchmark polls
// after every call).
class LoopPeer : public NetworkedMultiplayerPeer {
	QNCLASS(LoopPeer, NetworkedMultiplayerPeer);

public:
	LoopPeer *other = nullptr;
	int id = 0;
	std::vector<uint8_t> queued;
	int queued_from = 0;
	bool has_packet = false;
	std::vector<uint8_t> current;

	virtual int get_available_packet_count() const override { return has_packet ? 1 : 0; }
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override {
		current.swap(queued);
		has_packet = false;
		*r_buffer = current.data();
		r_buffer_size = int(current.size());
		return OK;
	}
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override {
		other->queued.assign(p_buffer, p_buffer + p_buffer_size);
		other->queued_from = id;
		other->has_packet = true;
		return OK;
	}
	virtual int get_max_packet_size() const override { return 1 << 24; }
	virtual void set_transfer_mode(TransferMode p_mode) override {}
	virtual TransferMode get_transfer_mode() const override { return TRANSFER_MODE_RELIABLE; }
	virtual void set_target_peer(int p_peer_id) override {}
	virtual int get_packet_peer() const override { return queued_from; }
	virtual bool is_server() const override { return id == 1; }
	virtual void poll() override {}
	virtual int get_unique_id() const override { return id; }
	virtual void set_refuse_new_connections(bool p_enable) override {}
	virtual bool is_refusing_new_connections() const override { return false; }
	virtual ConnectionStatus get_connection_status() const override { return CONNECTION_CONNECTED; }
};

class CallTarget : public Node {
	QNCLASS(CallTarget, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("m", "a", "b", "c"), &CallTarget::m);
	}

public:
	int64_t calls = 0;
	void m(int p_a, float p_b, const String &p_c) { calls += p_a + p_c.length(); }
};

void setup_once() {
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		register_scene_types();
		ClassDB::register_virtual_class<PacketPeer>();
		ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
		ClassDB::register_class<MultiplayerAPI>();
		ClassDB::register_virtual_class<LoopPeer>();
		ClassDB::register_class<CallTarget>();
	});
}

struct BenchSide {
	Ref<MultiplayerAPI> api;
	Ref<LoopPeer> peer;
	Node *root = nullptr;
	CallTarget *target = nullptr;

	void make(int p_id) {
		api.instance();
		peer = Ref<LoopPeer>(memnew(LoopPeer));
		peer->id = p_id;
		api->set_network_peer(peer);
		root = memnew(Node);
		root->set_name("Root");
		Node *main = memnew(Node);
		main->set_name("Main");
		target = memnew(CallTarget);
		target->set_name("Player");
		root->add_child(main);
		main->add_child(target);
		target->set_custom_multiplayer(api);
		target->rpc_config("m", MultiplayerAPI::RPC_MODE_REMOTE);
		NodeTestAccess::set_inside_tree(root, true);
		api->set_root_node(root);
	}
	void free() {
		NodeTestAccess::set_inside_tree(root, false);
		memdelete(root);
		api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	}
};

void BM_MultiplayerRpcRoundTrip(benchmark::State &state) {
	setup_once();
	BenchSide a, b;
	a.make(1);
	b.make(2);
	a.peer->other = b.peer.ptr();
	b.peer->other = a.peer.ptr();
	a.api->_add_peer(2);
	b.api->_add_peer(1);
	// Confirm the path first, so that the measured calls carry its id.
	a.target->rpc("m", 1, 2.5, "text");
	b.api->poll();
	a.api->poll();

	const Variant x = 1, y = 2.5, z = "text";
	const Variant *args[] = { &x, &y, &z };
	for (auto _ : state) {
		a.target->rpcp(0, false, "m", args, 3);
		b.api->poll();
	}
	benchmark::DoNotOptimize(b.target->calls);
	a.free();
	b.free();
}
BENCHMARK(BM_MultiplayerRpcRoundTrip);

void BM_MultiplayerRpcFloorEncodeVariant(benchmark::State &state) {
	setup_once();
	const Variant x = 1, y = 2.5, z = "text";
	const Variant *args[] = { &x, &y, &z };
	std::vector<uint8_t> buffer;
	for (auto _ : state) {
		int ofs = 0;
		for (int i = 0; i < 3; i++) {
			int len = 0;
			encode_variant(*args[i], nullptr, len);
			if (int(buffer.size()) < ofs + len) {
				buffer.resize(ofs + len);
			}
			encode_variant(*args[i], buffer.data() + ofs, len);
			ofs += len;
		}
		benchmark::DoNotOptimize(buffer.data());
	}
}
BENCHMARK(BM_MultiplayerRpcFloorEncodeVariant);

} // namespace
