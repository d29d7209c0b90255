#include "scene/main/scene_tree.h"

#include "scene/main/viewport.h"

static const char *const _mp_signals[5][2] = {
	{ "network_peer_connected", "_network_peer_connected" },
	{ "network_peer_disconnected", "_network_peer_disconnected" },
	{ "connected_to_server", "_connected_to_server" },
	{ "connection_failed", "_connection_failed" },
	{ "server_disconnected", "_server_disconnected" },
};

void SceneTree::set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) {
	ERR_FAIL_COND(!p_multiplayer.is_valid());

	if (multiplayer.is_valid()) {
		for (int i = 0; i < 5; i++) {
			multiplayer->disconnect(_mp_signals[i][0], this, _mp_signals[i][1]);
		}
	}
	multiplayer = p_multiplayer;
	multiplayer->set_root_node(root);
	for (int i = 0; i < 5; i++) {
		multiplayer->connect(_mp_signals[i][0], this, _mp_signals[i][1]);
	}
}

void SceneTree::_network_peer_connected(int p_id) {
	emit_signal("network_peer_connected", p_id);
}

void SceneTree::_network_peer_disconnected(int p_id) {
	emit_signal("network_peer_disconnected", p_id);
}

void SceneTree::_connected_to_server() {
	emit_signal("connected_to_server");
}

void SceneTree::_connection_failed() {
	emit_signal("connection_failed");
}

void SceneTree::_server_disconnected() {
	emit_signal("server_disconnected");
}

void SceneTree::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer) {
	multiplayer->set_network_peer(p_network_peer);
}

Ref<NetworkedMultiplayerPeer> SceneTree::get_network_peer() const {
	return multiplayer->get_network_peer();
}

bool SceneTree::is_network_server() const {
	return multiplayer->is_network_server();
}

bool SceneTree::has_network_peer() const {
	return multiplayer->has_network_peer();
}

int SceneTree::get_network_unique_id() const {
	return multiplayer->get_network_unique_id();
}

Vector<int> SceneTree::get_network_connected_peers() const {
	return multiplayer->get_network_connected_peers();
}

int SceneTree::get_rpc_sender_id() const {
	return multiplayer->get_rpc_sender_id();
}

void SceneTree::set_refuse_new_network_connections(bool p_refuse) {
	multiplayer->set_refuse_new_network_connections(p_refuse);
}

bool SceneTree::is_refusing_new_network_connections() const {
	return multiplayer->is_refusing_new_network_connections();
}
