#include "core/crypto/crypto_core.h"

#include "core/os/memory.h"

#include "core/vector.h"

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha1.h>
#include <mbedtls/sha256.h>

// The library returns 0 on success and a negative code otherwise; callers only
// need to know whether it worked.
static _FORCE_INLINE_ Error _to_error(int p_ret) {
	return p_ret ? FAILED : OK;
}

// MD5

CryptoCore::MD5Context::MD5Context() {
	ctx = memalloc(sizeof(mbedtls_md5_context));
	mbedtls_md5_init((mbedtls_md5_context *)ctx);
}

CryptoCore::MD5Context::~MD5Context() {
	mbedtls_md5_free((mbedtls_md5_context *)ctx);
	memfree(ctx);
}

Error CryptoCore::MD5Context::start() {
	return _to_error(mbedtls_md5_starts_ret((mbedtls_md5_context *)ctx));
}

Error CryptoCore::MD5Context::update(const uint8_t *p_src, size_t p_len) {
	ERR_FAIL_COND_V(!p_src && p_len > 0, FAILED);
	return _to_error(mbedtls_md5_update_ret((mbedtls_md5_context *)ctx, p_src, p_len));
}

Error CryptoCore::MD5Context::finish(unsigned char r_hash[16]) {
	return _to_error(mbedtls_md5_finish_ret((mbedtls_md5_context *)ctx, r_hash));
}

// SHA-1

CryptoCore::SHA1Context::SHA1Context() {
	ctx = memalloc(sizeof(mbedtls_sha1_context));
	mbedtls_sha1_init((mbedtls_sha1_context *)ctx);
}

CryptoCore::SHA1Context::~SHA1Context() {
	mbedtls_sha1_free((mbedtls_sha1_context *)ctx);
	memfree(ctx);
}

Error CryptoCore::SHA1Context::start() {
	return _to_error(mbedtls_sha1_starts_ret((mbedtls_sha1_context *)ctx));
}

Error CryptoCore::SHA1Context::update(const uint8_t *p_src, size_t p_len) {
	ERR_FAIL_COND_V(!p_src && p_len > 0, FAILED);
	return _to_error(mbedtls_sha1_update_ret((mbedtls_sha1_context *)ctx, p_src, p_len));
}

Error CryptoCore::SHA1Context::finish(unsigned char r_hash[20]) {
	return _to_error(mbedtls_sha1_finish_ret((mbedtls_sha1_context *)ctx, r_hash));
}

// SHA-256

CryptoCore::SHA256Context::SHA256Context() {
	ctx = memalloc(sizeof(mbedtls_sha256_context));
	mbedtls_sha256_init((mbedtls_sha256_context *)ctx);
}

CryptoCore::SHA256Context::~SHA256Context() {
	mbedtls_sha256_free((mbedtls_sha256_context *)ctx);
	memfree(ctx);
}

Error CryptoCore::SHA256Context::start() {
	// 0: SHA-256 proper, not SHA-224.
	return _to_error(mbedtls_sha256_starts_ret((mbedtls_sha256_context *)ctx, 0));
}

Error CryptoCore::SHA256Context::update(const uint8_t *p_src, size_t p_len) {
	ERR_FAIL_COND_V(!p_src && p_len > 0, FAILED);
	return _to_error(mbedtls_sha256_update_ret((mbedtls_sha256_context *)ctx, p_src, p_len));
}

Error CryptoCore::SHA256Context::finish(unsigned char r_hash[32]) {
	return _to_error(mbedtls_sha256_finish_ret((mbedtls_sha256_context *)ctx, r_hash));
}

// AES

CryptoCore::AESContext::AESContext() {
	ctx = memalloc(sizeof(mbedtls_aes_context));
	mbedtls_aes_init((mbedtls_aes_context *)ctx);
}

CryptoCore::AESContext::~AESContext() {
	mbedtls_aes_free((mbedtls_aes_context *)ctx);
	memfree(ctx);
}

// The library reads a key schedule that was never built through a null
// pointer; until a key was accepted the round count stays 0.
static _FORCE_INLINE_ bool _aes_has_key(void *p_ctx) {
	return ((mbedtls_aes_context *)p_ctx)->nr != 0;
}

Error CryptoCore::AESContext::set_encode_key(const uint8_t *p_key, size_t p_bits) {
	ERR_FAIL_NULL_V(p_key, FAILED);
	// The library takes an unsigned int: a wider value must not wrap into a
	// valid length.
	if (p_bits > UINT32_MAX) {
		return FAILED;
	}
	return _to_error(mbedtls_aes_setkey_enc((mbedtls_aes_context *)ctx, p_key, (unsigned int)p_bits));
}

Error CryptoCore::AESContext::set_decode_key(const uint8_t *p_key, size_t p_bits) {
	ERR_FAIL_NULL_V(p_key, FAILED);
	if (p_bits > UINT32_MAX) {
		return FAILED;
	}
	return _to_error(mbedtls_aes_setkey_dec((mbedtls_aes_context *)ctx, p_key, (unsigned int)p_bits));
}

Error CryptoCore::AESContext::encrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]) {
	ERR_FAIL_COND_V(!p_src || !r_dst, FAILED);
	ERR_FAIL_COND_V(!_aes_has_key(ctx), FAILED);
	return _to_error(mbedtls_aes_crypt_ecb((mbedtls_aes_context *)ctx, MBEDTLS_AES_ENCRYPT, p_src, r_dst));
}

