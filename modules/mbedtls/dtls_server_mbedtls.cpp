#include "modules/mbedtls/dtls_server_mbedtls.h"

#include "modules/mbedtls/packet_peer_mbed_dtls.h"

Error DTLSServerMbedTLS::setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain) {
	ERR_FAIL_COND_V(_cookies->setup() != OK, ERR_ALREADY_IN_USE);
	_key = p_key;
	_cert = p_cert;
	_ca_chain = p_ca_chain;
	return OK;
}

void DTLSServerMbedTLS::stop() {
	_cookies->clear();
}

Ref<PacketPeerDTLS> DTLSServerMbedTLS::take_connection(Ref<PacketPeerUDP> p_udp_peer) {
	Ref<PacketPeerMbedDTLS> out = Ref<PacketPeerMbedDTLS>(memnew(PacketPeerMbedDTLS));

	ERR_FAIL_COND_V(!p_udp_peer.is_valid(), out);
	// The caller reads the peer's status to learn how the handshake began.
	out->accept_peer(p_udp_peer, _key, _cert, _ca_chain, _cookies);
	return out;
}

DTLSServer *DTLSServerMbedTLS::_create_func() {
	return memnew(DTLSServerMbedTLS);
}

void DTLSServerMbedTLS::initialize() {
	_create = _create_func;
	available = true;
}

void DTLSServerMbedTLS::finalize() {
	_create = nullptr;
	available = false;
}

DTLSServerMbedTLS::DTLSServerMbedTLS() {
	_cookies.instance();
}

DTLSServerMbedTLS::~DTLSServerMbedTLS() {
	// Make sure no dangling pointers remain.
	_cookies->clear();
}
