#include "core/io/multiplayer_api.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"
#include "core/script_language.h"
#include "scene/main/node.h"

#include <climits>

// Peer ids are positive; a negative target excludes the peer whose id is its
// absolute value. INT_MIN has no positive counterpart and names nobody.
static _FORCE_INLINE_ bool _abs_peer_id(int p_target, int &r_id) {
	if (p_target == INT_MIN) {
		return false;
	}
	r_id = p_target < 0 ? -p_target : p_target;
	return true;
}

// Whether a call or set made here also runs here under p_mode; r_skip_rpc
// is raised when it must not be sent at all.
static _FORCE_INLINE_ bool _should_call_local(MultiplayerAPI::RPCMode p_mode, bool p_is_master, bool &r_skip_rpc) {
	switch (p_mode) {
		case MultiplayerAPI::RPC_MODE_MASTER:
			if (p_is_master) {
				r_skip_rpc = true;
			}
			return p_is_master;
		case MultiplayerAPI::RPC_MODE_PUPPET:
			return !p_is_master;
		case MultiplayerAPI::RPC_MODE_REMOTESYNC:
		case MultiplayerAPI::RPC_MODE_PUPPETSYNC:
			return true;
		case MultiplayerAPI::RPC_MODE_MASTERSYNC:
			if (p_is_master) {
				r_skip_rpc = true;
			}
			return true;
		default:
			return false;
	}
}

// Whether a received call or set from p_from may run on p_node under p_mode.
static bool _can_call_mode(Node *p_node, MultiplayerAPI::RPCMode p_mode, int p_from) {
	switch (p_mode) {
		case MultiplayerAPI::RPC_MODE_REMOTE:
		case MultiplayerAPI::RPC_MODE_REMOTESYNC:
			return true;
		case MultiplayerAPI::RPC_MODE_MASTER:
		case MultiplayerAPI::RPC_MODE_MASTERSYNC:
			return p_node->is_network_master();
		case MultiplayerAPI::RPC_MODE_PUPPET:
		case MultiplayerAPI::RPC_MODE_PUPPETSYNC:
			return !p_node->is_network_master() && p_from == p_node->get_network_master();
		default:
			return false;
	}
}

static String _node_path_text(Node *p_node) {
	return p_node->is_inside_tree() ? String(p_node->get_path()) : String(p_node->get_name());
}

// A path of a received packet: UTF-8 up to the end or a zero byte.
static NodePath _read_path(const uint8_t *p_from, int p_len) {
	String text;
	text.parse_utf8((const char *)p_from, p_len);
	return NodePath(text);
}

// A confirmed sender announces at most this many paths: each one costs
// memory here for as long as the peer stays.
static constexpr int MAX_RECEIVED_PATHS_PER_PEER = 65536;

bool MultiplayerAPI::_objects_allowed() const {
	return allow_object_decoding || (network_peer.is_valid() && network_peer->is_object_decoding_allowed());
}

bool MultiplayerAPI::_target_selects(int p_target, int p_peer) const {
	if (p_target == 0) {
		return true;
	}
	if (p_target > 0) {
		return p_peer == p_target;
	}
	int excluded = 0;
	return !_abs_peer_id(p_target, excluded) || p_peer != excluded;
}

Vector<uint8_t> &MultiplayerAPI::_acquire_buffer(Vector<uint8_t> &r_spare) {
	return buffer_in_use ? r_spare : packet_buffer;
}

void MultiplayerAPI::poll() {
	if (!network_peer.is_valid() || network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}

	network_peer->poll();

	// Read afresh on every pass: a handler may replace or remove the peer.
	while (network_peer.is_valid() && network_peer->get_available_packet_count() > 0) {
		// The packet's bytes belong to the peer: keep it alive while they are
		// read, even if a handler drops it.
		Ref<NetworkedMultiplayerPeer> peer = network_peer;
		const int sender = peer->get_packet_peer();
		const uint8_t *packet = nullptr;
		int len = 0;
		Error err = peer->get_packet(&packet, len);
		if (err != OK) {
			ERR_PRINT("Error getting packet!");
			break;
		}

		rpc_sender_id = sender;
		_process_packet(sender, packet, len);
		rpc_sender_id = 0;
	}
}

void MultiplayerAPI::clear() {
	connected_peers.clear();
	received_path_cache.clear();
	sent_path_cache.clear();
	packet_buffer.clear();
	next_path_id = 1;
}

void MultiplayerAPI::set_root_node(Node *p_node) {
	root_node = p_node;
}

void MultiplayerAPI::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer) {
	if (p_peer == network_peer) {
		return;
	}

	ERR_FAIL_COND_MSG(p_peer.is_valid() && p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED,
	    "Supplied NetworkedMultiplayerPeer must be connecting or connected.");

	if (network_peer.is_valid()) {
		network_peer->disconnect("peer_connected", this, "_add_peer");
		network_peer->disconnect("peer_disconnected", this, "_del_peer");
		network_peer->disconnect("connection_succeeded", this, "_connected_to_server");
		network_peer->disconnect("connection_failed", this, "_connection_failed");
		network_peer->disconnect("server_disconnected", this, "_server_disconnected");
		clear();
	}

	network_peer = p_peer;

	if (network_peer.is_valid()) {
		network_peer->connect("peer_connected", this, "_add_peer");
		network_peer->connect("peer_disconnected", this, "_del_peer");
		network_peer->connect("connection_succeeded", this, "_connected_to_server");
		network_peer->connect("connection_failed", this, "_connection_failed");
		network_peer->connect("server_disconnected", this, "_server_disconnected");
	}
}

