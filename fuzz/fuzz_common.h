#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

// What every fuzz target shares: a quiet engine and a check that stops the
// run with the failed condition.

#include "core/math/vector2.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// Drops every printed line and error line. The engine honours the print
// switches only once an OS layer exists; without one it writes each error to
// standard error, which floods the fuzzer's log. Call first, once; the OS
// layer (if made here) lives for the rest of the process.
inline void fuzz_silence_engine() {
	_print_line_enabled = false;
	_print_error_enabled = false;
	if (!OS::get_singleton()) {
		memnew(OS_Linux);
	}
}

// A path in the system's temporary folder ($TMPDIR, else /tmp), for targets
// that need real files; p_name may end in the "XXXXXX" that mkstemp and
// mkdtemp fill in.
inline std::string fuzz_temp_path(const char *p_name) {
	const char *dir = getenv("TMPDIR");
	return std::string(dir && *dir ? dir : "/tmp") + "/" + p_name;
}

// Reads a fuzz input front to back; past its end every read gives zeros.
struct FuzzBytes {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	bool more() const { return pos < size; }
	uint8_t byte() { return pos < size ? data[pos++] : 0; }
	int32_t i32() {
		uint32_t v = 0;
		for (int i = 0; i < 4; i++) {
			v |= uint32_t(byte()) << (8 * i);
		}
		return int32_t(v);
	}
	// A small index most of the time, any 32-bit number sometimes.
	int index() {
		const uint8_t b = byte();
		return b < 0xF0 ? int(b) - 8 : i32();
	}
	// Any bit pattern: NaN and infinities included.
	float f32() {
		const uint32_t v = uint32_t(i32());
		float f;
		memcpy(&f, &v, sizeof(f));
		return f;
	}
	Vector2 vec2() {
		const float x = f32();
		return Vector2(x, f32());
	}
};

// A property of the code under test that the input broke: report and abort,
// so that libFuzzer keeps the input.
#define FUZZ_CHECK(m_cond)                                                         \
	if (!(m_cond)) {                                                               \
		fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #m_cond); \
		abort();                                                                   \
	} else                                                                         \
		((void)0)

#endif // FUZZ_COMMON_H
