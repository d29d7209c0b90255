#include "modules/mbedtls/register_types.h"

#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/dtls_server_mbedtls.h"
#include "modules/mbedtls/packet_peer_mbed_dtls.h"
#include "modules/mbedtls/stream_peer_mbedtls.h"

// Nothing is registered with the class registry: the interfaces are the
// core's, and only their creation hooks are filled here.
void register_mbedtls_types() {
	CryptoMbedTLS::initialize_crypto();
	StreamPeerMbedTLS::initialize_ssl();
	PacketPeerMbedDTLS::initialize_dtls();
	DTLSServerMbedTLS::initialize();
}

void unregister_mbedtls_types() {
	DTLSServerMbedTLS::finalize();
	PacketPeerMbedDTLS::finalize_dtls();
	StreamPeerMbedTLS::finalize_ssl();
	CryptoMbedTLS::finalize_crypto();
}