Ref<NetworkedMultiplayerPeer> MultiplayerAPI::get_network_peer() const {
	return network_peer;
}

// --- receiving ---

void MultiplayerAPI::_process_packet(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND_MSG(root_node == nullptr, "Multiplayer root node was not initialized. If you are using custom multiplayer, remember to set the root node via MultiplayerAPI.set_root_node before using it.");
	ERR_FAIL_COND_MSG(p_packet_len < 1, "Invalid packet received. Size too small.");

	if (profiling) {
		_record_bandwidth(incoming_bandwidth_frames, incoming_bandwidth_pointer, p_packet_len);
	}

	const uint8_t packet_type = p_packet[0];

	switch (packet_type) {
		case COMMAND_SIMPLIFY_PATH: {
			_process_simplify_path(p_from, p_packet, p_packet_len);
		} break;

		case COMMAND_CONFIRM_PATH: {
			_process_confirm_path(p_from, p_packet, p_packet_len);
		} break;

		case COMMAND_REMOTE_CALL:
		case COMMAND_REMOTE_SET: {
			ERR_FAIL_COND_MSG(p_packet_len < 6, "Invalid packet received. Size too small.");

			Node *node = _process_get_node(p_from, p_packet, p_packet_len);

			ERR_FAIL_COND_MSG(node == nullptr, "Invalid packet received. Requested node was not found.");

			// The name's terminator, looked for only once the node is known.
			int len_end = 5;
			for (; len_end < p_packet_len; len_end++) {
				if (p_packet[len_end] == 0) {
					break;
				}
			}

			ERR_FAIL_COND_MSG(len_end >= p_packet_len, "Invalid packet received. Size too small.");

			String name_text;
			name_text.parse_utf8((const char *)&p_packet[5], len_end - 5);
			const StringName name = name_text;

			if (packet_type == COMMAND_REMOTE_CALL) {
				_process_rpc(node, name, p_from, p_packet, p_packet_len, len_end + 1);
			} else {
				_process_rset(node, name, p_from, p_packet, p_packet_len, len_end + 1);
			}
		} break;

		case COMMAND_RAW: {
			_process_raw(p_from, p_packet, p_packet_len);
		} break;

		default: {
			// Later commands are dropped without a word.
		} break;
	}
}

Node *MultiplayerAPI::_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len) {
	const uint32_t target = decode_uint32(&p_packet[1]);
	Node *node = nullptr;

	if (target & 0x80000000) {
		// The full path travels at the end of this packet.
		const int ofs = target & 0x7FFFFFFF;

		ERR_FAIL_COND_V_MSG(ofs >= p_packet_len, nullptr, "Invalid packet received. Size smaller than declared.");

		const NodePath np = _read_path(&p_packet[ofs], p_packet_len - ofs);

		node = root_node->get_node(np);

		if (!node) {
			ERR_PRINT("Failed to get path from RPC: " + String(np) + ".");
		}
	} else {
		// A path id that this sender announced.
		const int id = target;

		Map<int, ReceivedPathTable>::Element *E = received_path_cache.find(p_from);
		ERR_FAIL_COND_V_MSG(!E, nullptr, "Invalid packet received. Requests invalid peer cache.");

		Map<int, NodePath>::Element *F = E->get().paths.find(id);
		ERR_FAIL_COND_V_MSG(!F, nullptr, "Invalid packet received. Unabled to find requested cached node.");

		const NodePath &np = F->get();
		node = root_node->get_node(np);
		if (!node) {
			ERR_PRINT("Failed to get cached path from RPC: " + String(np) + ".");
		}
	}
	return node;
}

void MultiplayerAPI::_process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND_MSG(p_packet_len < 5, "Invalid packet received. Size too small.");

	const uint32_t id = decode_uint32(&p_packet[1]);
	// Bit 31 marks a full path in call and set packets: such an id could never
	// be referenced, so it is not stored.
	ERR_FAIL_COND_MSG(id & 0x80000000, "Invalid packet received. Path id out of range.");

	const NodePath path = _read_path(&p_packet[5], p_packet_len - 5);

	// An announcement may arrive before the peer is known.
	Map<int, ReceivedPathTable>::Element *E = received_path_cache.find(p_from);
	if (!E) {
		E = received_path_cache.insert(p_from, ReceivedPathTable());
	}
	Map<int, NodePath> &paths = E->get().paths;
	ERR_FAIL_COND_MSG(paths.size() >= MAX_RECEIVED_PATHS_PER_PEER && !paths.has(int(id)), "Invalid packet received. Too many paths announced by peer " + itos(p_from) + ".");
	paths[int(id)] = path;

	// Confirm with the path itself: the announcing side finds its record by path.
	const CharString pname = String(path).utf8();
	const int len = encode_cstring(pname.get_data(), nullptr);

	Vector<uint8_t> packet;
	packet.resize(1 + len);
	packet.write[0] = COMMAND_CONFIRM_PATH;
	encode_cstring(pname.get_data(), &packet.write[1]);

	Ref<NetworkedMultiplayerPeer> peer = network_peer;
	if (peer.is_null()) {
		return;
	}
	peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	peer->set_target_peer(p_from);
	peer->put_packet(packet.ptr(), packet.size());
}

