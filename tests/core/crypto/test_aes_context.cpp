#include "core/crypto/aes_context.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

namespace {

PoolVector<uint8_t> unhex(const std::string &p_hex) {
	std::vector<uint8_t> out;
	for (size_t i = 0; i + 1 < p_hex.size(); i += 2) {
		out.push_back(uint8_t(std::stoi(p_hex.substr(i, 2), nullptr, 16)));
	}
	return pool(out);
}

std::string hex_of(const PoolVector<uint8_t> &p_bytes) {
	std::vector<uint8_t> v = elements(p_bytes);
	return hex(v.data(), int(v.size()));
}

PoolVector<uint8_t> zeros(int p_size) {
	return pool(std::vector<uint8_t>(size_t(p_size), 0));
}

// FIPS-197 appendix C.
TEST(AESContext, EcbKnownVectors) {
	struct Case {
		const char *key, *plain, *cipher;
	} cases[] = {
		{ "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a" },
		{ "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089" },
	};
	for (const Case &c : cases) {
		Ref<AESContext> aes;
		aes.instance();
		ASSERT_EQ(aes->start(AESContext::MODE_ECB_ENCRYPT, unhex(c.key)), OK);
		// Two equal blocks give two equal cipher blocks.
		PoolVector<uint8_t> two = unhex(std::string(c.plain) + c.plain);
		EXPECT_EQ(hex_of(aes->update(two)), std::string(c.cipher) + c.cipher);
		aes->finish();
		ASSERT_EQ(aes->start(AESContext::MODE_ECB_DECRYPT, unhex(c.key)), OK);
		EXPECT_EQ(hex_of(aes->update(unhex(c.cipher))), c.plain);
	}
}

// NIST SP 800-38A F.2.1 and F.2.2 (CBC-AES128), first two blocks.
TEST(AESContext, CbcKnownVectorAndChunking) {
	const char *key = "2b7e151628aed2a6abf7158809cf4f3c";
	const char *iv = "000102030405060708090a0b0c0d0e0f";
	const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51";
	const std::string cipher = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2";

	Ref<AESContext> aes;
	aes.instance();
	ASSERT_EQ(aes->start(AESContext::MODE_CBC_ENCRYPT, unhex(key), unhex(iv)), OK);
	EXPECT_EQ(hex_of(aes->get_iv_state()), iv);
	EXPECT_EQ(hex_of(aes->update(unhex(plain))), cipher);
	EXPECT_EQ(hex_of(aes->get_iv_state()), cipher.substr(32));
	aes->finish();

	ASSERT_EQ(aes->start(AESContext::MODE_CBC_ENCRYPT, unhex(key), unhex(iv)), OK);
	std::string chunked = hex_of(aes->update(unhex(plain.substr(0, 32))));
	chunked += hex_of(aes->update(unhex(plain.substr(32))));
	EXPECT_EQ(chunked, cipher);
	EXPECT_EQ(hex_of(aes->get_iv_state()), cipher.substr(32));
	aes->finish();

	ASSERT_EQ(aes->start(AESContext::MODE_CBC_DECRYPT, unhex(key), unhex(iv)), OK);
	std::string restored = hex_of(aes->update(unhex(cipher.substr(0, 32))));
	restored += hex_of(aes->update(unhex(cipher.substr(32))));
	EXPECT_EQ(restored, plain);
	// Empty input in a started mode: empty output, no error.
	ErrorCapture errors;
	EXPECT_EQ(aes->update(PoolVector<uint8_t>()).size(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(AESContext, RefusalsWithTheirMessages) {
	Ref<AESContext> aes;
	aes.instance();
	ErrorCapture errors;
	const std::string key_cond = "Condition \"key_bits != 128 && key_bits != 256\" is true. Returned: ERR_INVALID_PARAMETER";
	for (int size : { 0, 15, 24, 33 }) {
		EXPECT_EQ(aes->start(AESContext::MODE_ECB_ENCRYPT, zeros(size)), ERR_INVALID_PARAMETER) << size;
		EXPECT_EQ(errors.last().error, key_cond);
		EXPECT_EQ(errors.last().message, "AES key must be either 16 or 32 bytes");
	}
	errors.clear();
	EXPECT_EQ(aes->start(AESContext::Mode(-1), zeros(16)), ERR_INVALID_PARAMETER);
	EXPECT_EQ(aes->start(AESContext::MODE_CBC_ENCRYPT, zeros(16), zeros(15)), ERR_INVALID_PARAMETER);
	EXPECT_EQ(aes->start(AESContext::MODE_CBC_ENCRYPT, zeros(16)), ERR_INVALID_PARAMETER);
	EXPECT_EQ(aes->update(zeros(16)).size(), 0);
	EXPECT_EQ(aes->get_iv_state().size(), 0);
	ASSERT_EQ(aes->start(AESContext::MODE_ECB_ENCRYPT, zeros(32)), OK);
	EXPECT_EQ(aes->update(zeros(17)).size(), 0);
	EXPECT_EQ(aes->get_iv_state().size(), 0);
	EXPECT_EQ(aes->start(AESContext::MODE_CBC_DECRYPT, zeros(16), zeros(16)), ERR_ALREADY_IN_USE);

	const ErrorLines expected = {
		{ "Condition \"p_mode < 0 || p_mode >= MODE_MAX\" is true. Returned: ERR_INVALID_PARAMETER", "Invalid mode requested." },
		{ "Condition \"p_iv.size() != 16\" is true. Returned: ERR_INVALID_PARAMETER", "The initialization vector (IV) must be exactly 16 bytes." },
		{ "Condition \"p_iv.size() != 16\" is true. Returned: ERR_INVALID_PARAMETER", "The initialization vector (IV) must be exactly 16 bytes." },
		{ "Condition \"mode < 0 || mode >= MODE_MAX\" is true. Returned: PoolByteArray()", "AESContext not started. Call 'start' before calling 'update'." },
		{ "Condition \"mode != MODE_CBC_ENCRYPT && mode != MODE_CBC_DECRYPT\" is true. Returned: PoolByteArray()", "Calling 'get_iv_state' only makes sense when the context is started in CBC mode." },
		{ "Condition \"len % 16\" is true. Returned: PoolByteArray()", "The number of bytes to be encrypted must be multiple of 16. Add padding if needed" },
		{ "Condition \"mode != MODE_CBC_ENCRYPT && mode != MODE_CBC_DECRYPT\" is true. Returned: PoolByteArray()", "Calling 'get_iv_state' only makes sense when the context is started in CBC mode." },
		{ "Condition \"mode != MODE_MAX\" is true. Returned: ERR_ALREADY_IN_USE", "AESContext already started. Call 'finish' before starting a new one." },
	};
	EXPECT_EQ(lines(errors), expected);

	// After finish a new mode starts.
	aes->finish();
	EXPECT_EQ(aes->start(AESContext::MODE_CBC_DECRYPT, zeros(16), zeros(16)), OK);
}

} // namespace
