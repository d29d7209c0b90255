#ifndef DTLS_SERVER_H
#define DTLS_SERVER_H

#include "core/io/packet_peer_dtls.h"

// Accepts DTLS clients that arrive on UDP peers (typically taken from a
// UDPServer). Only the interface: the TLS module installs the
// implementation.
class DTLSServer : public Reference {
	QNCLASS(DTLSServer, Reference);

protected:
	static void _bind_methods();

public:
	// Filled by the implementation module.
	static DTLSServer *(*_create)();
	static bool available;

	static bool is_available();
	static DTLSServer *create();

	virtual Error setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) = 0;
	virtual void stop() = 0;
	virtual Ref<PacketPeerDTLS> take_connection(Ref<PacketPeerUDP> p_peer) = 0;

	DTLSServer() {}
};

#endif // DTLS_SERVER_H