void MultiplayerAPI::_process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND_MSG(p_packet_len < 2, "Invalid packet received. Size too small.");

	const NodePath path = _read_path(&p_packet[1], p_packet_len - 1);

	PathSentCache *psc = sent_path_cache.getptr(path);
	ERR_FAIL_COND_MSG(!psc, "Invalid packet received. Tries to confirm a path which was not found in cache.");

	Map<int, bool>::Element *E = psc->confirmations.find(p_from);
	ERR_FAIL_COND_MSG(!E, "Invalid packet received. Source peer was not found in cache for the given path.");
	E->get() = true;
}

void MultiplayerAPI::_process_rpc(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	ERR_FAIL_COND_MSG(p_offset >= p_packet_len, "Invalid packet received. Size too small.");

	// The node's own table first, then its script.
	RPCMode rpc_mode = RPC_MODE_DISABLED;
	const RPCMode *E = p_node->get_node_rpc_mode(p_name);
	if (E) {
		rpc_mode = *E;
	} else if (p_node->get_script_instance()) {
		rpc_mode = p_node->get_script_instance()->get_rpc_mode(p_name);
	}

	const bool can_call = _can_call_mode(p_node, rpc_mode, p_from);
	ERR_FAIL_COND_MSG(!can_call, "RPC '" + String(p_name) + "' is not allowed on node " + _node_path_text(p_node) + " from: " + itos(p_from) + ". Mode is " + itos((int)rpc_mode) + ", master is " + itos(p_node->get_network_master()) + ".");

	const int argc = p_packet[p_offset];
	p_offset++;

	if (profiling) {
		const ObjectID id = p_node->get_instance_id();
		_init_node_profile(id);
		node_profiles[id].incoming_rpc += 1;
	}

	// Up to 255 values; the common few without an allocation.
	Variant small_args[8];
	Vector<Variant> big_args;
	Variant *args = small_args;
	if (argc > 8) {
		big_args.resize(argc);
		args = big_args.ptrw();
	}
	const Variant *argp[255];
	const bool allow_objects = _objects_allowed();

	for (int i = 0; i < argc; i++) {
		ERR_FAIL_COND_MSG(p_offset >= p_packet_len, "Invalid packet received. Size too small.");

		int vlen = 0;
		Error err = decode_variant(args[i], &p_packet[p_offset], p_packet_len - p_offset, &vlen, allow_objects);
		ERR_FAIL_COND_MSG(err != OK, "Invalid packet received. Unable to decode RPC argument.");

		argp[i] = &args[i];
		p_offset += vlen;
	}

	Variant::CallError ce;
	p_node->call(p_name, argp, argc, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		String error = Variant::get_call_error_text(p_node, p_name, argp, argc, ce);
		error = "RPC - " + error;
		ERR_PRINT(error);
	}
}

void MultiplayerAPI::_process_rset(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	ERR_FAIL_COND_MSG(p_offset >= p_packet_len, "Invalid packet received. Size too small.");

	RPCMode rset_mode = RPC_MODE_DISABLED;
	const RPCMode *E = p_node->get_node_rset_mode(p_name);
	if (E) {
		rset_mode = *E;
	} else if (p_node->get_script_instance()) {
		rset_mode = p_node->get_script_instance()->get_rset_mode(p_name);
	}

	const bool can_call = _can_call_mode(p_node, rset_mode, p_from);
	ERR_FAIL_COND_MSG(!can_call, "RSET '" + String(p_name) + "' is not allowed on node " + _node_path_text(p_node) + " from: " + itos(p_from) + ". Mode is " + itos((int)rset_mode) + ", master is " + itos(p_node->get_network_master()) + ".");

	if (profiling) {
		const ObjectID id = p_node->get_instance_id();
		_init_node_profile(id);
		node_profiles[id].incoming_rset += 1;
	}

	Variant value;
	Error err = decode_variant(value, &p_packet[p_offset], p_packet_len - p_offset, nullptr, _objects_allowed());

	ERR_FAIL_COND_MSG(err != OK, "Invalid packet received. Unable to decode RSET value.");

	bool valid = false;
	p_node->set(p_name, value, &valid);
	if (!valid) {
		String error = "Error setting remote property '" + String(p_name) + "', not found in object of type " + p_node->get_class() + ".";
		ERR_PRINT(error);
	}
}

void MultiplayerAPI::_process_raw(int p_from, const uint8_t *p_packet, int p_packet_len) {
	ERR_FAIL_COND_MSG(p_packet_len < 2, "Invalid packet received. Size too small.");

	PoolVector<uint8_t> out;
	const int len = p_packet_len - 1;
	out.resize(len);
	memcpy(out.write().ptr(), &p_packet[1], len);
	emit_signal("network_peer_packet", p_from, out);
}

