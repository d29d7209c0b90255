// Feeds arbitrary packets from arbitrary senders to the multiplayer layer's
// receive path, over a small branch whose nodes accept a few remote calls
// and sets, with the profiler on. Input records: a sender byte (bit 7: the
// sender connects first, bit 6: it leaves after), a length byte, then that
// many packet bytes.

#include "core/class_db.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_custom.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"

#include <stdint.h>

static Node *_named(const char *p_name) {
	Node *n = memnew(Node);
	n->set_name(p_name);
	return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		register_scene_types();
		ClassDB::register_virtual_class<PacketPeer>();
		ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
		ClassDB::register_class<NetworkedMultiplayerCustom>();
		ClassDB::register_class<MultiplayerAPI>();
		initialised = true;
	}
	if (p_size > 1 << 16) {
		return 0;
	}

	// Root { Main { Player } }: calls that change nothing outside the branch.
	Node *root = _named("Root");
	Node *main = _named("Main");
	Node *player = _named("Player");
	root->add_child(main);
	main->add_child(player);
	for (Node *n : { main, player }) {
		n->rpc_config("get_child_count", MultiplayerAPI::RPC_MODE_REMOTE);
		n->rpc_config("has_node", MultiplayerAPI::RPC_MODE_REMOTESYNC);
		n->rpc_config("set_process_priority", MultiplayerAPI::RPC_MODE_PUPPET);
		n->rset_config("editor_description", MultiplayerAPI::RPC_MODE_REMOTE);
		n->rset_config("process_priority", MultiplayerAPI::RPC_MODE_MASTER);
	}

	{
		Ref<NetworkedMultiplayerCustom> peer;
		peer.instance();
		peer->set_connection_status(NetworkedMultiplayerPeer::CONNECTION_CONNECTING);
		peer->initialize(1);

		Ref<MultiplayerAPI> api;
		api.instance();
		api->set_root_node(root);
		api->set_network_peer(peer);
		api->profiling_start();

		size_t pos = 0;
		while (pos + 2 <= p_size) {
			const uint8_t head = p_data[pos];
			const int sender = head & 0x3F;
			const size_t len = p_data[pos + 1];
			pos += 2;
			const size_t take = len < p_size - pos ? len : p_size - pos;

			if (head & 0x80) {
				peer->emit_signal("peer_connected", sender);
			}
			PoolVector<uint8_t> packet;
			packet.resize(int(take));
			if (take) {
				memcpy(packet.write().ptr(), p_data + pos, take);
			}
			pos += take;
			peer->deliver_packet(packet, sender);
			api->poll();
			FUZZ_CHECK(peer->get_available_packet_count() == 0);
			FUZZ_CHECK(api->get_rpc_sender_id() == 0);
			if (head & 0x40) {
				peer->emit_signal("peer_disconnected", sender);
			}
		}

		MultiplayerAPI::ProfilingInfo frame[2];
		FUZZ_CHECK(api->get_profiling_frame(frame, 2) <= 2);
		api->get_incoming_bandwidth_usage();
		api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	}

	memdelete(root);
	return 0;
}
