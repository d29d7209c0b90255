// Parses arbitrary bytes as keys and certificates through the TLS module.
// The first byte picks the reader: a full key or a public key from text, a
// certificate chain from memory, or a key from raw bytes in a file. A key
// that parses must write itself out as text that parses back to a key of the
// same kind.

#include "core/crypto/crypto.h"
#include "core/error_macros.h"
#include "fuzz/fuzz_common.h"
#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/register_types.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

static void _check_round_trip(const Ref<CryptoKey> &p_key, bool p_public_only) {
	const String text = p_key->save_to_string(p_public_only);
	FUZZ_CHECK(!text.empty());
	Ref<CryptoKey> again = Ref<CryptoKey>(CryptoKey::create());
	FUZZ_CHECK(again->load_from_string(text, p_public_only) == OK);
	FUZZ_CHECK(again->is_public_only() == p_public_only);
	FUZZ_CHECK(again->save_to_string(p_public_only) == text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	static std::string key_path;
	if (!initialised) {
		fuzz_silence_engine();
		register_mbedtls_types();
		key_path = fuzz_temp_path("fuzz_crypto_parsers_XXXXXX");
		int fd = mkstemp(&key_path[0]);
		FUZZ_CHECK(fd >= 0);
		close(fd);
		initialised = true;
	}
	if (p_size == 0 || p_size > 64 * 1024) {
		return 0;
	}
	const uint8_t mode = p_data[0] % 4;
	const uint8_t *body = p_data + 1;
	const size_t len = p_size - 1;

	if (mode == 0 || mode == 1) {
		String text;
		if (text.parse_utf8((const char *)body, int(len))) {
			return 0;
		}
		const bool public_only = mode == 1;
		Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
		if (key->load_from_string(text, public_only) == OK) {
			FUZZ_CHECK(key->is_public_only() == public_only);
			_check_round_trip(key, public_only);
		} else {
			FUZZ_CHECK(key->is_public_only());
		}
	} else if (mode == 2) {
		Ref<X509Certificate> cert = Ref<X509Certificate>(X509Certificate::create());
		cert->load_from_memory(body, int(len));
		X509CertificateMbedTLS *impl = dynamic_cast<X509CertificateMbedTLS *>(cert.ptr());
		FUZZ_CHECK(impl != nullptr);
		FUZZ_CHECK(impl->get_chain_length() >= 0);
	} else {
		// Through a file: the reader adds the zero byte that PEM text needs.
		FILE *f = fopen(key_path.c_str(), "wb");
		FUZZ_CHECK(f != nullptr);
		fwrite(body, 1, len, f);
		fclose(f);
		Ref<CryptoKey> key = Ref<CryptoKey>(CryptoKey::create());
		if (key->load(String(key_path.c_str()), false) == OK) {
			FUZZ_CHECK(!key->is_public_only());
			_check_round_trip(key, false);
			_check_round_trip(key, true);
		}
	}
	return 0;
}