// --- sending ---

bool MultiplayerAPI::_send_confirm_path(NodePath p_path, PathSentCache *p_psc, int p_target) {
	bool has_all_peers = true;
	Vector<int> peers_to_add; // If one is missing, take note to add it.

	for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		if (!_target_selects(p_target, E->get())) {
			continue;
		}

		const Map<int, bool>::Element *F = p_psc->confirmations.find(E->get());

		if (!F) {
			// Path was not cached, or was cached but is unconfirmed.
			peers_to_add.push_back(E->get());
			has_all_peers = false;
		} else if (!F->get()) {
			has_all_peers = false;
		}
	}

	if (peers_to_add.size() == 0) {
		return has_all_peers;
	}

	// Those that need to be added, add them now.
	const int path_id = p_psc->id;
	const CharString pname = String(p_path).utf8();
	const int len = encode_cstring(pname.get_data(), nullptr);

	Vector<uint8_t> packet;
	packet.resize(1 + 4 + len);
	packet.write[0] = COMMAND_SIMPLIFY_PATH;
	encode_uint32(path_id, &packet.write[1]);
	encode_cstring(pname.get_data(), &packet.write[5]);

	Ref<NetworkedMultiplayerPeer> peer = network_peer;
	for (int i = 0; i < peers_to_add.size(); i++) {
		peer->set_target_peer(peers_to_add[i]); // To all of you.
		peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
		peer->put_packet(packet.ptr(), packet.size());

		// The transport's handlers run inside put_packet and may have changed
		// the caches: find the record again.
		PathSentCache *psc = sent_path_cache.getptr(p_path);
		if (!psc) {
			return false;
		}
		psc->confirmations.insert(peers_to_add[i], false); // Insert into confirmed, but as false since it was not confirmed.
	}

	return has_all_peers;
}

