#include "core/crypto/hashing_context.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

namespace {

std::string hex_of(const PoolVector<uint8_t> &p_bytes) {
	std::vector<uint8_t> v = elements(p_bytes);
	return hex(v.data(), int(v.size()));
}

PoolVector<uint8_t> bytes(const std::string &p_text) {
	return pool(std::vector<uint8_t>(p_text.begin(), p_text.end()));
}

struct DigestCase {
	HashingContext::HashType type;
	const char *empty;
	const char *abc;
};

// FIPS 180 and RFC 1321 digests of "" and "abc".
const DigestCase kCases[] = {
	{ HashingContext::HASH_MD5, "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72" },
	{ HashingContext::HASH_SHA1, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d" },
	{ HashingContext::HASH_SHA256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
};

TEST(HashingContext, KnownDigestsWholeAndInChunks) {
	for (const DigestCase &c : kCases) {
		Ref<HashingContext> ctx;
		ctx.instance();
		ASSERT_EQ(ctx->start(c.type), OK);
		EXPECT_EQ(hex_of(ctx->finish()), c.empty) << c.type;

		ASSERT_EQ(ctx->start(c.type), OK);
		EXPECT_EQ(ctx->update(bytes("abc")), OK);
		EXPECT_EQ(hex_of(ctx->finish()), c.abc) << c.type;

		ASSERT_EQ(ctx->start(c.type), OK);
		EXPECT_EQ(ctx->update(bytes("a")), OK);
		EXPECT_EQ(ctx->update(bytes("bc")), OK);
		EXPECT_EQ(hex_of(ctx->finish()), c.abc) << c.type;
	}
}

TEST(HashingContext, RefusalsKeepOrEndTheStateAsDocumented) {
	Ref<HashingContext> ctx;
	ctx.instance();
	ErrorCapture errors;

	ASSERT_EQ(ctx->start(HashingContext::HASH_SHA256), OK);
	EXPECT_EQ(ctx->start(HashingContext::HASH_MD5), ERR_ALREADY_IN_USE);
	EXPECT_EQ(ctx->update(PoolVector<uint8_t>()), FAILED);
	EXPECT_EQ(ctx->update(bytes("abc")), OK);
	EXPECT_EQ(hex_of(ctx->finish()), kCases[2].abc);
	EXPECT_EQ(ctx->finish().size(), 0);

	EXPECT_EQ(ctx->start(HashingContext::HashType(3)), ERR_UNAVAILABLE);
	EXPECT_EQ(ctx->update(bytes("x")), ERR_UNCONFIGURED);

	const ErrorLines expected = {
		{ "Condition \"ctx != nullptr\" is true. Returned: ERR_ALREADY_IN_USE", "" },
		{ "Condition \"len == 0\" is true. Returned: FAILED", "" },
		{ "Condition \"ctx == nullptr\" is true. Returned: PoolByteArray()", "" },
		{ "Condition \"ctx == nullptr\" is true. Returned: ERR_UNAVAILABLE", "" },
		{ "Condition \"ctx == nullptr\" is true. Returned: ERR_UNCONFIGURED", "" },
	};
	EXPECT_EQ(lines(errors), expected);

	// Idle again: a new digest starts at once.
	ASSERT_EQ(ctx->start(HashingContext::HASH_MD5), OK);
	EXPECT_EQ(hex_of(ctx->finish()), kCases[0].empty);
}

} // namespace
