// Decompresses arbitrary bytes (stored catalogue texts come from files) into
// heap blocks of exactly the room given, so the sanitizer sees any overrun,
// and checks the result against that room. Then compresses the same bytes
// and requires them back unchanged.

#include "core/io/smaz.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void _check_decompress(const char *p_in, int p_size, int p_room) {
	char *out = p_room > 0 ? (char *)malloc(size_t(p_room)) : nullptr;
	const int ret = smaz_decompress(p_in, p_size, out, p_room);
	// -1 (truncated escape), a count within the room, or room + 1.
	if (ret < -1 || ret > p_room + 1) {
		abort();
	}
	free(out);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool quiet = false;
	if (!quiet) {
		fuzz_silence_engine();
		quiet = true;
	}
	if (p_size > 65536) {
		return 0;
	}
	const char *in = (const char *)p_data;
	const int size = int(p_size);

	// Decompression never produces more than 12 bytes per input byte.
	_check_decompress(in, size, 0);
	_check_decompress(in, size, size / 2 + 1);
	_check_decompress(in, size, size * 12 + 1);

	const int needed = smaz_compress(in, size, nullptr, 0);
	if (needed < 0 || (size > 0 && needed == 0) || needed > size + 2 * (size / 256 + 1)) {
		abort();
	}
	char *packed = needed > 0 ? (char *)malloc(size_t(needed)) : nullptr;
	if (needed > 1 && smaz_compress(in, size, packed, needed - 1) != needed) {
		abort();
	}
	if (smaz_compress(in, size, packed, needed) != needed) {
		abort();
	}
	char *back = size > 0 ? (char *)malloc(size_t(size)) : nullptr;
	if (smaz_decompress(packed, needed, back, size) != size || (size > 0 && memcmp(back, in, size) != 0)) {
		abort();
	}
	free(back);
	free(packed);
	return 0;
}
