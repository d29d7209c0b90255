#ifndef IMAGE_CODEC_TEST_UTILS_H
#define IMAGE_CODEC_TEST_UTILS_H

// Shared by the texture codec tests: images made from byte lists or from
// smooth test patterns, byte access, and the peak signal-to-noise ratio that
// bounds a lossy round trip.

#include "core/class_db.h"
#include "core/image.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace image_codec_test {

// The names are set up by the test environment.
inline void setup_classes() {
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();
}

inline std::vector<uint8_t> bytes(const Ref<Image> &p_img) {
	return elements(p_img->get_data());
}

inline Ref<Image> make(int p_w, int p_h, Image::Format p_format, const std::vector<uint8_t> &p_bytes, bool p_mipmaps = false) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, p_mipmaps, p_format, pool(p_bytes));
	return img;
}

// An RGBA8 image whose channels p_channel(x, y, c) gives.
inline Ref<Image> pattern(int p_w, int p_h, const std::function<uint8_t(int, int, int)> &p_channel) {
	std::vector<uint8_t> px;
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			for (int c = 0; c < 4; c++) {
				px.push_back(p_channel(x, y, c));
			}
		}
	}
	return make(p_w, p_h, Image::FORMAT_RGBA8, px);
}

// Smooth colour ramps with a soft alpha ramp: what texture codecs are made
// for, so a sound codec keeps a high PSNR on it.
inline uint8_t smooth_channel(int p_x, int p_y, int p_c) {
	switch (p_c) {
		case 0:
			return uint8_t(p_x * 255 / 63);
		case 1:
			return uint8_t(p_y * 255 / 63);
		case 2:
			return uint8_t(128 + 100 * std::sin((p_x + p_y) * 0.1));
		default:
			return uint8_t(255 - (p_x + p_y) * 2);
	}
}

// PSNR in dB over the first p_channels bytes of every p_stride-byte pixel.
inline double psnr(const std::vector<uint8_t> &p_a, const std::vector<uint8_t> &p_b, int p_stride, int p_channels) {
	EXPECT_EQ(p_a.size(), p_b.size());
	double sum = 0;
	size_t n = 0;
	for (size_t i = 0; i + p_stride <= MIN(p_a.size(), p_b.size()); i += p_stride) {
		for (int c = 0; c < p_channels; c++) {
			const double d = double(p_a[i + c]) - double(p_b[i + c]);
			sum += d * d;
			n++;
		}
	}
	if (sum == 0) {
		return 99.0;
	}
	return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

} // namespace image_codec_test

#endif // IMAGE_CODEC_TEST_UTILS_H
