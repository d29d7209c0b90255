#include "modules/mbedtls/crypto_mbedtls.h"

#include "core/io/compression.h"
#include "core/os/file_access.h"
#include "core/print_string.h"

#include "certs_compressed.gen.h"

#include <mbedtls/debug.h>
#include <mbedtls/pem.h>
#include <mbedtls/platform_util.h>
#include <mbedtls/rsa.h>

#include <vector>

// The PEM text of one key fits here.
static const int PEM_KEY_BUFFER_SIZE = 16000;
static const int PEM_CERT_BUFFER_SIZE = 4096;

// Reads a whole file with a zero byte after it: the library takes text as
// PEM only when it ends with one.
static Error _read_whole_file(const String &p_path, std::vector<uint8_t> &r_buf) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return ERR_CANT_OPEN;
	}
	const uint64_t flen = f->get_len();
	r_buf.assign(size_t(flen) + 1, 0);
	f->get_buffer(r_buf.data(), int64_t(flen));
	f->close();
	memdelete(f);
	return OK;
}

// CryptoKeyMbedTLS

CryptoKey *CryptoKeyMbedTLS::create() {
	return memnew(CryptoKeyMbedTLS);
}

CryptoKeyMbedTLS::CryptoKeyMbedTLS() {
	mbedtls_pk_init(&pkey);
}

CryptoKeyMbedTLS::~CryptoKeyMbedTLS() {
	mbedtls_pk_free(&pkey);
}

Error CryptoKeyMbedTLS::_parse(const uint8_t *p_buf, size_t p_len, bool p_public_only) {
	// Parsed into a fresh context: the library refuses to parse into one
	// that already holds a key, and a failed parse keeps the old key.
	mbedtls_pk_context parsed;
	mbedtls_pk_init(&parsed);
	int ret;
	if (p_public_only) {
		ret = mbedtls_pk_parse_public_key(&parsed, p_buf, p_len);
	} else {
		ret = mbedtls_pk_parse_key(&parsed, p_buf, p_len, nullptr, 0);
	}
	if (ret != 0) {
		mbedtls_pk_free(&parsed);
		ERR_FAIL_V_MSG(FAILED, "Error parsing key '" + itos(ret) + "'.");
	}
	mbedtls_pk_free(&pkey);
	pkey = parsed;
	public_only = p_public_only;
	return OK;
}

int CryptoKeyMbedTLS::_write_pem(unsigned char *r_buf, size_t p_size, bool p_public_only) {
	if (p_public_only) {
		return mbedtls_pk_write_pubkey_pem(&pkey, r_buf, p_size);
	}
	return mbedtls_pk_write_key_pem(&pkey, r_buf, p_size);
}

Error CryptoKeyMbedTLS::load(String p_path, bool p_public_only) {
	ERR_FAIL_COND_V_MSG(locks, ERR_ALREADY_IN_USE, "Key is in use");

	std::vector<uint8_t> buf;
	Error open_err = _read_whole_file(p_path, buf);
	ERR_FAIL_COND_V_MSG(open_err != OK, ERR_INVALID_PARAMETER, "Cannot open CryptoKeyMbedTLS file '" + p_path + "'.");

	Error err = _parse(buf.data(), buf.size(), p_public_only);
	// The buffer held private key material.
	mbedtls_platform_zeroize(buf.data(), buf.size());
	return err;
}

Error CryptoKeyMbedTLS::save(String p_path, bool p_public_only) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	ERR_FAIL_COND_V_MSG(!f, ERR_INVALID_PARAMETER, "Cannot save CryptoKeyMbedTLS file '" + p_path + "'.");

	unsigned char w[PEM_KEY_BUFFER_SIZE];
	memset(w, 0, sizeof(w));
	int ret = _write_pem(w, sizeof(w), p_public_only);
	if (ret != 0) {
		f->close();
		memdelete(f);
		mbedtls_platform_zeroize(w, sizeof(w));
		ERR_FAIL_V_MSG(FAILED, "Error writing key '" + itos(ret) + "'.");
	}

	size_t len = strlen((char *)w);
	f->store_buffer(w, len);
	f->close();
	memdelete(f);
	mbedtls_platform_zeroize(w, sizeof(w));
	return OK;
}

