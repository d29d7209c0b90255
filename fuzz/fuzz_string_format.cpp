// Feeds arbitrary format texts and value arrays to String::sprintf, to the
// "%" operator of strings and to String::format, then applies every operator
// to pairs of the decoded values. Nothing may crash, overflow or allocate
// without bound; sprintf must either succeed or give one of its error texts,
// and "%" must agree with sprintf.
//
// Input: the format text (UTF-8) up to the first byte 0xFF, then the values,
// each a tag byte followed by its payload (see _read_value).

#include "core/array.h"
#include "core/dictionary.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char *const ERROR_TEXTS[] = {
	"not enough arguments for format string",
	"* wants number",
	"too many decimal points in format",
	"a number is required",
	"%c requires number or single-character string",
	"unsigned byte integer is lower than maximum",
	"unsigned byte integer is greater than maximum",
	"unsupported format character",
	"incomplete format",
	"not all arguments converted during string formatting",
	"width too big",
	"precision too big",
	"formatted text too long",
};

bool _is_error_text(const String &p_text) {
	for (const char *e : ERROR_TEXTS) {
		if (p_text == e) {
			return true;
		}
	}
	return false;
}

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	bool more() const { return pos < size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	uint64_t bytes(int p_count) {
		uint64_t v = 0;
		for (int i = 0; i < p_count; i++) {
			v |= uint64_t(byte()) << (8 * i);
		}
		return v;
	}
	float f32() {
		const uint32_t bits = uint32_t(bytes(4));
		float f;
		memcpy(&f, &bits, 4);
		return f;
	}
};

// Small integers and the corners of the 64-bit range come up often, so the
// tag chooses among them besides raw bytes.
Variant _read_value(Reader &r, int p_depth) {
	const uint8_t tag = r.byte();
	switch (tag % 16) {
		case 0:
			return Variant();
		case 1:
			return bool(tag & 0x10);
		case 2:
			return int64_t(int8_t(r.byte()));
		case 3:
			return int64_t(r.bytes(8));
		case 4: {
			const int64_t corners[] = { INT64_MIN, INT64_MAX, -1, 0, 1, 63, 64, 255, 256, -2147483648LL, 1 << 20, (1 << 20) + 1 };
			return corners[(tag >> 4) % 12];
		}
		case 5: {
			const uint64_t bits = r.bytes(8);
			double d;
			memcpy(&d, &bits, 8);
			return d;
		}
		case 6:
			return double(int8_t(r.byte())) / 4.0;
		case 7:
		case 8: {
			// A short text, UTF-8.
			const int len = r.byte() % 33;
			char buf[34];
			int n = 0;
			while (n < len && r.more()) {
				buf[n++] = char(r.byte());
			}
			return String::utf8(buf, n);
		}
		case 9:
			return Vector2(r.f32(), r.f32());
		case 10:
			return Vector3(r.f32(), r.f32(), r.f32());
		case 11:
			return Color(r.f32(), r.f32(), r.f32(), r.f32());
		case 12:
			return Quat(r.f32(), r.f32(), r.f32(), r.f32());
		case 13: {
			if (p_depth > 2) {
				return Variant();
			}
			Array a;
			const int n = r.byte() % 4;
			for (int i = 0; i < n && r.more(); i++) {
				a.push_back(_read_value(r, p_depth + 1));
			}
			return a;
		}
		case 14: {
			if (p_depth > 2) {
				return Variant();
			}
			Dictionary d;
			const int n = r.byte() % 3;
			for (int i = 0; i < n && r.more(); i++) {
				const Variant key = _read_value(r, p_depth + 1);
				d[key] = _read_value(r, p_depth + 1);
			}
			return d;
		}
		default: {
			PoolVector<int> p;
			const int n = r.byte() % 4;
			for (int i = 0; i < n; i++) {
				p.push_back(int(int8_t(r.byte())));
			}
			if (tag & 0x10) {
				PoolVector<real_t> reals;
				for (int i = 0; i < n; i++) {
					reals.push_back(real_t(p[i]) / 2);
				}
				return reals;
			}
			return p;
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		// The "0" flag warning and the quaternion notice are expected.
		fuzz_silence_engine();
		MemoryPool::setup();
		ready = true;
	}
	if (p_size > 4096) {
		return 0;
	}

	size_t split = 0;
	while (split < p_size && p_data[split] != 0xFF) {
		split++;
	}
	String format;
	format.parse_utf8((const char *)p_data, int(split));

	Reader r{ p_data + split, p_size - split };
	r.byte(); // the separator
	Array values;
	while (r.more() && values.size() < 16) {
		values.push_back(_read_value(r, 0));
	}

	// sprintf: a formatted text or one of the error texts, nothing else.
	bool error = false;
	const String out = format.sprintf(values, &error);
	if (error) {
		FUZZ_CHECK(_is_error_text(out));
	} else {
		FUZZ_CHECK(values.size() > 0 || out.length() <= format.length());
	}

	// "%" passes an ARRAY through and agrees with sprintf.
	Variant ret;
	bool valid = false;
	Variant::evaluate(Variant::OP_MODULE, format, values, ret, valid);
	FUZZ_CHECK(valid == !error);
	FUZZ_CHECK(ret.get_type() == Variant::STRING && ret.operator String() == out);
	if (values.size() > 0) {
		Array one;
		one.push_back(values[0]);
		bool one_error = false;
		const String one_out = format.sprintf(one, &one_error);
		if (values[0].get_type() != Variant::ARRAY) {
			Variant::evaluate(Variant::OP_MODULE, format, values[0], ret, valid);
			FUZZ_CHECK(valid == !one_error);
			FUZZ_CHECK(ret.operator String() == one_out);
		}
	}

	// format, on a short text with few values: each step can only multiply
	// the text by the length of one inserted value.
	if (values.size() <= 3) {
		const String text = format.substr(0, 64);
		(void)text.format(values);
		(void)text.format(values, "{}");
		(void)text.format(values, "%_%");
		Dictionary named;
		for (int i = 0; i < values.size(); i++) {
			named[itos(i)] = values[i];
		}
		(void)text.format(named);
	}

	// Every operator on neighbouring values, in both orders.
	for (int i = 0; i + 1 < values.size(); i++) {
		for (int op = 0; op < Variant::OP_MAX; op++) {
			Variant res;
			bool ok = false;
			Variant::evaluate(Variant::Operator(op), values[i], values[i + 1], res, ok);
			Variant::evaluate(Variant::Operator(op), values[i + 1], values[i], res, ok);
			// The result may be an operand.
			Variant left = values[i];
			Variant::evaluate(Variant::Operator(op), left, values[i + 1], left, ok);
		}
	}
	return 0;
}
