#ifndef SSL_CONTEXT_MBEDTLS_H
#define SSL_CONTEXT_MBEDTLS_H

#include "modules/mbedtls/crypto_mbedtls.h"

#include "core/reference.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_cookie.h>

class SSLContextMbedTLS;

// The secret with which a DTLS server makes and checks the cookies of its
// HelloVerifyRequest messages; shared by every connection it accepts.
class CookieContextMbedTLS : public Reference {
	friend class SSLContextMbedTLS;

protected:
	bool inited = false;
	mbedtls_entropy_context entropy;
	mbedtls_ctr_drbg_context ctr_drbg;
	mbedtls_ssl_cookie_ctx cookie_ctx;

public:
	Error setup();
	void clear();

	CookieContextMbedTLS() {}
	~CookieContextMbedTLS() override;
};

// One TLS or DTLS connection context, set up anew for each connection. The
// configuration points into the key, the certificates and the cookie
// context, which it holds (and locks) while set up.
class SSLContextMbedTLS : public Reference {
protected:
	bool inited = false;

	static void _debug(void *p_ctx, int p_level, const char *p_file, int p_line, const char *p_str);

public:
	// True for the library's "call again later" answers of a non-blocking
	// read, write or handshake step.
	static _FORCE_INLINE_ bool is_want(int p_ret) {
		return p_ret == MBEDTLS_ERR_SSL_WANT_READ || p_ret == MBEDTLS_ERR_SSL_WANT_WRITE;
	}

	static void print_mbedtls_error(int p_ret);

	Ref<X509CertificateMbedTLS> certs;
	mbedtls_entropy_context entropy;
	mbedtls_ctr_drbg_context ctr_drbg;
	mbedtls_ssl_context ssl;
	mbedtls_ssl_config conf;

	Ref<CookieContextMbedTLS> cookies;
	Ref<CryptoKeyMbedTLS> pkey;

	Error _setup(int p_endpoint, int p_transport, int p_authmode);
	Error init_server(int p_transport, int p_authmode, Ref<CryptoKeyMbedTLS> p_pkey, Ref<X509CertificateMbedTLS> p_cert, Ref<CookieContextMbedTLS> p_cookies = Ref<CookieContextMbedTLS>());
	Error init_client(int p_transport, int p_authmode, Ref<X509CertificateMbedTLS> p_valid_cas);
	void clear();

	mbedtls_ssl_context *get_context();

	SSLContextMbedTLS() {}
	~SSLContextMbedTLS() override;
};

#endif // SSL_CONTEXT_MBEDTLS_H
