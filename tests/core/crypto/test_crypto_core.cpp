#include "core/crypto/crypto_core.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>


static const uint8_t *bytes(const std::string &p_s) {
	return (const uint8_t *)p_s.data();
}

struct DigestCase {
	std::string input;
	const char *md5;
	const char *sha1;
	const char *sha256;
};

static const DigestCase digest_cases[] = {
	{ "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
	{ "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	{ "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592" },
};

TEST(CryptoCore, OneShotDigestsMatchKnownValues) {
	for (const DigestCase &c : digest_cases) {
		SCOPED_TRACE("input: \"" + c.input + "\"");
		unsigned char md5[16], sha1[20], sha256[32];
		ASSERT_EQ(CryptoCore::md5(bytes(c.input), (int)c.input.size(), md5), OK);
		ASSERT_EQ(CryptoCore::sha1(bytes(c.input), (int)c.input.size(), sha1), OK);
		ASSERT_EQ(CryptoCore::sha256(bytes(c.input), (int)c.input.size(), sha256), OK);
		EXPECT_EQ(hex(md5, 16), c.md5);
		EXPECT_EQ(hex(sha1, 20), c.sha1);
		EXPECT_EQ(hex(sha256, 32), c.sha256);
	}
}

// Feeds the input in uneven pieces (an empty one included), so the contexts
// must carry state across updates.
template <class Context, int N>
static std::string digest_in_pieces(const std::string &p_input) {
	Context ctx;
	EXPECT_EQ(ctx.start(), OK);
	size_t pos = 0;
	size_t step = 0;
	while (pos < p_input.size()) {
		size_t n = std::min(step, p_input.size() - pos);
		EXPECT_EQ(ctx.update(bytes(p_input) + pos, n), OK);
		pos += n;
		step = step * 2 + 1;
	}
	EXPECT_EQ(ctx.update(nullptr, 0), OK);
	unsigned char out[N];
	EXPECT_EQ(ctx.finish(out), OK);
	return hex(out, N);
}

TEST(CryptoCore, ContextsMatchKnownValuesAcrossUpdates) {
	for (const DigestCase &c : digest_cases) {
		SCOPED_TRACE("input: \"" + c.input + "\"");
		EXPECT_EQ((digest_in_pieces<CryptoCore::MD5Context, 16>(c.input)), c.md5);
		EXPECT_EQ((digest_in_pieces<CryptoCore::SHA1Context, 20>(c.input)), c.sha1);
		EXPECT_EQ((digest_in_pieces<CryptoCore::SHA256Context, 32>(c.input)), c.sha256);
	}
}

TEST(CryptoCore, MultiBlockInputAgreesBetweenContextAndOneShot) {
	// Several 64-byte blocks plus a tail.
	std::string input;
	for (int i = 0; i < 1000; i++) {
		input += char(i * 7 + 3);
	}
	unsigned char md5[16], sha256[32];
	ASSERT_EQ(CryptoCore::md5(bytes(input), (int)input.size(), md5), OK);
	ASSERT_EQ(CryptoCore::sha256(bytes(input), (int)input.size(), sha256), OK);
	EXPECT_EQ((digest_in_pieces<CryptoCore::MD5Context, 16>(input)), hex(md5, 16));
	EXPECT_EQ((digest_in_pieces<CryptoCore::SHA256Context, 32>(input)), hex(sha256, 32));
}

TEST(CryptoCore, InvalidSourceIsRefused) {
	TestOS os;
	ErrorCapture errors;
	unsigned char out[32] = {};
	const uint8_t data[4] = { 1, 2, 3, 4 };

	EXPECT_EQ(CryptoCore::md5(data, -1, out), FAILED);
	EXPECT_EQ(CryptoCore::sha1(nullptr, 4, out), FAILED);
	EXPECT_EQ(CryptoCore::sha256(data, -5, out), FAILED);
	CryptoCore::SHA256Context ctx;
	ctx.start();
	EXPECT_EQ(ctx.update(nullptr, 3), FAILED);

	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_src_len < 0 || (!p_src && p_src_len > 0)\" is true. Returned: FAILED");
	EXPECT_EQ(errors.records[3].error, "Condition \"!p_src && p_len > 0\" is true. Returned: FAILED");

	// A null source of no bytes is the empty message.
	ASSERT_EQ(CryptoCore::md5(nullptr, 0, out), OK);
	EXPECT_EQ(hex(out, 16), "d41d8cd98f00b204e9800998ecf8427e");
}