Error CryptoCore::AESContext::decrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]) {
	ERR_FAIL_COND_V(!p_src || !r_dst, FAILED);
	ERR_FAIL_COND_V(!_aes_has_key(ctx), FAILED);
	return _to_error(mbedtls_aes_crypt_ecb((mbedtls_aes_context *)ctx, MBEDTLS_AES_DECRYPT, p_src, r_dst));
}

Error CryptoCore::AESContext::encrypt_cbc(size_t p_length, uint8_t r_iv[16], const uint8_t *p_src, uint8_t *r_dst) {
	ERR_FAIL_NULL_V(r_iv, FAILED);
	ERR_FAIL_COND_V(p_length > 0 && (!p_src || !r_dst), FAILED);
	ERR_FAIL_COND_V(p_length > 0 && !_aes_has_key(ctx), FAILED);
	return _to_error(mbedtls_aes_crypt_cbc((mbedtls_aes_context *)ctx, MBEDTLS_AES_ENCRYPT, p_length, r_iv, p_src, r_dst));
}

Error CryptoCore::AESContext::decrypt_cbc(size_t p_length, uint8_t r_iv[16], const uint8_t *p_src, uint8_t *r_dst) {
	ERR_FAIL_NULL_V(r_iv, FAILED);
	ERR_FAIL_COND_V(p_length > 0 && (!p_src || !r_dst), FAILED);
	ERR_FAIL_COND_V(p_length > 0 && !_aes_has_key(ctx), FAILED);
	return _to_error(mbedtls_aes_crypt_cbc((mbedtls_aes_context *)ctx, MBEDTLS_AES_DECRYPT, p_length, r_iv, p_src, r_dst));
}

// Base64. Negative lengths would reach the library as huge sizes, and a null
// buffer with room claimed would be written or read: both are refused.

String CryptoCore::b64_encode_str(const uint8_t *p_src, int p_src_len) {
	// Past this the buffer size below no longer fits an int.
	ERR_FAIL_COND_V(p_src_len < 0 || p_src_len > 1610612732, String());
	ERR_FAIL_COND_V(!p_src && p_src_len > 0, String());

	// 4 bytes per whole group, 4 for a last partial group and 1 for the
	// terminating 0: always enough, so the encoder cannot run short.
	const int b64len = p_src_len / 3 * 4 + 5;
	Vector<uint8_t> buf;
	if (buf.resize(b64len) != OK) {
		return String();
	}
	uint8_t *w = buf.ptrw();
	size_t len = 0;
	const int ret = mbedtls_base64_encode(w, (size_t)b64len, &len, p_src, (size_t)p_src_len);
	// The library reports the size it needed when it fails; never write
	// past the buffer.
	w[len < (size_t)b64len ? len : 0] = 0;
	if (ret) {
		return String();
	}
	return String((const char *)w);
}

Error CryptoCore::b64_encode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len) {
	ERR_FAIL_NULL_V(r_len, FAILED);
	ERR_FAIL_COND_V(p_dst_len < 0 || (!r_dst && p_dst_len > 0), FAILED);
	ERR_FAIL_COND_V(p_src_len < 0 || (!p_src && p_src_len > 0), FAILED);
	const int ret = mbedtls_base64_encode(r_dst, (size_t)p_dst_len, r_len, p_src, (size_t)p_src_len);
	if (ret == 0 && p_src_len == 0 && p_dst_len > 0) {
		// The library writes nothing for no input; the text is still
		// terminated as it is for every other input.
		r_dst[0] = 0;
	}
	return _to_error(ret);
}

Error CryptoCore::b64_decode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len) {
	ERR_FAIL_NULL_V(r_len, FAILED);
	ERR_FAIL_COND_V(p_dst_len < 0 || (!r_dst && p_dst_len > 0), FAILED);
	ERR_FAIL_COND_V(p_src_len < 0 || (!p_src && p_src_len > 0), FAILED);
	return _to_error(mbedtls_base64_decode(r_dst, (size_t)p_dst_len, r_len, p_src, (size_t)p_src_len));
}

// One-shot digests. A negative length would reach the library as a huge size
// and a null source with bytes to read would be dereferenced: both are
// refused instead.

Error CryptoCore::md5(const uint8_t *p_src, int p_src_len, unsigned char r_hash[16]) {
	ERR_FAIL_COND_V(p_src_len < 0 || (!p_src && p_src_len > 0), FAILED);
	return _to_error(mbedtls_md5_ret(p_src, (size_t)p_src_len, r_hash));
}

Error CryptoCore::sha1(const uint8_t *p_src, int p_src_len, unsigned char r_hash[20]) {
	ERR_FAIL_COND_V(p_src_len < 0 || (!p_src && p_src_len > 0), FAILED);
	return _to_error(mbedtls_sha1_ret(p_src, (size_t)p_src_len, r_hash));
}

Error CryptoCore::sha256(const uint8_t *p_src, int p_src_len, unsigned char r_hash[32]) {
	ERR_FAIL_COND_V(p_src_len < 0 || (!p_src && p_src_len > 0), FAILED);
	return _to_error(mbedtls_sha256_ret(p_src, (size_t)p_src_len, r_hash, 0));
}
