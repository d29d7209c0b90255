#ifndef NETWORKED_MULTIPLAYER_PEER_H
#define NETWORKED_MULTIPLAYER_PEER_H

#include "core/io/packet_peer.h"
#include "core/type_info.h"

// The transport under the high-level multiplayer layer: a packet peer that
// also names the sender of the next packet, addresses outgoing packets to
// one peer or all, picks how reliably they travel and reports the
// connection. Transports announce peers and connection changes by signals.
class NetworkedMultiplayerPeer : public PacketPeer {
	QNCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void _bind_methods();

public:
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1
	};

	enum TransferMode : int {
		TRANSFER_MODE_UNRELIABLE,
		TRANSFER_MODE_UNRELIABLE_ORDERED,
		TRANSFER_MODE_RELIABLE,
	};

	enum ConnectionStatus : int {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	virtual void set_transfer_mode(TransferMode p_mode) = 0;
	virtual TransferMode get_transfer_mode() const = 0;
	// 0: every peer; a positive id: that peer; a negative id: every peer but
	// the one whose id is its absolute value.
	virtual void set_target_peer(int p_peer_id) = 0;

	// The sender of the packet that the next get_packet returns.
	virtual int get_packet_peer() const = 0;

	virtual bool is_server() const = 0;

	virtual void poll() = 0;

	// The server's id is 1.
	virtual int get_unique_id() const = 0;

	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;

	virtual ConnectionStatus get_connection_status() const = 0;

	NetworkedMultiplayerPeer() {}
};

VARIANT_ENUM_CAST(NetworkedMultiplayerPeer::TransferMode)
VARIANT_ENUM_CAST(NetworkedMultiplayerPeer::ConnectionStatus)

#endif // NETWORKED_MULTIPLAYER_PEER_H
