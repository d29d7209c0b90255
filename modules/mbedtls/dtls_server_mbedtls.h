#ifndef DTLS_SERVER_MBEDTLS_H
#define DTLS_SERVER_MBEDTLS_H

#include "core/io/dtls_server.h"
#include "modules/mbedtls/ssl_context_mbedtls.h"

// Keeps the server's key, certificate and cookie secret, and turns a UDP
// peer for one remote endpoint into a server-side DTLS connection.
class DTLSServerMbedTLS : public DTLSServer {
private:
	static DTLSServer *_create_func();
	Ref<CryptoKey> _key;
	Ref<X509Certificate> _cert;
	Ref<X509Certificate> _ca_chain;
	Ref<CookieContextMbedTLS> _cookies;

public:
	static void initialize();
	static void finalize();

	Error setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain = Ref<X509Certificate>()) override;
	void stop() override;
	Ref<PacketPeerDTLS> take_connection(Ref<PacketPeerUDP> p_peer) override;

	DTLSServerMbedTLS();
	~DTLSServerMbedTLS() override;
};

#endif // DTLS_SERVER_MBEDTLS_H