Error CryptoKeyMbedTLS::load_from_string(String p_string_key, bool p_public_only) {
	// A new key replaces the old one, which a TLS context may point into.
	ERR_FAIL_COND_V_MSG(locks, ERR_ALREADY_IN_USE, "Key is in use");
	CharString cs = p_string_key.utf8();
	// The length counts the terminating zero, which marks the text as PEM.
	return _parse((const uint8_t *)cs.get_data(), cs.length() + 1, p_public_only);
}

String CryptoKeyMbedTLS::save_to_string(bool p_public_only) {
	unsigned char w[PEM_KEY_BUFFER_SIZE];
	memset(w, 0, sizeof(w));
	int ret = _write_pem(w, sizeof(w), p_public_only);
	if (ret != 0) {
		mbedtls_platform_zeroize(w, sizeof(w));
		ERR_FAIL_V_MSG("", "Error saving key '" + itos(ret) + "'.");
	}
	String s;
	s.parse_utf8((char *)w);
	mbedtls_platform_zeroize(w, sizeof(w));
	return s;
}

// X509CertificateMbedTLS

X509Certificate *X509CertificateMbedTLS::create() {
	return memnew(X509CertificateMbedTLS);
}

X509CertificateMbedTLS::X509CertificateMbedTLS() {
	mbedtls_x509_crt_init(&cert);
}

X509CertificateMbedTLS::~X509CertificateMbedTLS() {
	mbedtls_x509_crt_free(&cert);
}

int X509CertificateMbedTLS::get_chain_length() const {
	int count = 0;
	for (const mbedtls_x509_crt *crt = &cert; crt != nullptr && crt->raw.p != nullptr; crt = crt->next) {
		count++;
	}
	return count;
}

Error X509CertificateMbedTLS::load(String p_path) {
	ERR_FAIL_COND_V_MSG(locks, ERR_ALREADY_IN_USE, "Certificate is in use");

	std::vector<uint8_t> buf;
	Error open_err = _read_whole_file(p_path, buf);
	ERR_FAIL_COND_V_MSG(open_err != OK, ERR_INVALID_PARAMETER, "Cannot open X509CertificateMbedTLS file '" + p_path + "'.");

	int ret = mbedtls_x509_crt_parse(&cert, buf.data(), buf.size());
	ERR_FAIL_COND_V_MSG(ret, FAILED, "Error parsing some certificates: " + itos(ret));
	return OK;
}

Error X509CertificateMbedTLS::load_from_memory(const uint8_t *p_buffer, int p_len) {
	ERR_FAIL_COND_V_MSG(locks, ERR_ALREADY_IN_USE, "Certificate is in use");
	ERR_FAIL_COND_V(!p_buffer || p_len < 0, ERR_INVALID_PARAMETER);
	int ret = mbedtls_x509_crt_parse(&cert, p_buffer, p_len);
	ERR_FAIL_COND_V_MSG(ret, FAILED, "Error parsing certificates: " + itos(ret));
	return OK;
}

Error X509CertificateMbedTLS::save(String p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	ERR_FAIL_COND_V_MSG(!f, ERR_INVALID_PARAMETER, "Cannot save X509CertificateMbedTLS file '" + p_path + "'.");

	for (mbedtls_x509_crt *crt = &cert; crt != nullptr && crt->raw.p != nullptr; crt = crt->next) {
		unsigned char w[PEM_CERT_BUFFER_SIZE];
		size_t wrote = 0;
		int ret = mbedtls_pem_write_buffer("-----BEGIN CERTIFICATE-----\n", "-----END CERTIFICATE-----\n", crt->raw.p, crt->raw.len, w, sizeof(w), &wrote);
		if (ret != 0 || wrote == 0) {
			f->close();
			memdelete(f);
			ERR_FAIL_V_MSG(FAILED, "Error writing certificate '" + itos(ret) + "'.");
		}
		// Without the terminating zero.
		f->store_buffer(w, wrote - 1);
	}
	f->close();
	memdelete(f);
	return OK;
}