void MultiplayerAPI::_send_rpc(Node *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND_MSG(network_peer.is_null(), "Attempt to remote call/set when networking is not active in SceneTree.");

	ERR_FAIL_COND_MSG(network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTING, "Attempt to remote call/set when networking is not connected yet in SceneTree.");

	ERR_FAIL_COND_MSG(network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED, "Attempt to remote call/set when networking is disconnected.");

	ERR_FAIL_COND_MSG(p_argcount > 255, "Too many arguments >255.");

	int to_id = 0;
	if (p_to != 0 && !(_abs_peer_id(p_to, to_id) && connected_peers.has(to_id))) {
		ERR_FAIL_COND_MSG(p_to == network_peer->get_unique_id(), "Attempt to remote call/set yourself! unique ID: " + itos(network_peer->get_unique_id()) + ".");

		ERR_FAIL_MSG("Attempt to remote call unexisting ID: " + itos(p_to) + ".");
	}

	// Without a root node there is nothing to make the path relative to.
	ERR_FAIL_COND_MSG(root_node == nullptr, "Multiplayer root node was not initialized. If you are using custom multiplayer, remember to set the root node via MultiplayerAPI.set_root_node before using it.");

	const NodePath from_path = root_node->get_path_to(p_from);
	ERR_FAIL_COND_MSG(from_path.is_empty(), "Unable to send RPC. Relative path is empty. THIS IS LIKELY A BUG IN THE ENGINE!");

	// See if the path is cached.
	PathSentCache *psc = sent_path_cache.getptr(from_path);
	if (!psc) {
		// Path is not cached, create.
		ERR_FAIL_COND_MSG(next_path_id == INT_MAX, "Unable to send RPC. Every path id is taken; clear() the multiplayer first.");
		PathSentCache new_psc;
		new_psc.id = next_path_id;
		next_path_id++;
		sent_path_cache.set(from_path, new_psc);
		psc = sent_path_cache.getptr(from_path);
		ERR_FAIL_NULL(psc);
	}
	const int path_id = psc->id;

	// A send made from a transport's handler during this one builds in a
	// buffer of its own.
	Vector<uint8_t> spare;
	Vector<uint8_t> &buffer = _acquire_buffer(spare);
	const bool outermost = !buffer_in_use;
	buffer_in_use = true;
	struct Release {
		MultiplayerAPI *api;
		bool outermost;
		~Release() {
			if (outermost) {
				api->buffer_in_use = false;
			}
		}
	} release{ this, outermost };

	const CharString name = String(p_name).utf8();
	const int name_len = encode_cstring(name.get_data(), nullptr);
	int ofs = 0;

#define MAKE_ROOM(m_amount)           \
	if (buffer.size() < (m_amount)) { \
		buffer.resize(m_amount);      \
	}

	// Encode type.
	MAKE_ROOM(5 + name_len + 1);
	uint8_t *w = buffer.ptrw();
	w[0] = p_set ? COMMAND_REMOTE_SET : COMMAND_REMOTE_CALL;
	ofs += 1;

	// Encode ID.
	encode_uint32(path_id, &w[ofs]);
	ofs += 4;

	// Encode function name.
	encode_cstring(name.get_data(), &w[ofs]);
	ofs += name_len;

	const bool allow_objects = _objects_allowed();

	if (p_set) {
		// Set argument.
		int len = 0;
		Error err = encode_variant(*p_arg[0], nullptr, len, allow_objects);
		ERR_FAIL_COND_MSG(err != OK, "Unable to encode RSET value. THIS IS LIKELY A BUG IN THE ENGINE!");
		MAKE_ROOM(ofs + len);
		encode_variant(*p_arg[0], &buffer.ptrw()[ofs], len, allow_objects);
		ofs += len;

	} else {
		// Call arguments.
		MAKE_ROOM(ofs + 1);
		buffer.ptrw()[ofs] = p_argcount;
		ofs += 1;
		for (int i = 0; i < p_argcount; i++) {
			int len = 0;
			Error err = encode_variant(*p_arg[i], nullptr, len, allow_objects);
			ERR_FAIL_COND_MSG(err != OK, "Unable to encode RPC argument. THIS IS LIKELY A BUG IN THE ENGINE!");
			MAKE_ROOM(ofs + len);
			encode_variant(*p_arg[i], &buffer.ptrw()[ofs], len, allow_objects);
			ofs += len;
		}
	}

	if (profiling) {
		_record_bandwidth(outgoing_bandwidth_frames, outgoing_bandwidth_pointer, ofs);
	}

	// The peer is kept alive through the handlers that the sends may run.
	Ref<NetworkedMultiplayerPeer> peer = network_peer;

	// See if all peers have cached path (if so, call can be fast).
	const bool has_all_peers = _send_confirm_path(from_path, psc, p_to);

	// Take chance and set transfer mode, since all send methods will use it.
	peer->set_transfer_mode(p_unreliable ? NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE : NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	// A handler of the announcements may have cleared the API, and with it
	// the buffer: the packet is gone.
	if (buffer.size() < ofs) {
		return;
	}

	if (has_all_peers) {
		// They all have verified paths, so send fast.
		peer->set_target_peer(p_to);         // To all of you.
		peer->put_packet(buffer.ptr(), ofs); // A message with love.
	} else {
		// Not all verified path, so send one by one.

		// Append path at the end, since we will need it for some packets.
		const CharString pname = String(from_path).utf8();
		const int path_len = encode_cstring(pname.get_data(), nullptr);
		MAKE_ROOM(ofs + path_len);
		encode_cstring(pname.get_data(), &buffer.ptrw()[ofs]);

		// The peers are chosen before any packet leaves: the transport's
		// handlers may change the set of peers.
		Vector<int> targets;
		for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
			if (_target_selects(p_to, E->get())) {
				targets.push_back(E->get());
			}
		}

		for (int i = 0; i < targets.size(); i++) {
			if (buffer.size() < ofs + path_len) {
				break; // Cleared by a handler of the previous put.
			}
			// Found, and the record found again: handlers may have cleared it.
			const PathSentCache *cache = sent_path_cache.getptr(from_path);
			const Map<int, bool>::Element *F = cache ? cache->confirmations.find(targets[i]) : nullptr;
			ERR_CONTINUE(!F); // Should never happen.

			peer->set_target_peer(targets[i]); // To this one specifically.

			if (F->get()) {
				// This one confirmed path, so use id.
				encode_uint32(path_id, &buffer.ptrw()[1]);
				peer->put_packet(buffer.ptr(), ofs);
			} else {
				// This one did not confirm path yet, so use entire path (sorry!).
				encode_uint32(0x80000000 | ofs, &buffer.ptrw()[1]); // Offset to path and flag.
				peer->put_packet(buffer.ptr(), ofs + path_len);
			}
		}
	}
#undef MAKE_ROOM
}

// --- policy ---

