// Reads arbitrary bytes as the "text/uri-list" data of a drop: every path
// that comes out is absolute and holds no NUL.

#include "fuzz/fuzz_common.h"
#include "platform/linux/uri_list.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		ready = true;
	}
	if (p_size > (1 << 20)) {
		return 0;
	}
	const Vector<String> paths = UriList::parse_file_paths(p_data, int(p_size));
	for (int i = 0; i < paths.size(); i++) {
		FUZZ_CHECK(paths[i].begins_with("/"));
		for (int j = 0; j < paths[i].length(); j++) {
			FUZZ_CHECK(paths[i][j] != 0);
		}
	}
	return 0;
}
