#include "core/crypto/crypto_core.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------------------
// AES

static std::vector<uint8_t> unhex(const std::string &p_hex) {
	std::vector<uint8_t> out;
	for (size_t i = 0; i + 1 < p_hex.size(); i += 2) {
		out.push_back((uint8_t)std::stoi(p_hex.substr(i, 2), nullptr, 16));
	}
	return out;
}

static std::string hexv(const std::vector<uint8_t> &p_bytes) {
	return hex(p_bytes.data(), (int)p_bytes.size());
}

TEST(CryptoCore, AesEcbMatchesKnownVectors) {
	// The example vectors for each key length of the AES standard.
	struct EcbCase {
		const char *key;
		const char *cipher;
	};
	const EcbCase cases[] = {
		{ "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a" },
		{ "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191" },
		{ "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089" },
	};
	const std::vector<uint8_t> plain = unhex("00112233445566778899aabbccddeeff");
	for (const EcbCase &c : cases) {
		SCOPED_TRACE(c.key);
		const std::vector<uint8_t> key = unhex(c.key);
		std::vector<uint8_t> out(16), back(16);

		CryptoCore::AESContext enc;
		ASSERT_EQ(enc.set_encode_key(key.data(), key.size() * 8), OK);
		ASSERT_EQ(enc.encrypt_ecb(plain.data(), out.data()), OK);
		EXPECT_EQ(hexv(out), c.cipher);

		CryptoCore::AESContext dec;
		ASSERT_EQ(dec.set_decode_key(key.data(), key.size() * 8), OK);
		ASSERT_EQ(dec.decrypt_ecb(out.data(), back.data()), OK);
		EXPECT_EQ(back, plain);
	}
}

TEST(CryptoCore, AesRefusesBadKeysAndUnkeyedUse) {
	TestOS os;
	ErrorCapture errors;
	const std::vector<uint8_t> key(32, 7);
	uint8_t block[16] = {}, out[16] = {};

	CryptoCore::AESContext aes;
	// Before any key: refused, not run on a schedule that was never built.
	EXPECT_EQ(aes.encrypt_ecb(block, out), FAILED);
	EXPECT_EQ(aes.decrypt_ecb(block, out), FAILED);
	uint8_t iv[16] = {};
	EXPECT_EQ(aes.encrypt_cbc(16, iv, block, out), FAILED);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Condition \"!_aes_has_key(ctx)\" is true. Returned: FAILED");
	errors.clear();

	// Wrong key lengths fail quietly (callers word their own report), and
	// a length that only wraps into a valid one is not taken for it.
	for (size_t bits : { size_t(0), size_t(100), size_t(127), size_t(257), size_t(512), (size_t(1) << 32) + 128 }) {
		SCOPED_TRACE(bits);
		EXPECT_EQ(aes.set_encode_key(key.data(), bits), FAILED);
		EXPECT_EQ(aes.set_decode_key(key.data(), bits), FAILED);
	}
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(aes.encrypt_ecb(block, out), FAILED);
	errors.clear();

	EXPECT_EQ(aes.set_encode_key(nullptr, 128), FAILED);
	EXPECT_EQ(errors.count(), 1u);

	for (size_t bits : { 128, 192, 256 }) {
		EXPECT_EQ(aes.set_encode_key(key.data(), bits), OK);
		EXPECT_EQ(aes.set_decode_key(key.data(), bits), OK);
	}
}

TEST(CryptoCore, AesCbcMatchesKnownVectorAndChains) {
	// CBC-AES256 example of the block cipher modes recommendation.
	const std::vector<uint8_t> key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
	const std::vector<uint8_t> iv0 = unhex("000102030405060708090a0b0c0d0e0f");
	const std::vector<uint8_t> plain = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
	                                         "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
	const std::string cipher = "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
	                           "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

	CryptoCore::AESContext enc;
	ASSERT_EQ(enc.set_encode_key(key.data(), 256), OK);

	// In one call; the IV ends as the last ciphertext block.
	std::vector<uint8_t> iv = iv0, out(64);
	ASSERT_EQ(enc.encrypt_cbc(64, iv.data(), plain.data(), out.data()), OK);
	EXPECT_EQ(hexv(out), cipher);
	EXPECT_EQ(hexv(iv), cipher.substr(96));

	// In two calls on the same IV buffer: the same chain.
	iv = iv0;
	std::vector<uint8_t> out2(64);
	ASSERT_EQ(enc.encrypt_cbc(16, iv.data(), plain.data(), out2.data()), OK);
	ASSERT_EQ(enc.encrypt_cbc(48, iv.data(), plain.data() + 16, out2.data() + 16), OK);
	EXPECT_EQ(out2, out);

	// Length 0 does nothing and succeeds; a length off the block size fails.
	iv = iv0;
	EXPECT_EQ(enc.encrypt_cbc(0, iv.data(), plain.data(), out2.data()), OK);
	EXPECT_EQ(iv, iv0);
	EXPECT_EQ(enc.encrypt_cbc(20, iv.data(), plain.data(), out2.data()), FAILED);

	CryptoCore::AESContext dec;
	ASSERT_EQ(dec.set_decode_key(key.data(), 256), OK);
	iv = iv0;
	std::vector<uint8_t> back(64);
	ASSERT_EQ(dec.decrypt_cbc(64, iv.data(), out.data(), back.data()), OK);
	EXPECT_EQ(back, plain);
	EXPECT_EQ(hexv(iv), cipher.substr(96));
	EXPECT_EQ(dec.decrypt_cbc(17, iv.data(), out.data(), back.data()), FAILED);
}

