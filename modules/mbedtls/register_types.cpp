#include "modules/mbedtls/register_types.h"

#include "modules/mbedtls/crypto_mbedtls.h"

// Nothing is registered with the class registry: the interfaces are the
// core's, and only their creation hooks are filled here.
void register_mbedtls_types() {
	CryptoMbedTLS::initialize_crypto();
}

void unregister_mbedtls_types() {
	CryptoMbedTLS::finalize_crypto();
}
