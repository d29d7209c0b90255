#ifndef PACKET_PEER_DTLS_H
#define PACKET_PEER_DTLS_H

#include "core/crypto/crypto.h"
#include "core/io/packet_peer_udp.h"
#include "core/type_info.h"

// An encrypted packet peer over a connected PacketPeerUDP. Only the
// interface: the TLS module installs the implementation.
class PacketPeerDTLS : public PacketPeer {
	QNCLASS(PacketPeerDTLS, PacketPeer);

protected:
	static void _bind_methods();

public:
	enum Status : int {
		STATUS_DISCONNECTED,
		STATUS_HANDSHAKING,
		STATUS_CONNECTED,
		STATUS_ERROR,
		STATUS_ERROR_HOSTNAME_MISMATCH
	};

	// Filled by the implementation module.
	static PacketPeerDTLS *(*_create)();
	static bool available;

	virtual void poll() = 0;
	virtual Error connect_to_peer(Ref<PacketPeerUDP> p_base, bool p_validate_certs = true, const String &p_for_hostname = String(), Ref<X509Certificate> p_ca_certs = Ref<X509Certificate>()) = 0;
	virtual void disconnect_from_peer() = 0;
	virtual Status get_status() const = 0;

	static PacketPeerDTLS *create();
	static bool is_available();

	PacketPeerDTLS() {}
};

VARIANT_ENUM_CAST(PacketPeerDTLS::Status)

#endif // PACKET_PEER_DTLS_H
