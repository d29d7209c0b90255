#ifndef CRYPTO_CORE_H
#define CRYPTO_CORE_H

#include "core/typedefs.h"
#include "core/ustring.h"

// The engine's one gateway to the digests, the AES block cipher and the
// base64 codec of the cryptography library. Every call forwards to one
// library function and turns its result into OK or FAILED without printing
// (callers report in their own words); only misuse that the library would
// not survive (null buffers, negative lengths) prints an error line.
class CryptoCore {
	CryptoCore() = delete;

public:
	// Each context owns one library context, allocated and initialised in
	// the constructor and freed in the destructor. Never copied: a copy would
	// free the library context twice.
	class MD5Context {
		void *ctx = nullptr;

	public:
		MD5Context();
		~MD5Context();
		MD5Context(const MD5Context &) = delete;
		MD5Context &operator=(const MD5Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(unsigned char r_hash[16]);
	};

	class SHA1Context {
		void *ctx = nullptr;

	public:
		SHA1Context();
		~SHA1Context();
		SHA1Context(const SHA1Context &) = delete;
		SHA1Context &operator=(const SHA1Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(unsigned char r_hash[20]);
	};

	class SHA256Context {
		void *ctx = nullptr;

	public:
		SHA256Context();
		~SHA256Context();
		SHA256Context(const SHA256Context &) = delete;
		SHA256Context &operator=(const SHA256Context &) = delete;

		Error start();
		Error update(const uint8_t *p_src, size_t p_len);
		Error finish(unsigned char r_hash[32]);
	};

	// One 16-byte block cipher. The direction follows the last key set: the
	// encrypt operations need set_encode_key, the decrypt ones
	// set_decode_key. Key lengths are in bits: 128, 192 or 256; anything
	// else gives FAILED. Using the context before any key was set gives
	// FAILED too.
	class AESContext {
		void *ctx = nullptr;

	public:
		AESContext();
		~AESContext();
		AESContext(const AESContext &) = delete;
		AESContext &operator=(const AESContext &) = delete;

		Error set_encode_key(const uint8_t *p_key, size_t p_bits);
		Error set_decode_key(const uint8_t *p_key, size_t p_bits);
		Error encrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]);
		Error decrypt_ecb(const uint8_t p_src[16], uint8_t r_dst[16]);
		// p_length must be a multiple of 16. The IV is updated in place, so
		// a following call with the same IV continues the chain.
		Error encrypt_cbc(size_t p_length, uint8_t r_iv[16], const uint8_t *p_src, uint8_t *r_dst);
		Error decrypt_cbc(size_t p_length, uint8_t r_iv[16], const uint8_t *p_src, uint8_t *r_dst);
	};

	// Base64 (RFC 4648, padded, no line breaks). b64_encode writes the text
	// and a terminating 0 byte; r_len excludes it, and on a destination that
	// is too small it holds the size needed. b64_encode_str returns the empty
	// text both for no input and on failure.
	static String b64_encode_str(const uint8_t *p_src, int p_src_len);
	static Error b64_encode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len);
	static Error b64_decode(uint8_t *r_dst, int p_dst_len, size_t *r_len, const uint8_t *p_src, int p_src_len);

	static Error md5(const uint8_t *p_src, int p_src_len, unsigned char r_hash[16]);
	static Error sha1(const uint8_t *p_src, int p_src_len, unsigned char r_hash[20]);
	static Error sha256(const uint8_t *p_src, int p_src_len, unsigned char r_hash[32]);
};

#endif // CRYPTO_CORE_H
