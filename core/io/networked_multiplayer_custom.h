#ifndef NETWORKED_MULTIPLAYER_CUSTOM_H
#define NETWORKED_MULTIPLAYER_CUSTOM_H

#include "core/io/networked_multiplayer_peer.h"
#include "core/list.h"

// A multiplayer peer whose transport is the script: outgoing packets leave
// as the signal "packet_generated", incoming ones come in through
// deliver_packet, and the script moves the connection status.
class NetworkedMultiplayerCustom : public NetworkedMultiplayerPeer {
	QNCLASS(NetworkedMultiplayerCustom, NetworkedMultiplayerPeer);

	struct Packet {
		PoolVector<uint8_t> data;
		int from = 0;
	};

	int self_id = 0;
	TransferMode transfer_mode = TRANSFER_MODE_RELIABLE;
	ConnectionStatus connection_status = CONNECTION_DISCONNECTED;
	bool refuse_new_connections = false;
	int target_peer = 0;
	int max_packet_size = 1 << 24;
	List<Packet> incoming_packets;
	// The packet last taken; keeps its bytes alive for the caller.
	Packet current_packet;

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const override;
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	virtual int get_max_packet_size() const override;

	virtual void set_transfer_mode(TransferMode p_mode) override;
	virtual TransferMode get_transfer_mode() const override;
	virtual void set_target_peer(int p_peer_id) override;
	virtual int get_packet_peer() const override;
	virtual bool is_server() const override;
	virtual void poll() override;
	virtual int get_unique_id() const override;
	virtual void set_refuse_new_connections(bool p_enable) override;
	virtual bool is_refusing_new_connections() const override;
	virtual ConnectionStatus get_connection_status() const override;

	void set_connection_status(ConnectionStatus p_connection_status);
	void initialize(int p_self_id);
	void set_max_packet_size(int p_max_packet_size);
	void deliver_packet(const PoolVector<uint8_t> &p_data, int p_from_peer_id);

	NetworkedMultiplayerCustom() {}
};

#endif // NETWORKED_MULTIPLAYER_CUSTOM_H
