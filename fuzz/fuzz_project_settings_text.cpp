// Loads arbitrary bytes as the text project file "project.quarn"; what loads
// must save, load back and save again to the same bytes.

#include "fuzz/project_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	const std::string &work = _ps_fuzz_init();
	if (p_size > 16384) {
		return 0;
	}
	_ps_write(work + "/in/project.quarn", p_data, p_size);
	_ps_round_trip(work, "project.quarn");
	return 0;
}
