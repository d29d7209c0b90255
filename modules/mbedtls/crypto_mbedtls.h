#ifndef CRYPTO_MBEDTLS_H
#define CRYPTO_MBEDTLS_H

#include "core/crypto/crypto.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

// The crypto interfaces over Mbed TLS. None declares a class of its own:
// scripts see the interface's name and methods.

class CryptoMbedTLS;
class SSLContextMbedTLS;

class CryptoKeyMbedTLS : public CryptoKey {
	mbedtls_pk_context pkey;
	// TLS contexts holding the key; a held key refuses to load another.
	int locks = 0;
	bool public_only = true;

	Error _parse(const uint8_t *p_buf, size_t p_len, bool p_public_only);
	int _write_pem(unsigned char *r_buf, size_t p_size, bool p_public_only);

public:
	static CryptoKey *create();
	static void make_default() { CryptoKey::_create = create; }
	static void finalize() { CryptoKey::_create = nullptr; }

	Error load(String p_path, bool p_public_only) override;
	Error save(String p_path, bool p_public_only) override;
	String save_to_string(bool p_public_only) override;
	Error load_from_string(String p_string_key, bool p_public_only) override;
	bool is_public_only() const override { return public_only; }

	CryptoKeyMbedTLS();
	~CryptoKeyMbedTLS() override;

	_FORCE_INLINE_ void lock() { locks++; }
	_FORCE_INLINE_ void unlock() { locks--; }

	friend class CryptoMbedTLS;
	friend class SSLContextMbedTLS;
};

class X509CertificateMbedTLS : public X509Certificate {
	mbedtls_x509_crt cert;
	int locks = 0;

public:
	static X509Certificate *create();
	static void make_default() { X509Certificate::_create = create; }
	static void finalize() { X509Certificate::_create = nullptr; }

	Error load(String p_path) override;
	Error load_from_memory(const uint8_t *p_buffer, int p_len) override;
	Error save(String p_path) override;

	// The number of certificates in the chain.
	int get_chain_length() const;

	X509CertificateMbedTLS();
	~X509CertificateMbedTLS() override;

	_FORCE_INLINE_ void lock() { locks++; }
	_FORCE_INLINE_ void unlock() { locks--; }

	friend class CryptoMbedTLS;
	friend class SSLContextMbedTLS;
};

class HMACContextMbedTLS : public HMACContext {
	HashingContext::HashType hash_type = HashingContext::HASH_MD5;
	int hash_len = 0;
	void *ctx = nullptr;

public:
	static HMACContext *create();
	static void make_default() { HMACContext::_create = create; }
	static void finalize() { HMACContext::_create = nullptr; }

	static bool is_md_type_allowed(mbedtls_md_type_t p_md_type);

	Error start(HashingContext::HashType p_hash_type, PoolByteArray p_key) override;
	Error update(PoolByteArray p_data) override;
	PoolByteArray finish() override;

	HMACContextMbedTLS() {}
	~HMACContextMbedTLS() override;
};

class CryptoMbedTLS : public Crypto {
	mbedtls_entropy_context entropy;
	mbedtls_ctr_drbg_context ctr_drbg;
	static X509CertificateMbedTLS *default_certs;

public:
	static Crypto *create();
	static void initialize_crypto();
	static void finalize_crypto();
	static X509CertificateMbedTLS *get_default_certificates();
	static void load_default_certificates(String p_path);
	static mbedtls_md_type_t md_type_from_hashtype(HashingContext::HashType p_hash_type, int &r_size);

	PoolByteArray generate_random_bytes(int p_bytes) override;
	Ref<CryptoKey> generate_rsa(int p_bytes) override;
	Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) override;
	Vector<uint8_t> sign(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Ref<CryptoKey> p_key) override;
	bool verify(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Vector<uint8_t> p_signature, Ref<CryptoKey> p_key) override;
	Vector<uint8_t> encrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_plaintext) override;
	Vector<uint8_t> decrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_ciphertext) override;

	CryptoMbedTLS();
	~CryptoMbedTLS() override;
};

#endif // CRYPTO_MBEDTLS_H
