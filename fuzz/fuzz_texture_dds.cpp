// Loads arbitrary bytes as a DDS file (registered in memory) and puts the
// image it yields through the common image checks.

#include "fuzz/image_fuzz_common.h"
#include "modules/dds/texture_loader_dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		image_fuzz_setup();
		initialised = true;
	}
	if (p_size > (1 << 20)) {
		return 0;
	}
	image_fuzz_register_file("fuzz.dds", p_data, p_size);
	Error err = OK;
	Ref<Image> img = ResourceFormatDDS::load_image("fuzz.dds", &err);
	FUZZ_CHECK((err == OK) == img.is_valid());
	image_fuzz_exercise(img);
	FileAccessMemory::cleanup();
	return 0;
}