// HMACContextMbedTLS

HMACContext *HMACContextMbedTLS::create() {
	return memnew(HMACContextMbedTLS);
}

bool HMACContextMbedTLS::is_md_type_allowed(mbedtls_md_type_t p_md_type) {
	switch (p_md_type) {
		case MBEDTLS_MD_SHA1:
		case MBEDTLS_MD_SHA256:
			return true;
		default:
			return false;
	}
}

Error HMACContextMbedTLS::start(HashingContext::HashType p_hash_type, PoolByteArray p_key) {
	ERR_FAIL_COND_V_MSG(ctx != nullptr, ERR_FILE_ALREADY_IN_USE, "HMACContext already started.");

	// HMAC keys can be any size.
	ERR_FAIL_COND_V_MSG(p_key.empty(), ERR_INVALID_PARAMETER, "Key must not be empty.");

	hash_type = p_hash_type;
	mbedtls_md_type_t ht = CryptoMbedTLS::md_type_from_hashtype(p_hash_type, hash_len);

	bool allowed = HMACContextMbedTLS::is_md_type_allowed(ht);
	ERR_FAIL_COND_V_MSG(!allowed, ERR_INVALID_PARAMETER, "Unsupported hash type.");

	ctx = memalloc(sizeof(mbedtls_md_context_t));
	mbedtls_md_init((mbedtls_md_context_t *)ctx);

	mbedtls_md_setup((mbedtls_md_context_t *)ctx, mbedtls_md_info_from_type((mbedtls_md_type_t)ht), 1);
	PoolByteArray::Read r = p_key.read();
	int ret = mbedtls_md_hmac_starts((mbedtls_md_context_t *)ctx, r.ptr(), (size_t)p_key.size());
	return ret ? FAILED : OK;
}

Error HMACContextMbedTLS::update(PoolByteArray p_data) {
	ERR_FAIL_COND_V_MSG(ctx == nullptr, ERR_INVALID_DATA, "Start must be called before update.");
	// An empty message is a valid HMAC input: nothing to add.
	if (p_data.empty()) {
		return OK;
	}
	PoolByteArray::Read r = p_data.read();
	int ret = mbedtls_md_hmac_update((mbedtls_md_context_t *)ctx, r.ptr(), (size_t)p_data.size());
	return ret ? FAILED : OK;
}

PoolByteArray HMACContextMbedTLS::finish() {
	ERR_FAIL_COND_V_MSG(ctx == nullptr, PoolByteArray(), "Start must be called before finish.");
	ERR_FAIL_COND_V_MSG(hash_len == 0, PoolByteArray(), "Unsupported hash type.");

	PoolByteArray out;
	out.resize(hash_len);

	int ret;
	{
		PoolByteArray::Write w = out.write();
		ret = mbedtls_md_hmac_finish((mbedtls_md_context_t *)ctx, w.ptr());
	}
	mbedtls_md_free((mbedtls_md_context_t *)ctx);
	memfree((mbedtls_md_context_t *)ctx);
	ctx = nullptr;
	hash_len = 0;

	ERR_FAIL_COND_V_MSG(ret, PoolByteArray(), "Error received while finishing HMAC");
	return out;
}

HMACContextMbedTLS::~HMACContextMbedTLS() {
	if (ctx != nullptr) {
		mbedtls_md_free((mbedtls_md_context_t *)ctx);
		memfree((mbedtls_md_context_t *)ctx);
	}
}

// CryptoMbedTLS

X509CertificateMbedTLS *CryptoMbedTLS::default_certs = nullptr;