void MultiplayerAPI::rpcp(Node *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	ERR_FAIL_COND_MSG(!network_peer.is_valid(), "Trying to call an RPC while no network peer is active.");
	ERR_FAIL_COND_MSG(!p_node->is_inside_tree(), "Trying to call an RPC on a node which is not inside SceneTree.");
	ERR_FAIL_COND_MSG(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED, "Trying to call an RPC via a network peer which is not connected.");

	const int node_id = network_peer->get_unique_id();
	bool skip_rpc = node_id == p_peer_id;
	bool call_local_native = false;
	bool call_local_script = false;
	const bool is_master = p_node->is_network_master();

	if (p_peer_id == 0 || p_peer_id == node_id || (p_peer_id < 0 && p_peer_id != -node_id)) {
		// Check that send mode can use local call.
		const RPCMode *E = p_node->get_node_rpc_mode(p_method);
		if (E) {
			call_local_native = _should_call_local(*E, is_master, skip_rpc);
		}

		if (call_local_native) {
			// If the native call is performed, the script is not asked.
		} else if (p_node->get_script_instance()) {
			// Attempt with script.
			const RPCMode rpc_mode = p_node->get_script_instance()->get_rpc_mode(p_method);
			call_local_script = _should_call_local(rpc_mode, is_master, skip_rpc);
		}
	}

	if (!skip_rpc) {
		if (profiling) {
			const ObjectID id = p_node->get_instance_id();
			_init_node_profile(id);
			node_profiles[id].outgoing_rpc += 1;
		}

		_send_rpc(p_node, p_peer_id, p_unreliable, false, p_method, p_arg, p_argcount);
	}

	if (call_local_native) {
		const int temp_id = rpc_sender_id;
		rpc_sender_id = node_id;
		Variant::CallError ce;
		p_node->call(p_method, p_arg, p_argcount, ce);
		rpc_sender_id = temp_id;
		if (ce.error != Variant::CallError::CALL_OK) {
			String error = Variant::get_call_error_text(p_node, p_method, p_arg, p_argcount, ce);
			error = "rpc() aborted in local call:  - " + error + ".";
			ERR_PRINT(error);
			return;
		}
	}

	if (call_local_script) {
		const int temp_id = rpc_sender_id;
		rpc_sender_id = node_id;
		Variant::CallError ce;
		ce.error = Variant::CallError::CALL_OK;
		ScriptInstance *si = p_node->get_script_instance();
		if (si) {
			si->call(p_method, p_arg, p_argcount, ce);
		} else {
			// The method ran and dropped the script.
			ce.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		}
		rpc_sender_id = temp_id;
		if (ce.error != Variant::CallError::CALL_OK) {
			String error = Variant::get_call_error_text(p_node, p_method, p_arg, p_argcount, ce);
			error = "rpc() aborted in script local call:  - " + error + ".";
			ERR_PRINT(error);
			return;
		}
	}

	ERR_FAIL_COND_MSG(skip_rpc && !(call_local_native || call_local_script), "RPC '" + String(p_method) + "' on yourself is not allowed by selected mode.");
}

void MultiplayerAPI::rsetp(Node *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	ERR_FAIL_COND_MSG(!network_peer.is_valid(), "Trying to RSET while no network peer is active.");
	ERR_FAIL_COND_MSG(!p_node->is_inside_tree(), "Trying to RSET on a node which is not inside SceneTree.");
	ERR_FAIL_COND_MSG(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED, "Trying to send an RSET via a network peer which is not connected.");

	const int node_id = network_peer->get_unique_id();
	const bool is_master = p_node->is_network_master();
	bool skip_rset = node_id == p_peer_id;
	bool set_local = false;

	if (p_peer_id == 0 || p_peer_id == node_id || (p_peer_id < 0 && p_peer_id != -node_id)) {
		// Check that send mode can use local call.
		const RPCMode *E = p_node->get_node_rset_mode(p_property);
		if (E) {
			set_local = _should_call_local(*E, is_master, skip_rset);
		}

		if (set_local) {
			bool valid = false;
			const int temp_id = rpc_sender_id;

			rpc_sender_id = node_id;
			p_node->set(p_property, p_value, &valid);
			rpc_sender_id = temp_id;

			if (!valid) {
				String error = "rset() aborted in local set, property not found:  - " + String(p_property) + ".";
				ERR_PRINT(error);
				return;
			}
		} else if (p_node->get_script_instance()) {
			// Attempt with script.
			const RPCMode rpc_mode = p_node->get_script_instance()->get_rset_mode(p_property);

			set_local = _should_call_local(rpc_mode, is_master, skip_rset);

			if (set_local) {
				const int temp_id = rpc_sender_id;

				rpc_sender_id = node_id;
				const bool valid = p_node->get_script_instance()->set(p_property, p_value);
				rpc_sender_id = temp_id;

				if (!valid) {
					String error = "rset() aborted in local script set, property not found:  - " + String(p_property) + ".";
					ERR_PRINT(error);
					return;
				}
			}
		}
	}

	if (skip_rset) {
		ERR_FAIL_COND_MSG(!set_local, "RSET for '" + String(p_property) + "' on yourself is not allowed by selected mode.");
		return;
	}

	if (profiling) {
		const ObjectID id = p_node->get_instance_id();
		_init_node_profile(id);
		node_profiles[id].outgoing_rset += 1;
	}

	const Variant *vptr = &p_value;

	_send_rpc(p_node, p_peer_id, p_unreliable, true, p_property, &vptr, 1);
}

Error MultiplayerAPI::send_bytes(PoolVector<uint8_t> p_data, int p_to, NetworkedMultiplayerPeer::TransferMode p_mode) {
	ERR_FAIL_COND_V_MSG(p_data.size() < 1, ERR_INVALID_DATA, "Trying to send an empty raw packet.");
	ERR_FAIL_COND_V_MSG(!network_peer.is_valid(), ERR_UNCONFIGURED, "Trying to send a raw packet while no network peer is active.");
	ERR_FAIL_COND_V_MSG(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED, ERR_UNCONFIGURED, "Trying to send a raw packet via a network peer which is not connected.");

	Vector<uint8_t> spare;
	Vector<uint8_t> &buffer = _acquire_buffer(spare);
	if (buffer.size() < p_data.size() + 1) {
		buffer.resize(p_data.size() + 1);
	}
	uint8_t *w = buffer.ptrw();
	w[0] = COMMAND_RAW;
	{
		PoolVector<uint8_t>::Read r = p_data.read();
		memcpy(&w[1], r.ptr(), p_data.size());
	}

	Ref<NetworkedMultiplayerPeer> peer = network_peer;
	peer->set_target_peer(p_to);
	peer->set_transfer_mode(p_mode);

	return peer->put_packet(buffer.ptr(), p_data.size() + 1);
}

