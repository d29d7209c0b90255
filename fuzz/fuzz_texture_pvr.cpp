// Loads arbitrary bytes as a PVR file (registered in memory) and puts the
// image it yields through the common image checks, PVRTC decoding
// included.

#include "fuzz/image_fuzz_common.h"
#include "modules/pvr/texture_loader_pvr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		image_fuzz_setup();
		// Its construction fills Image's PVRTC decompressor slot.
		static Ref<ResourceFormatPVR> loader = memnew(ResourceFormatPVR);
		(void)loader;
		initialised = true;
	}
	if (p_size > (1 << 20)) {
		return 0;
	}
	image_fuzz_register_file("fuzz.pvr", p_data, p_size);
	Error err = OK;
	Ref<Image> img = ResourceFormatPVR::load_image("fuzz.pvr", &err);
	FUZZ_CHECK((err == OK) == img.is_valid());
	image_fuzz_exercise(img);
	FileAccessMemory::cleanup();
	return 0;
}
