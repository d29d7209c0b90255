#ifndef CRYPTO_CORE_H
#define CRYPTO_CORE_H

#include "core/typedefs.h"

// The engine's one gateway to the digests of the cryptography library. Every
// call forwards to one library function and turns its result into OK or
// FAILED; nothing here prints.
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

	static Error md5(const uint8_t *p_src, int p_src_len, unsigned char r_hash[16]);
	static Error sha1(const uint8_t *p_src, int p_src_len, unsigned char r_hash[20]);
	static Error sha256(const uint8_t *p_src, int p_src_len, unsigned char r_hash[32]);
};

#endif // CRYPTO_CORE_H