// --- peers ---

void MultiplayerAPI::_add_peer(int p_id) {
	connected_peers.insert(p_id);
	Map<int, ReceivedPathTable>::Element *E = received_path_cache.find(p_id);
	if (E) {
		E->get() = ReceivedPathTable();
	} else {
		received_path_cache.insert(p_id, ReceivedPathTable());
	}
	emit_signal("network_peer_connected", p_id);
}

void MultiplayerAPI::_del_peer(int p_id) {
	connected_peers.erase(p_id);
	// Cleanup get cache.
	received_path_cache.erase(p_id);
	// Cleanup sent cache: the path is announced afresh if the id comes back.
	const NodePath *K = nullptr;
	while ((K = sent_path_cache.next(K))) {
		sent_path_cache.get(*K).confirmations.erase(p_id);
	}
	emit_signal("network_peer_disconnected", p_id);
}

void MultiplayerAPI::_connected_to_server() {
	emit_signal("connected_to_server");
}

void MultiplayerAPI::_connection_failed() {
	emit_signal("connection_failed");
}

void MultiplayerAPI::_server_disconnected() {
	emit_signal("server_disconnected");
}

int MultiplayerAPI::get_network_unique_id() const {
	ERR_FAIL_COND_V_MSG(!network_peer.is_valid(), 0, "No network peer is assigned. Unable to get unique network ID.");
	return network_peer->get_unique_id();
}

bool MultiplayerAPI::is_network_server() const {
	return network_peer.is_valid() && network_peer->is_server();
}

void MultiplayerAPI::set_refuse_new_network_connections(bool p_refuse) {
	ERR_FAIL_COND_MSG(!network_peer.is_valid(), "No network peer is assigned. Unable to set 'refuse_new_connections'.");
	network_peer->set_refuse_new_connections(p_refuse);
}

bool MultiplayerAPI::is_refusing_new_network_connections() const {
	ERR_FAIL_COND_V_MSG(!network_peer.is_valid(), false, "No network peer is assigned. Unable to get 'refuse_new_connections'.");
	return network_peer->is_refusing_new_connections();
}

Vector<int> MultiplayerAPI::get_network_connected_peers() const {
	ERR_FAIL_COND_V_MSG(!network_peer.is_valid(), Vector<int>(), "No network peer is assigned. Assume no peers are connected.");

	Vector<int> ret;
	for (const Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void MultiplayerAPI::set_allow_object_decoding(bool p_enable) {
	allow_object_decoding = p_enable;
}

bool MultiplayerAPI::is_object_decoding_allowed() const {
	return allow_object_decoding;
}

// --- profiler ---

void MultiplayerAPI::profiling_start() {
	profiling = true;
	node_profiles.clear();

	incoming_bandwidth_pointer = 0;
	incoming_bandwidth_frames.resize(BANDWIDTH_RING_SIZE);
	outgoing_bandwidth_pointer = 0;
	outgoing_bandwidth_frames.resize(BANDWIDTH_RING_SIZE);

	for (int i = 0; i < BANDWIDTH_RING_SIZE; ++i) {
		incoming_bandwidth_frames.write[i].packet_size = -1;
		outgoing_bandwidth_frames.write[i].packet_size = -1;
	}
}

void MultiplayerAPI::profiling_end() {
	profiling = false;
	incoming_bandwidth_frames.clear();
	outgoing_bandwidth_frames.clear();
}

void MultiplayerAPI::_record_bandwidth(Vector<BandwidthFrame> &r_frames, int &r_pointer, int p_size) {
	const int size = r_frames.size();
	if (size == 0) {
		return;
	}
	BandwidthFrame &frame = r_frames.write[r_pointer];
	frame.timestamp = OS::get_singleton()->get_ticks_msec();
	frame.packet_size = p_size;
	r_pointer = (r_pointer + 1) % size;
}

void MultiplayerAPI::_init_node_profile(ObjectID p_node) {
	if (node_profiles.has(p_node)) {
		return;
	}
	ProfilingInfo info;
	info.node = p_node;
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_node));
	if (node) {
		info.node_path = _node_path_text(node);
	}
	node_profiles.insert(p_node, info);
}

int MultiplayerAPI::get_profiling_frame(ProfilingInfo *r_info, int p_capacity) {
	int i = 0;
	// What does not fit stays for the next frame.
	while (i < p_capacity && !node_profiles.empty()) {
		Map<ObjectID, ProfilingInfo>::Element *E = node_profiles.front();
		r_info[i] = E->get();
		node_profiles.erase(E->key());
		++i;
	}
	return i;
}

