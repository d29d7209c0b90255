#include "core/io/networked_multiplayer_custom.h"

#include "core/class_db.h"

void NetworkedMultiplayerCustom::set_connection_status(ConnectionStatus p_connection_status) {
	if (connection_status == p_connection_status) {
		return;
	}

	ERR_FAIL_COND_MSG(p_connection_status == ConnectionStatus::CONNECTION_CONNECTING && connection_status != ConnectionStatus::CONNECTION_DISCONNECTED,
	    "Can only change connection status to CONNECTION_CONNECTING from CONNECTION_DISCONNECTED.");
	ERR_FAIL_COND_MSG(p_connection_status == ConnectionStatus::CONNECTION_CONNECTED && connection_status != ConnectionStatus::CONNECTION_CONNECTING,
	    "Can only change connection status to CONNECTION_CONNECTED from CONNECTION_CONNECTING.");

	const ConnectionStatus old_status = connection_status;
	// Stored first, so that the signal's handlers see the new status.
	connection_status = p_connection_status;

	if (p_connection_status == CONNECTION_CONNECTED) {
		emit_signal("connection_succeeded");
	} else if (p_connection_status == CONNECTION_DISCONNECTED && self_id != 1) {
		if (old_status == CONNECTION_CONNECTING) {
			emit_signal("connection_failed");
		} else {
			emit_signal("server_disconnected");
		}
	}
}

void NetworkedMultiplayerCustom::initialize(int p_self_id) {
	ERR_FAIL_COND_MSG(connection_status != ConnectionStatus::CONNECTION_CONNECTING, "Can only initialize if connection status is CONNECTION_CONNECTING.");
	ERR_FAIL_COND_MSG(p_self_id < 0 || p_self_id > ~(1 << 31), "Cannot initialize with invalid unique network id.");

	self_id = p_self_id;
	if (self_id == 1) {
		set_connection_status(CONNECTION_CONNECTED);
	}
}

void NetworkedMultiplayerCustom::set_max_packet_size(int p_max_packet_size) {
	max_packet_size = p_max_packet_size;
}

void NetworkedMultiplayerCustom::deliver_packet(const PoolVector<uint8_t> &p_data, int p_from_peer_id) {
	Packet packet;
	packet.data = p_data;
	packet.from = p_from_peer_id;
	incoming_packets.push_back(packet);
}

int NetworkedMultiplayerCustom::get_available_packet_count() const {
	return incoming_packets.size();
}

Error NetworkedMultiplayerCustom::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(incoming_packets.size() == 0, Error::ERR_UNAVAILABLE);

	current_packet = incoming_packets.front()->get();
	incoming_packets.pop_front();

	*r_buffer = current_packet.data.read().ptr();
	r_buffer_size = current_packet.data.size();
	return OK;
}

Error NetworkedMultiplayerCustom::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	// A negative size sends an empty packet rather than reading before the
	// buffer.
	const int size = p_buffer_size > 0 ? p_buffer_size : 0;
	PoolVector<uint8_t> data;
	data.resize(size);
	if (size > 0) {
		memcpy(data.write().ptr(), p_buffer, size);
	}
	emit_signal("packet_generated", target_peer, data, int(transfer_mode));
	return OK;
}

int NetworkedMultiplayerCustom::get_max_packet_size() const {
	return max_packet_size;
}

void NetworkedMultiplayerCustom::set_transfer_mode(TransferMode p_mode) {
	transfer_mode = p_mode;
}

NetworkedMultiplayerPeer::TransferMode NetworkedMultiplayerCustom::get_transfer_mode() const {
	return transfer_mode;
}

void NetworkedMultiplayerCustom::set_target_peer(int p_peer_id) {
	target_peer = p_peer_id;
}

int NetworkedMultiplayerCustom::get_packet_peer() const {
	ERR_FAIL_COND_V(connection_status != ConnectionStatus::CONNECTION_CONNECTED, 1);
	ERR_FAIL_COND_V(incoming_packets.size() == 0, 1);
	return incoming_packets.front()->get().from;
}

bool NetworkedMultiplayerCustom::is_server() const {
	return self_id == 1;
}

void NetworkedMultiplayerCustom::poll() {
}

int NetworkedMultiplayerCustom::get_unique_id() const {
	return self_id;
}

void NetworkedMultiplayerCustom::set_refuse_new_connections(bool p_enable) {
	refuse_new_connections = p_enable;
}

bool NetworkedMultiplayerCustom::is_refusing_new_connections() const {
	return refuse_new_connections;
}

NetworkedMultiplayerPeer::ConnectionStatus NetworkedMultiplayerCustom::get_connection_status() const {
	return connection_status;
}

void NetworkedMultiplayerCustom::_bind_methods() {
	ClassDB::bind_method(D_METHOD("initialize", "self_peer_id"), &NetworkedMultiplayerCustom::initialize);
	ClassDB::bind_method(D_METHOD("set_max_packet_size", "max_packet_size"), &NetworkedMultiplayerCustom::set_max_packet_size);
	ClassDB::bind_method(D_METHOD("set_connection_status", "connection_status"), &NetworkedMultiplayerCustom::set_connection_status);
	ClassDB::bind_method(D_METHOD("deliver_packet", "buffer", "from_peer_id"), &NetworkedMultiplayerCustom::deliver_packet);
	ADD_SIGNAL(MethodInfo("packet_generated", PropertyInfo(Variant::INT, "peer_id"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "buffer"), PropertyInfo(Variant::INT, "transfer_mode")));
}
