#ifndef CRYPTO_H
#define CRYPTO_H

#include "core/crypto/hashing_context.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/reference.h"
#include "core/resource.h"

// The crypto interfaces. The engine does no public-key cryptography of its
// own: an implementation module fills the creation hooks at start-up and
// clears them at shut-down; while a hook is empty, creating yields null.

// A key resource: a full asymmetric key, or a public key alone.
class CryptoKey : public Resource {
	QNCLASS(CryptoKey, Resource);

protected:
	static void _bind_methods();

public:
	// Filled by the implementation module.
	static CryptoKey *(*_create)();

	static CryptoKey *create();
	virtual Error load(String p_path, bool p_public_only = false) = 0;
	virtual Error save(String p_path, bool p_public_only = false) = 0;
	virtual String save_to_string(bool p_public_only = false) = 0;
	virtual Error load_from_string(String p_string_key, bool p_public_only = false) = 0;
	virtual bool is_public_only() const = 0;
};

// A certificate resource: one X.509 certificate or a chain of them.
class X509Certificate : public Resource {
	QNCLASS(X509Certificate, Resource);

protected:
	static void _bind_methods();

public:
	// Filled by the implementation module.
	static X509Certificate *(*_create)();

	static X509Certificate *create();
	virtual Error load(String p_path) = 0;
	virtual Error load_from_memory(const uint8_t *p_buffer, int p_len) = 0;
	virtual Error save(String p_path) = 0;
};

// One incremental HMAC computation.
class HMACContext : public Reference {
	QNCLASS(HMACContext, Reference);

protected:
	static void _bind_methods();

public:
	// Filled by the implementation module.
	static HMACContext *(*_create)();

	static HMACContext *create();

	virtual Error start(HashingContext::HashType p_hash_type, PoolVector<uint8_t> p_key) = 0;
	virtual Error update(PoolVector<uint8_t> p_data) = 0;
	virtual PoolVector<uint8_t> finish() = 0;

	HMACContext() {}
	~HMACContext() override {}
};

// Random bytes, RSA keys, self-signed certificates, signing, verifying,
// encrypting and decrypting; a one-shot HMAC and a constant-time compare.
class Crypto : public Reference {
	QNCLASS(Crypto, Reference);

protected:
	static void _bind_methods();

public:
	// Filled by the implementation module.
	static Crypto *(*_create)();
	static void (*_load_default_certificates)(String p_path);

	static Crypto *create();
	static void load_default_certificates(String p_path);

	virtual PoolByteArray generate_random_bytes(int p_bytes) = 0;
	virtual Ref<CryptoKey> generate_rsa(int p_bytes) = 0;
	virtual Ref<X509Certificate> generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) = 0;

	virtual Vector<uint8_t> sign(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Ref<CryptoKey> p_key) = 0;
	virtual bool verify(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Vector<uint8_t> p_signature, Ref<CryptoKey> p_key) = 0;
	virtual Vector<uint8_t> encrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_plaintext) = 0;
	virtual Vector<uint8_t> decrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_ciphertext) = 0;

	PoolByteArray hmac_digest(HashingContext::HashType p_hash_type, PoolByteArray p_key, PoolByteArray p_msg);

	// Compares two arrays in time that depends only on their length.
	bool constant_time_compare(PoolByteArray p_trusted, PoolByteArray p_received);

	Crypto() {}
};

// Keys and certificates as resource files: "crt" a certificate, "key" a
// full key, "pub" a public key; the whole file is what the implementation
// reads and writes.
class ResourceFormatLoaderCrypto : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverCrypto : public ResourceFormatSaver {
public:
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;
	bool recognize(const Ref<Resource> &p_resource) const override;
};

#endif // CRYPTO_H
