// Feeds arbitrary bytes to the binary value reader, with whole objects
// refused and allowed. Every value that reads is measured and written again:
// both passes must agree, the bytes must read back, and from then on writing
// must be stable (the first reading and writing may drop what the format
// does not keep exactly: text after a zero byte, a byte-order mark, repeated
// keys, a null object, which is written as NIL).

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/io/marshalls.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// A class the whole-object form can make: a number and a free value, so that
// objects nest.
class FuzzMarshalled : public Reference {
	QNCLASS(FuzzMarshalled, Reference);

public:
	int n = 0;
	Variant v;

	void set_n(int p_n) { n = p_n; }
	int get_n() const { return n; }
	void set_v(const Variant &p_v) { v = p_v; }
	Variant get_v() const { return v; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_n", "n"), &FuzzMarshalled::set_n);
		ClassDB::bind_method(D_METHOD("get_n"), &FuzzMarshalled::get_n);
		ClassDB::bind_method(D_METHOD("set_v", "v"), &FuzzMarshalled::set_v);
		ClassDB::bind_method(D_METHOD("get_v"), &FuzzMarshalled::get_v);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "n"), "set_n", "get_n");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "v", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "set_v", "get_v");
	}
};

static std::vector<uint8_t> _encode(const Variant &p_value) {
	int measured = -1;
	const Error e1 = encode_variant(p_value, nullptr, measured, true);
	FUZZ_CHECK(e1 == OK);
	FUZZ_CHECK(measured >= 4 && measured % 4 == 0);
	std::vector<uint8_t> buf(static_cast<size_t>(measured));
	int written = -1;
	const Error e2 = encode_variant(p_value, buf.data(), written, true);
	FUZZ_CHECK(e2 == OK);
	FUZZ_CHECK(written == measured);
	return buf;
}

// Reads from a block of exactly the given size, so that an over-read is
// caught.
static Error _decode(const uint8_t *p_data, size_t p_size, Variant &r_value, int &r_len, bool p_allow_objects) {
	uint8_t *block = (uint8_t *)malloc(p_size ? p_size : 1);
	if (p_size) {
		memcpy(block, p_data, p_size);
	}
	const Error e = decode_variant(r_value, block, int(p_size), &r_len, p_allow_objects);
	free(block);
	return e;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<EncodedObjectAsID>();
		ClassDB::register_class<FuzzMarshalled>();
		initialised = true;
	}

	if (p_size > 65536) {
		return 0;
	}

	for (bool allow : { false, true }) {
		Variant v1 = 12345; // A failed read must leave this as it was.
		int len = -1;
		const Error e = _decode(p_data, p_size, v1, len, allow);
		if (e != OK) {
			FUZZ_CHECK(v1 == Variant(12345));
			continue;
		}
		// Only a byte array's padding may lie past the end of the input.
		FUZZ_CHECK(len >= 4 && len % 4 == 0);
		FUZZ_CHECK(size_t(len) <= p_size + 3);

		const std::vector<uint8_t> b1 = _encode(v1);
		Variant v2;
		int len2 = -1;
		const Error e2 = _decode(b1.data(), b1.size(), v2, len2, true);
		FUZZ_CHECK(e2 == OK);
		FUZZ_CHECK(size_t(len2) == b1.size());

		// A null object value is written as NIL, so a dictionary holding
		// both as keys shrinks once; from the second writing on nothing may
		// change.
		const std::vector<uint8_t> b2 = _encode(v2);
		Variant v3;
		int len3 = -1;
		const Error e3 = _decode(b2.data(), b2.size(), v3, len3, true);
		FUZZ_CHECK(e3 == OK);
		FUZZ_CHECK(size_t(len3) == b2.size());
		const std::vector<uint8_t> b3 = _encode(v3);
		if (b3 != b2) {
			fprintf(stderr, "unstable: %zu bytes, then %zu bytes\n", b2.size(), b3.size());
		}
		FUZZ_CHECK(b3 == b2);
	}

	return 0;
}
