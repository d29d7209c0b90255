// Decodes arbitrary bytes through the JPEG loader from memory (Image's
// slot), and puts whatever it accepts through the common image checks.

#include "fuzz/image_fuzz_common.h"
#include "modules/jpg/image_loader_jpegd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		image_fuzz_setup();
		// Constructing the loader fills Image's slot; kept so it stays
		// reachable.
		static ImageLoaderJPG *loader = memnew(ImageLoaderJPG);
		(void)loader;
		initialised = true;
	}
	if (p_size > (1 << 20)) {
		return 0;
	}
	image_fuzz_exercise(Image::_jpg_mem_loader_func(p_data, int(p_size)));
	return 0;
}
