#include "core/crypto/crypto.h"

#include "core/class_db.h"

// CryptoKey

CryptoKey *(*CryptoKey::_create)() = nullptr;

CryptoKey *CryptoKey::create() {
	if (_create) {
		return _create();
	}
	return nullptr;
}

void CryptoKey::_bind_methods() {
	ClassDB::bind_method(D_METHOD("save", "path", "public_only"), &CryptoKey::save, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("load", "path", "public_only"), &CryptoKey::load, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("is_public_only"), &CryptoKey::is_public_only);
	ClassDB::bind_method(D_METHOD("save_to_string", "public_only"), &CryptoKey::save_to_string, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("load_from_string", "string_key", "public_only"), &CryptoKey::load_from_string, DEFVAL(false));
}

// X509Certificate

X509Certificate *(*X509Certificate::_create)() = nullptr;

X509Certificate *X509Certificate::create() {
	if (_create) {
		return _create();
	}
	return nullptr;
}

void X509Certificate::_bind_methods() {
	ClassDB::bind_method(D_METHOD("save", "path"), &X509Certificate::save);
	ClassDB::bind_method(D_METHOD("load", "path"), &X509Certificate::load);
}

// HMACContext

HMACContext *(*HMACContext::_create)() = nullptr;

HMACContext *HMACContext::create() {
	if (_create) {
		return _create();
	}
	ERR_FAIL_V_MSG(nullptr, "HMACContext is not available when the mbedtls module is disabled.");
}

void HMACContext::_bind_methods() {
	ClassDB::bind_method(D_METHOD("start", "hash_type", "key"), &HMACContext::start);
	ClassDB::bind_method(D_METHOD("update", "data"), &HMACContext::update);
	ClassDB::bind_method(D_METHOD("finish"), &HMACContext::finish);
}

// Crypto

Crypto *(*Crypto::_create)() = nullptr;
void (*Crypto::_load_default_certificates)(String p_path) = nullptr;

Crypto *Crypto::create() {
	if (_create) {
		return _create();
	}
	ERR_FAIL_V_MSG(nullptr, "Crypto is not available when the mbedtls module is disabled.");
}

void Crypto::load_default_certificates(String p_path) {
	if (_load_default_certificates) {
		_load_default_certificates(p_path);
	}
}

PoolByteArray Crypto::hmac_digest(HashingContext::HashType p_hash_type, PoolByteArray p_key, PoolByteArray p_msg) {
	Ref<HMACContext> ctx = Ref<HMACContext>(HMACContext::create());
	ERR_FAIL_COND_V_MSG(ctx.is_null(), PoolByteArray(), "HMAC is not available without mbedtls module.");
	Error err = ctx->start(p_hash_type, p_key);
	ERR_FAIL_COND_V(err != OK, PoolByteArray());
	err = ctx->update(p_msg);
	ERR_FAIL_COND_V(err != OK, PoolByteArray());
	return ctx->finish();
}

bool Crypto::constant_time_compare(PoolByteArray p_trusted, PoolByteArray p_received) {
	const int size = p_trusted.size();
	if (size != p_received.size()) {
		// Only the contents are hidden, not the length.
		return false;
	}
	if (size == 0) {
		return true;
	}
	PoolByteArray::Read t = p_trusted.read();
	PoolByteArray::Read r = p_received.read();
	const uint8_t *a = t.ptr();
	const uint8_t *b = r.ptr();
	uint8_t acc = 0;
	// Every byte is visited: no early exit and no branch on the data.
	for (int i = 0; i < size; i++) {
		acc |= a[i] ^ b[i];
	}
	return acc == 0;
}

void Crypto::_bind_methods() {
	ClassDB::bind_method(D_METHOD("generate_random_bytes", "size"), &Crypto::generate_random_bytes);
	ClassDB::bind_method(D_METHOD("generate_rsa", "size"), &Crypto::generate_rsa);
	ClassDB::bind_method(D_METHOD("generate_self_signed_certificate", "key", "issuer_name", "not_before", "not_after"), &Crypto::generate_self_signed_certificate, DEFVAL("CN=myserver,O=myorganisation,C=IT"), DEFVAL("20140101000000"), DEFVAL("20340101000000"));
	ClassDB::bind_method(D_METHOD("sign", "hash_type", "hash", "key"), &Crypto::sign);
	ClassDB::bind_method(D_METHOD("verify", "hash_type", "hash", "signature", "key"), &Crypto::verify);
	ClassDB::bind_method(D_METHOD("encrypt", "key", "plaintext"), &Crypto::encrypt);
	ClassDB::bind_method(D_METHOD("decrypt", "key", "ciphertext"), &Crypto::decrypt);
	ClassDB::bind_method(D_METHOD("hmac_digest", "hash_type", "key", "msg"), &Crypto::hmac_digest);
	ClassDB::bind_method(D_METHOD("constant_time_compare", "trusted", "received"), &Crypto::constant_time_compare);
}

// Resource loader

Ref<Resource> ResourceFormatLoaderCrypto::load(const String &p_path, const String &p_original_path, Error *r_error) {
	const String el = p_path.get_extension().to_lower();
	Ref<Resource> res;
	Error err = OK;
	if (el == "crt") {
		Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
		if (cert.is_null()) {
			return Ref<Resource>();
		}
		err = cert->load(p_path);
		res = cert;
	} else if (el == "key" || el == "pub") {
		Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
		if (key.is_null()) {
			return Ref<Resource>();
		}
		err = key->load(p_path, el == "pub");
		res = key;
	} else {
		return Ref<Resource>();
	}
	if (r_error) {
		*r_error = err;
	}
	// A key or certificate that failed to load holds nothing: hand back no
	// object, so that a caller checking the result sees the failure (the
	// implementation has already reported why).
	if (err != OK) {
		return Ref<Resource>();
	}
	return res;
}

void ResourceFormatLoaderCrypto::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("crt");
	p_extensions->push_back("key");
	p_extensions->push_back("pub");
}

bool ResourceFormatLoaderCrypto::handles_type(const String &p_type) const {
	return p_type == "X509Certificate" || p_type == "CryptoKey";
}

String ResourceFormatLoaderCrypto::get_resource_type(const String &p_path) const {
	const String el = p_path.get_extension().to_lower();
	if (el == "crt") {
		return "X509Certificate";
	} else if (el == "key" || el == "pub") {
		return "CryptoKey";
	}
	return "";
}

// Resource saver

Error ResourceFormatSaverCrypto::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	Error err;
	Ref<X509Certificate> cert = p_resource;
	Ref<CryptoKey> key = p_resource;
	if (cert.is_valid()) {
		err = cert->save(p_path);
	} else if (key.is_valid()) {
		err = key->save(p_path, p_path.get_extension().to_lower() == "pub");
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}
	ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot save Crypto resource to file '" + p_path + "'.");
	return OK;
}

void ResourceFormatSaverCrypto::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	const X509Certificate *cert = Object::cast_to<X509Certificate>(p_resource.ptr());
	const CryptoKey *key = Object::cast_to<CryptoKey>(p_resource.ptr());
	if (cert) {
		p_extensions->push_back("crt");
	}
	if (key) {
		if (!key->is_public_only()) {
			p_extensions->push_back("key");
		}
		p_extensions->push_back("pub");
	}
}

bool ResourceFormatSaverCrypto::recognize(const Ref<Resource> &p_resource) const {
	return Object::cast_to<X509Certificate>(p_resource.ptr()) || Object::cast_to<CryptoKey>(p_resource.ptr());
}