Crypto *CryptoMbedTLS::create() {
	return memnew(CryptoMbedTLS);
}

void CryptoMbedTLS::initialize_crypto() {
	// Level 1 messages reach every TLS context's debug callback.
	mbedtls_debug_set_threshold(1);
	Crypto::_create = create;
	Crypto::_load_default_certificates = load_default_certificates;
	X509CertificateMbedTLS::make_default();
	CryptoKeyMbedTLS::make_default();
	HMACContextMbedTLS::make_default();
}

void CryptoMbedTLS::finalize_crypto() {
	Crypto::_create = nullptr;
	Crypto::_load_default_certificates = nullptr;
	if (default_certs) {
		memdelete(default_certs);
		default_certs = nullptr;
	}
	X509CertificateMbedTLS::finalize();
	CryptoKeyMbedTLS::finalize();
	HMACContextMbedTLS::finalize();
}

X509CertificateMbedTLS *CryptoMbedTLS::get_default_certificates() {
	return default_certs;
}

void CryptoMbedTLS::load_default_certificates(String p_path) {
	ERR_FAIL_COND(default_certs != nullptr);

	default_certs = memnew(X509CertificateMbedTLS);
	ERR_FAIL_COND(default_certs == nullptr);

	if (p_path != "") {
		// The file replaces the built-in bundle; a failure reports itself
		// and leaves the chain empty or partial.
		default_certs->load(p_path);
	} else {
		// The built-in bundle, with the zero byte that marks it as PEM text.
		std::vector<uint8_t> certs(_certs_uncompressed_size + 1);
		Compression::decompress(certs.data(), _certs_uncompressed_size, _certs_compressed, _certs_compressed_size, Compression::MODE_DEFLATE);
		certs[_certs_uncompressed_size] = 0;
		print_verbose("Loaded builtin certs");
		default_certs->load_from_memory(certs.data(), int(certs.size()));
	}
}

mbedtls_md_type_t CryptoMbedTLS::md_type_from_hashtype(HashingContext::HashType p_hash_type, int &r_size) {
	switch (p_hash_type) {
		case HashingContext::HASH_MD5:
			r_size = 16;
			return MBEDTLS_MD_MD5;
		case HashingContext::HASH_SHA1:
			r_size = 20;
			return MBEDTLS_MD_SHA1;
		case HashingContext::HASH_SHA256:
			r_size = 32;
			return MBEDTLS_MD_SHA256;
		default:
			r_size = 0;
			ERR_FAIL_V_MSG(MBEDTLS_MD_NONE, "Invalid hash type.");
	}
}

