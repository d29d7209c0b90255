// Decodes arbitrary bytes through the Radiance HDR loader over a file in memory;
// the last byte picks the sRGB-to-linear option. Whatever it accepts goes
// through the common image checks.

#include "fuzz/image_fuzz_common.h"
#include "modules/hdr/image_loader_hdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static ImageLoaderHDR *loader = nullptr;
	if (!loader) {
		image_fuzz_setup();
		loader = memnew(ImageLoaderHDR);
	}
	if (p_size == 0 || p_size > (1 << 20)) {
		return 0;
	}
	FileAccessMemory file;
	file.open_custom(p_data, p_size - 1);
	Ref<Image> img;
	img.instance();
	if (loader->load_image(img, &file, p_data[p_size - 1] & 1, 1.0f) == OK) {
		image_fuzz_exercise(img);
	}
	return 0;
}