int MultiplayerAPI::_get_bandwidth_usage(const Vector<BandwidthFrame> &p_buffer, int p_pointer) {
	const int size = p_buffer.size();
	if (size == 0) {
		// Not profiling: nothing counted.
		return 0;
	}

	int total_bandwidth = 0;

	const uint64_t now = OS::get_singleton()->get_ticks_msec();

	// From the newest frame back to the oldest, for at most one second.
	int i = (p_pointer + size - 1) % size;
	while (i != p_pointer) {
		const BandwidthFrame &frame = p_buffer[i];
		if (frame.packet_size <= 0) {
			// The ring was never filled this far.
			return total_bandwidth;
		}
		if (frame.timestamp > now || now - frame.timestamp > 1000) {
			return total_bandwidth;
		}
		total_bandwidth += frame.packet_size;
		i = (i + size - 1) % size;
	}

	ERR_FAIL_COND_V_MSG(i == p_pointer, total_bandwidth, "Reached the end of the bandwidth profiler buffer, values might be inaccurate.");
	return total_bandwidth;
}

int MultiplayerAPI::get_incoming_bandwidth_usage() {
	return _get_bandwidth_usage(incoming_bandwidth_frames, incoming_bandwidth_pointer);
}

int MultiplayerAPI::get_outgoing_bandwidth_usage() {
	return _get_bandwidth_usage(outgoing_bandwidth_frames, outgoing_bandwidth_pointer);
}

void MultiplayerAPI::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_root_node", "node"), &MultiplayerAPI::set_root_node);
	ClassDB::bind_method(D_METHOD("get_root_node"), &MultiplayerAPI::get_root_node);
	ClassDB::bind_method(D_METHOD("send_bytes", "bytes", "id", "mode"), &MultiplayerAPI::send_bytes, DEFVAL(NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST), DEFVAL(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE));
	ClassDB::bind_method(D_METHOD("has_network_peer"), &MultiplayerAPI::has_network_peer);
	ClassDB::bind_method(D_METHOD("get_network_peer"), &MultiplayerAPI::get_network_peer);
	ClassDB::bind_method(D_METHOD("get_network_unique_id"), &MultiplayerAPI::get_network_unique_id);
	ClassDB::bind_method(D_METHOD("is_network_server"), &MultiplayerAPI::is_network_server);
	ClassDB::bind_method(D_METHOD("get_rpc_sender_id"), &MultiplayerAPI::get_rpc_sender_id);
	ClassDB::bind_method(D_METHOD("_add_peer", "id"), &MultiplayerAPI::_add_peer);
	ClassDB::bind_method(D_METHOD("_del_peer", "id"), &MultiplayerAPI::_del_peer);
	ClassDB::bind_method(D_METHOD("set_network_peer", "peer"), &MultiplayerAPI::set_network_peer);
	ClassDB::bind_method(D_METHOD("poll"), &MultiplayerAPI::poll);
	ClassDB::bind_method(D_METHOD("clear"), &MultiplayerAPI::clear);

	ClassDB::bind_method(D_METHOD("_connected_to_server"), &MultiplayerAPI::_connected_to_server);
	ClassDB::bind_method(D_METHOD("_connection_failed"), &MultiplayerAPI::_connection_failed);
	ClassDB::bind_method(D_METHOD("_server_disconnected"), &MultiplayerAPI::_server_disconnected);
	ClassDB::bind_method(D_METHOD("get_network_connected_peers"), &MultiplayerAPI::get_network_connected_peers);
	ClassDB::bind_method(D_METHOD("set_refuse_new_network_connections", "refuse"), &MultiplayerAPI::set_refuse_new_network_connections);
	ClassDB::bind_method(D_METHOD("is_refusing_new_network_connections"), &MultiplayerAPI::is_refusing_new_network_connections);
	ClassDB::bind_method(D_METHOD("set_allow_object_decoding", "enable"), &MultiplayerAPI::set_allow_object_decoding);
	ClassDB::bind_method(D_METHOD("is_object_decoding_allowed"), &MultiplayerAPI::is_object_decoding_allowed);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_network_connections"), "set_refuse_new_network_connections", "is_refusing_new_network_connections");
	ClassDB::set_property_default_value(get_class_static(), "refuse_new_network_connections", false);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "network_peer", PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0), "set_network_peer", "get_network_peer");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "root_node", PROPERTY_HINT_RESOURCE_TYPE, "Node", 0), "set_root_node", "get_root_node");

	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_packet", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "packet")));
	ADD_SIGNAL(MethodInfo("connected_to_server"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
	ADD_SIGNAL(MethodInfo("server_disconnected"));

	BIND_ENUM_CONSTANT(RPC_MODE_DISABLED);
	BIND_ENUM_CONSTANT(RPC_MODE_REMOTE);
	BIND_ENUM_CONSTANT(RPC_MODE_MASTER);
	BIND_ENUM_CONSTANT(RPC_MODE_PUPPET);
	BIND_ENUM_CONSTANT(RPC_MODE_SLAVE);
	BIND_ENUM_CONSTANT(RPC_MODE_REMOTESYNC);
	BIND_ENUM_CONSTANT(RPC_MODE_SYNC);
	BIND_ENUM_CONSTANT(RPC_MODE_MASTERSYNC);
	BIND_ENUM_CONSTANT(RPC_MODE_PUPPETSYNC);
}

MultiplayerAPI::MultiplayerAPI() {
	clear();
}

MultiplayerAPI::~MultiplayerAPI() {
	clear();
}