CryptoMbedTLS::CryptoMbedTLS() {
	mbedtls_ctr_drbg_init(&ctr_drbg);
	mbedtls_entropy_init(&entropy);
	int ret = mbedtls_ctr_drbg_seed(&ctr_drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
	if (ret != 0) {
		ERR_PRINT(" failed\n  ! mbedtls_ctr_drbg_seed returned an error" + itos(ret));
	}
}

CryptoMbedTLS::~CryptoMbedTLS() {
	mbedtls_ctr_drbg_free(&ctr_drbg);
	mbedtls_entropy_free(&entropy);
}

PoolByteArray CryptoMbedTLS::generate_random_bytes(int p_bytes) {
	ERR_FAIL_COND_V(p_bytes < 0, PoolByteArray());
	PoolByteArray out;
	out.resize(p_bytes);
	if (p_bytes == 0) {
		return out;
	}
	PoolByteArray::Write w = out.write();
	// The generator serves at most MBEDTLS_CTR_DRBG_MAX_REQUEST bytes per
	// draw, so a larger request is served in several draws.
	int left = p_bytes;
	uint8_t *dst = w.ptr();
	while (left > 0) {
		int chunk = MIN(left, MBEDTLS_CTR_DRBG_MAX_REQUEST);
		mbedtls_ctr_drbg_random(&ctr_drbg, dst, chunk);
		dst += chunk;
		left -= chunk;
	}
	return out;
}

Ref<CryptoKey> CryptoMbedTLS::generate_rsa(int p_bytes) {
	Ref<CryptoKeyMbedTLS> out = Ref<CryptoKeyMbedTLS>(memnew(CryptoKeyMbedTLS));
	int ret = mbedtls_pk_setup(&(out->pkey), mbedtls_pk_info_from_type(MBEDTLS_PK_RSA));
	ERR_FAIL_COND_V(ret != 0, Ref<CryptoKey>());
	ret = mbedtls_rsa_gen_key(mbedtls_pk_rsa(out->pkey), mbedtls_ctr_drbg_random, &ctr_drbg, p_bytes, 65537);
	out->public_only = false;
	ERR_FAIL_COND_V(ret != 0, Ref<CryptoKey>());
	return out;
}

Ref<X509Certificate> CryptoMbedTLS::generate_self_signed_certificate(Ref<CryptoKey> p_key, String p_issuer_name, String p_not_before, String p_not_after) {
	CryptoKeyMbedTLS *key = dynamic_cast<CryptoKeyMbedTLS *>(p_key.ptr());
	ERR_FAIL_COND_V_MSG(key == nullptr, Ref<X509Certificate>(), "Invalid private key argument.");
	mbedtls_x509write_cert crt;
	mbedtls_x509write_crt_init(&crt);

	mbedtls_x509write_crt_set_subject_key(&crt, &(key->pkey));
	mbedtls_x509write_crt_set_issuer_key(&crt, &(key->pkey));
	mbedtls_x509write_crt_set_subject_name(&crt, p_issuer_name.utf8().get_data());
	mbedtls_x509write_crt_set_issuer_name(&crt, p_issuer_name.utf8().get_data());
	mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
	mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);

	uint8_t rand_serial[20] = {};
	mbedtls_ctr_drbg_random(&ctr_drbg, rand_serial, 20);

	mbedtls_mpi serial;
	mbedtls_mpi_init(&serial);
	if (mbedtls_mpi_read_binary(&serial, rand_serial, 20) != 0) {
		mbedtls_mpi_free(&serial);
		mbedtls_x509write_crt_free(&crt);
		ERR_FAIL_V(Ref<X509Certificate>());
	}
	mbedtls_x509write_crt_set_serial(&crt, &serial);

	mbedtls_x509write_crt_set_validity(&crt, p_not_before.utf8().get_data(), p_not_after.utf8().get_data());
	mbedtls_x509write_crt_set_basic_constraints(&crt, 1, -1);
	mbedtls_x509write_crt_set_basic_constraints(&crt, 1, 0);

	unsigned char buf[PEM_CERT_BUFFER_SIZE];
	memset(buf, 0, sizeof(buf));
	int ret = mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random, &ctr_drbg);
	mbedtls_mpi_free(&serial);
	mbedtls_x509write_crt_free(&crt);
	ERR_FAIL_COND_V_MSG(ret != 0, Ref<X509Certificate>(), "Failed to generate certificate: " + itos(ret));
	buf[sizeof(buf) - 1] = 0; // Make sure the string is terminated.

	Ref<X509CertificateMbedTLS> out = Ref<X509CertificateMbedTLS>(memnew(X509CertificateMbedTLS));
	out->load_from_memory(buf, int(strlen((char *)buf)) + 1);
	return out;
}

// The digest code and size of a hash type, refusing a hash of another size.
static bool _check_hash(HashingContext::HashType p_hash_type, int p_hash_size, mbedtls_md_type_t &r_type) {
	int size;
	r_type = CryptoMbedTLS::md_type_from_hashtype(p_hash_type, size);
	ERR_FAIL_COND_V_MSG(r_type == MBEDTLS_MD_NONE, false, "Invalid hash type.");
	ERR_FAIL_COND_V_MSG(p_hash_size != size, false, "Invalid hash provided. Size must be " + itos(size));
	return true;
}

