#include "core/crypto/crypto_core.h"

#include "core/os/memory.h"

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
