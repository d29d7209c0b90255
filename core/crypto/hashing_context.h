#ifndef HASHING_CONTEXT_H
#define HASHING_CONTEXT_H

#include "core/reference.h"
#include "core/type_info.h"

// A digest (MD5, SHA-1 or SHA-256) of data that arrives in pieces: start,
// update with each chunk, finish. Its HashType is also the digest kind of
// HMAC, signing and verifying.
class HashingContext : public Reference {
	QNCLASS(HashingContext, Reference);

public:
	enum HashType : int {
		HASH_MD5,
		HASH_SHA1,
		HASH_SHA256,
	};

private:
	// One of CryptoCore's digest contexts, chosen by `type`; set exactly
	// while a digest runs.
	void *ctx = nullptr;
	HashType type = HASH_MD5;

protected:
	static void _bind_methods();
	void _create_ctx(HashType p_type);
	void _delete_ctx();

public:
	Error start(HashType p_type);
	Error update(PoolVector<uint8_t> p_chunk);
	PoolVector<uint8_t> finish();

	HashingContext() {}
	~HashingContext() override;
};

VARIANT_ENUM_CAST(HashingContext::HashType)

#endif // HASHING_CONTEXT_H
