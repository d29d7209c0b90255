// Digests, AES and Base64 of the crypto core and the script contexts beside
// the same calls made straight on Mbed TLS (the library under the core) and
// on OpenSSL's libcrypto, on the same 1 MiB buffer. The core and the raw
// Mbed TLS calls share one implementation, so their ratio is the wrapper's
// cost; OpenSSL uses the processor's SHA and AES instructions where present.

#include "core/crypto/aes_context.h"
#include "core/crypto/crypto_core.h"
#include "core/crypto/hashing_context.h"

#include "core/pool_vector.h"

#include <benchmark/benchmark.h>
#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

namespace {

// Pooled arrays need the pool's table before the first benchmark makes one;
// without it every resize fails and the engine's side times empty arrays.
const bool pool_ready = [] {
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	return true;
}();

constexpr size_t SIZE = 1 << 20;

const std::vector<uint8_t> &input() {
	static std::vector<uint8_t> data = [] {
		std::mt19937 rng(42);
		std::vector<uint8_t> out(SIZE);
		for (uint8_t &b : out) {
			b = uint8_t(rng());
		}
		return out;
	}();
	return data;
}

const uint8_t kKey[32] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32 };

void bytes_processed(benchmark::State &state) {
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIZE));
}

// SHA-256

void BM_Sha256_CryptoCore(benchmark::State &state) {
	unsigned char out[32];
	for (auto _ : state) {
		CryptoCore::sha256(input().data(), int(SIZE), out);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Sha256_CryptoCore);

void BM_Sha256_HashingContext(benchmark::State &state) {
	PoolVector<uint8_t> chunk;
	chunk.resize(int(SIZE));
	memcpy(chunk.write().ptr(), input().data(), SIZE);
	for (auto _ : state) {
		Ref<HashingContext> ctx;
		ctx.instance();
		ctx->start(HashingContext::HASH_SHA256);
		ctx->update(chunk);
		benchmark::DoNotOptimize(ctx->finish());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Sha256_HashingContext);

void BM_Sha256_MbedTLS(benchmark::State &state) {
	unsigned char out[32];
	for (auto _ : state) {
		mbedtls_sha256_ret(input().data(), SIZE, out, 0);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Sha256_MbedTLS);

void BM_Sha256_OpenSSL(benchmark::State &state) {
	unsigned char out[32];
	for (auto _ : state) {
		EVP_Digest(input().data(), SIZE, out, nullptr, EVP_sha256(), nullptr);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Sha256_OpenSSL);

// MD5

void BM_Md5_CryptoCore(benchmark::State &state) {
	unsigned char out[16];
	for (auto _ : state) {
		CryptoCore::md5(input().data(), int(SIZE), out);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Md5_CryptoCore);

void BM_Md5_MbedTLS(benchmark::State &state) {
	unsigned char out[16];
	for (auto _ : state) {
		mbedtls_md5_ret(input().data(), SIZE, out);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Md5_MbedTLS);

void BM_Md5_OpenSSL(benchmark::State &state) {
	unsigned char out[16];
	for (auto _ : state) {
		EVP_Digest(input().data(), SIZE, out, nullptr, EVP_md5(), nullptr);
		benchmark::DoNotOptimize(out);
	}
	bytes_processed(state);
}
BENCHMARK(BM_Md5_OpenSSL);

// AES-256-CBC encryption

void BM_AesCbc_AESContext(benchmark::State &state) {
	PoolVector<uint8_t> key, iv, src;
	key.resize(32);
	memcpy(key.write().ptr(), kKey, 32);
	iv.resize(16);
	memset(iv.write().ptr(), 0, 16);
	src.resize(int(SIZE));
	memcpy(src.write().ptr(), input().data(), SIZE);
	for (auto _ : state) {
		Ref<AESContext> aes;
		aes.instance();
		aes->start(AESContext::MODE_CBC_ENCRYPT, key, iv);
		benchmark::DoNotOptimize(aes->update(src));
		aes->finish();
	}
	bytes_processed(state);
}
BENCHMARK(BM_AesCbc_AESContext);

void BM_AesCbc_CryptoCore(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE);
	CryptoCore::AESContext ctx;
	ctx.set_encode_key(kKey, 256);
	for (auto _ : state) {
		uint8_t iv[16] = {};
		ctx.encrypt_cbc(SIZE, iv, input().data(), out.data());
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_AesCbc_CryptoCore);

void BM_AesCbc_MbedTLS(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE);
	mbedtls_aes_context ctx;
	mbedtls_aes_init(&ctx);
	mbedtls_aes_setkey_enc(&ctx, kKey, 256);
	for (auto _ : state) {
		uint8_t iv[16] = {};
		mbedtls_aes_crypt_cbc(&ctx, MBEDTLS_AES_ENCRYPT, SIZE, iv, input().data(), out.data());
		benchmark::DoNotOptimize(out.data());
	}
	mbedtls_aes_free(&ctx);
	bytes_processed(state);
}
BENCHMARK(BM_AesCbc_MbedTLS);

void BM_AesCbc_OpenSSL(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE);
	EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
	for (auto _ : state) {
		const uint8_t iv[16] = {};
		int len = 0;
		EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, iv);
		EVP_CIPHER_CTX_set_padding(ctx, 0);
		EVP_EncryptUpdate(ctx, out.data(), &len, input().data(), int(SIZE));
		benchmark::DoNotOptimize(out.data());
	}
	EVP_CIPHER_CTX_free(ctx);
	bytes_processed(state);
}
BENCHMARK(BM_AesCbc_OpenSSL);

// Base64 encoding and decoding

const std::vector<uint8_t> &encoded() {
	static std::vector<uint8_t> text = [] {
		std::vector<uint8_t> out(SIZE * 4 / 3 + 8);
		size_t len = 0;
		mbedtls_base64_encode(out.data(), out.size(), &len, input().data(), SIZE);
		out.resize(len);
		return out;
	}();
	return text;
}

void BM_Base64Encode_CryptoCore(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE * 4 / 3 + 8);
	for (auto _ : state) {
		size_t len = 0;
		CryptoCore::b64_encode(out.data(), int(out.size()), &len, input().data(), int(SIZE));
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Encode_CryptoCore);

void BM_Base64Encode_MbedTLS(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE * 4 / 3 + 8);
	for (auto _ : state) {
		size_t len = 0;
		mbedtls_base64_encode(out.data(), out.size(), &len, input().data(), SIZE);
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Encode_MbedTLS);

void BM_Base64Encode_OpenSSL(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE * 4 / 3 + 8);
	for (auto _ : state) {
		EVP_EncodeBlock(out.data(), input().data(), int(SIZE));
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Encode_OpenSSL);

void BM_Base64Decode_CryptoCore(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE + 8);
	const std::vector<uint8_t> &text = encoded();
	for (auto _ : state) {
		size_t len = 0;
		CryptoCore::b64_decode(out.data(), int(out.size()), &len, text.data(), int(text.size()));
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Decode_CryptoCore);

void BM_Base64Decode_MbedTLS(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE + 8);
	const std::vector<uint8_t> &text = encoded();
	for (auto _ : state) {
		size_t len = 0;
		mbedtls_base64_decode(out.data(), out.size(), &len, text.data(), text.size());
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Decode_MbedTLS);

void BM_Base64Decode_OpenSSL(benchmark::State &state) {
	std::vector<uint8_t> out(SIZE + 8);
	const std::vector<uint8_t> &text = encoded();
	for (auto _ : state) {
		EVP_DecodeBlock(out.data(), text.data(), int(text.size()));
		benchmark::DoNotOptimize(out.data());
	}
	bytes_processed(state);
}
BENCHMARK(BM_Base64Decode_OpenSSL);

} // namespace
