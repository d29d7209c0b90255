#ifndef MULTIPLAYER_API_H
#define MULTIPLAYER_API_H

#include "core/hash_map.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/vector.h"

class Node;

// The high-level multiplayer layer: remote calls and property sets on nodes,
// carried as packets through a NetworkedMultiplayerPeer and turned back into
// the same call or set on the node at the same path below the receiver's
// root node. A node path travels in full until the receiver has confirmed
// the 4-byte id it was announced under. Main thread only.
class MultiplayerAPI : public Reference {
	QNCLASS(MultiplayerAPI, Reference);

public:
	enum NetworkCommand : int {
		COMMAND_REMOTE_CALL,
		COMMAND_REMOTE_SET,
		COMMAND_SIMPLIFY_PATH,
		COMMAND_CONFIRM_PATH,
		COMMAND_RAW,
	};

	enum RPCMode : int {
		RPC_MODE_DISABLED, // Never called remotely.
		RPC_MODE_REMOTE,   // Called from any peer, never here.
		RPC_MODE_MASTER,   // Runs on the node's network master only.
		RPC_MODE_PUPPET,   // Runs on every peer but the master, when the master calls.
		RPC_MODE_SLAVE = RPC_MODE_PUPPET,
		RPC_MODE_REMOTESYNC, // As remote, and also here.
		RPC_MODE_SYNC = RPC_MODE_REMOTESYNC,
		RPC_MODE_MASTERSYNC, // As master, and also here.
		RPC_MODE_PUPPETSYNC, // As puppet, and also here.
	};

	struct ProfilingInfo {
		ObjectID node = 0;
		String node_path;
		int incoming_rpc = 0;
		int incoming_rset = 0;
		int outgoing_rpc = 0;
		int outgoing_rset = 0;
	};

	// Frames each bandwidth ring holds while profiling.
	static constexpr int BANDWIDTH_RING_SIZE = 16384;

private:
	struct BandwidthFrame {
		uint64_t timestamp = 0;
		int packet_size = -1;
	};

	struct PathSentCache {
		// Absent: not announced to that peer; false: announced; true: confirmed.
		Map<int, bool> confirmations;
		int id = 0;
	};

	struct ReceivedPathTable {
		Map<int, NodePath> paths;
	};

	struct NodePathHasher {
		static _FORCE_INLINE_ uint32_t hash(const NodePath &p_path) { return p_path.hash(); }
	};

	int incoming_bandwidth_pointer = 0;
	Vector<BandwidthFrame> incoming_bandwidth_frames;
	int outgoing_bandwidth_pointer = 0;
	Vector<BandwidthFrame> outgoing_bandwidth_frames;
	Map<ObjectID, ProfilingInfo> node_profiles;
	bool profiling = false;

	Ref<NetworkedMultiplayerPeer> network_peer;
	int rpc_sender_id = 0;
	Set<int> connected_peers;
	HashMap<NodePath, PathSentCache, NodePathHasher> sent_path_cache;
	Map<int, ReceivedPathTable> received_path_cache;
	int next_path_id = 1;
	Vector<uint8_t> packet_buffer;
	Node *root_node = nullptr; // Not owned.
	bool allow_object_decoding = false;

	void _init_node_profile(ObjectID p_node);
	void _record_bandwidth(Vector<BandwidthFrame> &r_frames, int &r_pointer, int p_size);
	int _get_bandwidth_usage(const Vector<BandwidthFrame> &p_buffer, int p_pointer);
	bool _objects_allowed() const;
	bool _target_selects(int p_target, int p_peer) const;
	// The buffer a packet is built in: packet_buffer, unless a transport's
	// signal handler sends while an outer send still needs it.
	Vector<uint8_t> &_acquire_buffer(Vector<uint8_t> &r_spare);

	bool buffer_in_use = false;

protected:
	static void _bind_methods();

	void _process_packet(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	Node *_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_rpc(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_rset(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_raw(int p_from, const uint8_t *p_packet, int p_packet_len);

	void _send_rpc(Node *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount);
	bool _send_confirm_path(NodePath p_path, PathSentCache *p_psc, int p_target);

public:
	void poll();
	void clear();
	void set_root_node(Node *p_node);
	Node *get_root_node() const { return root_node; }
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	Error send_bytes(PoolVector<uint8_t> p_data, int p_to = NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST, NetworkedMultiplayerPeer::TransferMode p_mode = NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	// Called by Node.
	void rpcp(Node *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(Node *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	void _add_peer(int p_id);
	void _del_peer(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	bool has_network_peer() const { return network_peer.is_valid(); }
	Vector<int> get_network_connected_peers() const;
	int get_rpc_sender_id() const { return rpc_sender_id; }
	int get_network_unique_id() const;
	bool is_network_server() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;

	void set_allow_object_decoding(bool p_enable);
	bool is_object_decoding_allowed() const;

	void profiling_start();
	void profiling_end();

	// Copies at most p_capacity entries of the current frame, in ascending
	// object id, and empties the frame; returns the number copied.
	int get_profiling_frame(ProfilingInfo *r_info, int p_capacity);
	int get_incoming_bandwidth_usage();
	int get_outgoing_bandwidth_usage();

	MultiplayerAPI();
	~MultiplayerAPI() override;
};

VARIANT_ENUM_CAST(MultiplayerAPI::RPCMode)

#endif // MULTIPLAYER_API_H
