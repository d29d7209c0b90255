// Loads arbitrary bytes as the binary project file "project.binary" (counts,
// lengths and values from the file; objects of classes other than the input
// events refused); what loads must save, load back and save again to the
// same bytes.

#include "fuzz/project_settings_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	const std::string &work = _ps_fuzz_init();
	if (p_size > 65536) {
		return 0;
	}
	_ps_write(work + "/in/project.binary", p_data, p_size);
	_ps_round_trip(work, "project.binary");
	return 0;
}