Vector<uint8_t> CryptoMbedTLS::sign(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Ref<CryptoKey> p_key) {
	mbedtls_md_type_t type;
	if (!_check_hash(p_hash_type, p_hash.size(), type)) {
		return Vector<uint8_t>();
	}
	CryptoKeyMbedTLS *key = dynamic_cast<CryptoKeyMbedTLS *>(p_key.ptr());
	ERR_FAIL_COND_V_MSG(key == nullptr, Vector<uint8_t>(), "Invalid key provided.");
	ERR_FAIL_COND_V_MSG(key->is_public_only(), Vector<uint8_t>(), "Invalid key provided. Cannot sign with public_only keys.");
	size_t sig_size = 0;
	// Large enough for the longest signature the library can make, since it
	// is not told the buffer's size.
	unsigned char buf[MBEDTLS_PK_SIGNATURE_MAX_SIZE];
	Vector<uint8_t> out;
	int ret = mbedtls_pk_sign(&(key->pkey), type, p_hash.ptr(), p_hash.size(), buf, &sig_size, mbedtls_ctr_drbg_random, &ctr_drbg);
	ERR_FAIL_COND_V_MSG(ret, out, "Error while signing: " + itos(ret));
	out.resize(int(sig_size));
	memcpy(out.ptrw(), buf, sig_size);
	return out;
}

bool CryptoMbedTLS::verify(HashingContext::HashType p_hash_type, Vector<uint8_t> p_hash, Vector<uint8_t> p_signature, Ref<CryptoKey> p_key) {
	mbedtls_md_type_t type;
	if (!_check_hash(p_hash_type, p_hash.size(), type)) {
		return false;
	}
	CryptoKeyMbedTLS *key = dynamic_cast<CryptoKeyMbedTLS *>(p_key.ptr());
	ERR_FAIL_COND_V_MSG(key == nullptr, false, "Invalid key provided.");
	return mbedtls_pk_verify(&(key->pkey), type, p_hash.ptr(), p_hash.size(), p_signature.ptr(), p_signature.size()) == 0;
}

Vector<uint8_t> CryptoMbedTLS::encrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_plaintext) {
	CryptoKeyMbedTLS *key = dynamic_cast<CryptoKeyMbedTLS *>(p_key.ptr());
	ERR_FAIL_COND_V_MSG(key == nullptr, Vector<uint8_t>(), "Invalid key provided.");
	uint8_t buf[1024];
	size_t size;
	Vector<uint8_t> out;
	int ret = mbedtls_pk_encrypt(&(key->pkey), p_plaintext.ptr(), p_plaintext.size(), buf, &size, sizeof(buf), mbedtls_ctr_drbg_random, &ctr_drbg);
	ERR_FAIL_COND_V_MSG(ret, out, "Error while encrypting: " + itos(ret));
	out.resize(int(size));
	memcpy(out.ptrw(), buf, size);
	return out;
}

Vector<uint8_t> CryptoMbedTLS::decrypt(Ref<CryptoKey> p_key, Vector<uint8_t> p_ciphertext) {
	CryptoKeyMbedTLS *key = dynamic_cast<CryptoKeyMbedTLS *>(p_key.ptr());
	ERR_FAIL_COND_V_MSG(key == nullptr, Vector<uint8_t>(), "Invalid key provided.");
	ERR_FAIL_COND_V_MSG(key->is_public_only(), Vector<uint8_t>(), "Invalid key provided. Cannot decrypt using a public_only key.");
	uint8_t buf[2048];
	size_t size;
	Vector<uint8_t> out;
	int ret = mbedtls_pk_decrypt(&(key->pkey), p_ciphertext.ptr(), p_ciphertext.size(), buf, &size, sizeof(buf), mbedtls_ctr_drbg_random, &ctr_drbg);
	ERR_FAIL_COND_V_MSG(ret, out, "Error while decrypting: " + itos(ret));
	out.resize(int(size));
	memcpy(out.ptrw(), buf, size);
	return out;
}