// ---------------------------------------------------------------------------
// Base64

struct B64Case {
	const char *plain;
	const char *encoded;
};

// The test vectors of the base64 standard.
static const B64Case b64_cases[] = {
	{ "", "" },
	{ "f", "Zg==" },
	{ "fo", "Zm8=" },
	{ "foo", "Zm9v" },
	{ "foob", "Zm9vYg==" },
	{ "fooba", "Zm9vYmE=" },
	{ "foobar", "Zm9vYmFy" },
};

TEST(CryptoCore, Base64MatchesStandardVectors) {
	for (const B64Case &c : b64_cases) {
		SCOPED_TRACE(c.plain);
		const std::string plain = c.plain;
		const std::string encoded = c.encoded;

		EXPECT_EQ(std::string(CryptoCore::b64_encode_str(bytes(plain), (int)plain.size()).utf8().get_data()), encoded);

		std::vector<uint8_t> dst(encoded.size() + 1, 0xEE);
		size_t len = 999;
		ASSERT_EQ(CryptoCore::b64_encode(dst.data(), (int)dst.size(), &len, bytes(plain), (int)plain.size()), OK);
		EXPECT_EQ(len, encoded.size());
		EXPECT_EQ(std::string((const char *)dst.data(), len), encoded);
		EXPECT_EQ(dst[len], 0); // Terminated, the empty text included.

		std::vector<uint8_t> back(plain.size() + 1);
		len = 999;
		ASSERT_EQ(CryptoCore::b64_decode(back.data(), (int)back.size(), &len, bytes(encoded), (int)encoded.size()), OK);
		EXPECT_EQ(std::string((const char *)back.data(), len), plain);
	}
}

TEST(CryptoCore, Base64BufferSizes) {
	// The string form never runs short, whatever the remainder.
	std::string src;
	for (int n = 0; n < 200; n++) {
		const String s = CryptoCore::b64_encode_str(bytes(src), n);
		ASSERT_EQ(s.length(), (n + 2) / 3 * 4) << n;
		src += char(n * 37);
	}

	const std::string in32(32, 'x');
	std::vector<uint8_t> dst(45);
	size_t len = 0;
	EXPECT_EQ(CryptoCore::b64_encode(dst.data(), 45, &len, bytes(in32), 32), OK);
	EXPECT_EQ(len, 44u);
	EXPECT_EQ(CryptoCore::b64_encode(dst.data(), 44, &len, bytes(in32), 32), FAILED);
	EXPECT_EQ(len, 45u);
	// A size query without a destination.
	EXPECT_EQ(CryptoCore::b64_encode(nullptr, 0, &len, bytes(in32), 32), FAILED);
	EXPECT_EQ(len, 45u);

	// Decoding into too little room fails.
	const std::string enc = "Zm9vYmFy";
	EXPECT_EQ(CryptoCore::b64_decode(dst.data(), 5, &len, bytes(enc), (int)enc.size()), FAILED);
	EXPECT_EQ(CryptoCore::b64_decode(dst.data(), 6, &len, bytes(enc), (int)enc.size()), OK);
	EXPECT_EQ(len, 6u);
}

TEST(CryptoCore, Base64RefusesInvalidInput) {
	TestOS os;
	ErrorCapture errors;
	uint8_t dst[64];
	size_t len = 0;
	for (const char *bad : { "Zm9v!mFy", "Zm 9v", "Zm9v\x80", "Zm9v=Zm9v", "Zg==Zg==", "====" }) {
		SCOPED_TRACE(bad);
		EXPECT_EQ(CryptoCore::b64_decode(dst, sizeof(dst), &len, (const uint8_t *)bad, (int)strlen(bad)), FAILED);
	}
	// Bad text is an input failure, not misuse: no error line.
	EXPECT_EQ(errors.count(), 0u);

	const uint8_t src[3] = { 1, 2, 3 };
	EXPECT_EQ(CryptoCore::b64_encode(dst, -1, &len, src, 3), FAILED);
	EXPECT_EQ(CryptoCore::b64_encode(dst, 64, &len, src, -3), FAILED);
	EXPECT_EQ(CryptoCore::b64_encode(dst, 64, nullptr, src, 3), FAILED);
	EXPECT_EQ(CryptoCore::b64_decode(nullptr, 64, &len, src, 3), FAILED);
	EXPECT_EQ(CryptoCore::b64_decode(dst, 64, &len, nullptr, 3), FAILED);
	EXPECT_TRUE(CryptoCore::b64_encode_str(src, -1).empty());
	EXPECT_TRUE(CryptoCore::b64_encode_str(nullptr, 3).empty());
	ASSERT_EQ(errors.count(), 7u);
	EXPECT_EQ(errors.records[1].error, "Condition \"p_src_len < 0 || (!p_src && p_src_len > 0)\" is true. Returned: FAILED");
	EXPECT_EQ(errors.records[2].error, "Parameter \"r_len\" is null.");
}
