// The OpenEXR loader and saver: channel selection by name and the formats
// it leads to, half, float and unsigned-integer channels, sRGB to linear,
// the refusals with their texts, and save -> load round trips. Fixtures are
// written here through TinyEXR itself.

#include "modules/tinyexr/image_loader_tinyexr.h"
#include "modules/tinyexr/image_saver_tinyexr.h"

#include "core/image_internal.h"

#include "tests/modules/image_file_test.h"

#include <cmath>
#include <limits>

#include <tinyexr.h>

namespace {

struct ExrChannel {
	std::string name;
	int type; // TINYEXR_PIXELTYPE_*
	std::vector<float> values;
};

// An uncompressed scanline file of the given channels, in the given order.
Bytes exr_file(int p_width, int p_height, const std::vector<ExrChannel> &p_channels) {
	const size_t n = p_channels.size();
	std::vector<std::vector<uint8_t>> data(n);
	std::vector<unsigned char *> images(n);
	std::vector<EXRChannelInfo> infos(n);
	std::vector<int> types(n);
	for (size_t c = 0; c < n; c++) {
		const ExrChannel &ch = p_channels[c];
		for (float v : ch.values) {
			uint8_t bytes[4];
			size_t size = 4;
			if (ch.type == TINYEXR_PIXELTYPE_HALF) {
				const uint16_t h = ImageInternal::make_half(v);
				memcpy(bytes, &h, 2);
				size = 2;
			} else if (ch.type == TINYEXR_PIXELTYPE_UINT) {
				const uint32_t u = uint32_t(v);
				memcpy(bytes, &u, 4);
			} else {
				memcpy(bytes, &v, 4);
			}
			data[c].insert(data[c].end(), bytes, bytes + size);
		}
		images[c] = data[c].data();
		memset(&infos[c], 0, sizeof(EXRChannelInfo));
		strncpy(infos[c].name, ch.name.c_str(), 255);
		types[c] = ch.type;
	}
	EXRHeader header;
	InitEXRHeader(&header);
	EXRImage image;
	InitEXRImage(&image);
	image.images = images.data();
	image.num_channels = int(n);
	image.width = p_width;
	image.height = p_height;
	header.num_channels = int(n);
	header.channels = infos.data();
	header.pixel_types = types.data();
	header.requested_pixel_types = types.data();
	header.compression_type = TINYEXR_COMPRESSIONTYPE_NONE;
	unsigned char *mem = nullptr;
	const char *err = nullptr;
	const size_t size = SaveEXRImageToMemory(&image, &header, &mem, &err);
	EXPECT_GT(size, 0u) << (err ? err : "");
	Bytes out(mem, mem + size);
	free(mem);
	return out;
}

// The channel names and pixel types of a file, in list order.
std::vector<std::pair<std::string, int>> exr_channels(const Bytes &p_file) {
	EXRVersion version;
	EXRHeader header;
	InitEXRHeader(&header);
	std::vector<std::pair<std::string, int>> out;
	if (ParseEXRVersionFromMemory(&version, p_file.data(), p_file.size()) == TINYEXR_SUCCESS && ParseEXRHeaderFromMemory(&header, &version, p_file.data(), p_file.size(), nullptr) == TINYEXR_SUCCESS) {
		for (int i = 0; i < header.num_channels; i++) {
			out.emplace_back(header.channels[i].name, header.pixel_types[i]);
		}
		EXPECT_EQ(header.compression_type, TINYEXR_COMPRESSIONTYPE_PIZ);
	}
	FreeEXRHeader(&header);
	return out;
}

std::vector<float> floats_of(const Ref<Image> &p_image) {
	const Bytes b = bytes_of(p_image);
	std::vector<float> out;
	const Image::Format f = p_image->get_format();
	const bool half = f == Image::FORMAT_RH || f == Image::FORMAT_RGH || f == Image::FORMAT_RGBH || f == Image::FORMAT_RGBAH;
	for (size_t i = 0; i < b.size(); i += half ? 2 : 4) {
		if (half) {
			out.push_back(ImageInternal::half_to_float(uint16_t(b[i] | b[i + 1] << 8)));
		} else {
			float v;
			memcpy(&v, &b[i], 4);
			out.push_back(v);
		}
	}
	return out;
}

const int HALF = TINYEXR_PIXELTYPE_HALF;
const int FLOAT = TINYEXR_PIXELTYPE_FLOAT;
const int UINT = TINYEXR_PIXELTYPE_UINT;

class ImageLoaderTinyEXRTest : public ImageFileTest {
protected:
	ImageLoaderTinyEXR loader;

	Error load(const Bytes &p_file, Ref<Image> &r_image, bool p_force_linear = false) {
		write("a.exr", p_file);
		return load_with(loader, "a.exr", r_image, p_force_linear);
	}
};

TEST_F(ImageLoaderTinyEXRTest, ChannelSelectionAndFormats) {
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		const char *name;
		std::vector<ExrChannel> channels;
		Image::Format format;
		std::vector<float> pixels; // Both pixels, channel by channel.
	} cases[] = {
		{ "half RGB", { { "B", HALF, { 3, 6 } }, { "G", HALF, { 2, 5 } }, { "R", HALF, { 1, 4 } } }, Image::FORMAT_RGBH, { 1, 2, 3, 4, 5, 6 } },
		{ "float ABGR by name", { { "A", FLOAT, { 0.5f, 0.25f } }, { "B", FLOAT, { 3, 6 } }, { "G", FLOAT, { 2, 5 } }, { "R", FLOAT, { 1, 4 } } }, Image::FORMAT_RGBAF, { 1, 2, 3, 0.5f, 4, 5, 6, 0.25f } },
		// Any half channel makes the whole image half; floats are cut to
		// halves: 70000 is infinity, tiny magnitudes +0, 65504 stays.
		{ "mixed", { { "A", FLOAT, { 0.00001f, 1 } }, { "B", FLOAT, { -0.00001f, 1 } }, { "G", FLOAT, { 70000, 1 } }, { "R", HALF, { 65504, 1 } } }, Image::FORMAT_RGBAH, { 65504, inf, 0, 0, 1, 1, 1, 1 } },
		{ "luminance", { { "Y", FLOAT, { 0.5f, 2 } } }, Image::FORMAT_RGBF, { 0.5f, 0.5f, 0.5f, 2, 2, 2 } },
		{ "R and G", { { "G", HALF, { 2, 4 } }, { "R", HALF, { 1, 3 } } }, Image::FORMAT_RGH, { 1, 2, 3, 4 } },
		{ "R only", { { "R", FLOAT, { 1, 3 } }, { "diffuse.G", FLOAT, { 9, 9 } } }, Image::FORMAT_RF, { 1, 3 } },
		// Green and blue missing beside alpha hold 0.
		{ "R and A", { { "A", FLOAT, { 0.5f, 1 } }, { "R", FLOAT, { 1, 2 } } }, Image::FORMAT_RGBAF, { 1, 0, 0, 0.5f, 2, 0, 0, 1 } },
		// Unsigned integers are converted by value, not reinterpreted.
		{ "unsigned", { { "R", UINT, { 7, 300 } } }, Image::FORMAT_RF, { 7, 300 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Image> img;
		ErrorCapture errors;
		ASSERT_EQ(load(exr_file(2, 1, c.channels), img), OK);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(img->get_width(), 2);
		EXPECT_EQ(img->get_height(), 1);
		EXPECT_EQ(floats_of(img), c.pixels);
	}

	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "exr");
}

TEST_F(ImageLoaderTinyEXRTest, ForceLinearLeavesAlpha) {
	Ref<Image> img;
	ASSERT_EQ(load(exr_file(1, 1, { { "A", FLOAT, { 0.5f } }, { "B", FLOAT, { 0.02f } }, { "G", FLOAT, { 1 } }, { "R", FLOAT, { 0.5f } } }), img, true), OK);
	const std::vector<float> px = floats_of(img);
	ASSERT_EQ(px.size(), 4u);
	EXPECT_FLOAT_EQ(px[0], float(std::pow((0.5 + 0.055) / 1.055, 2.4)));
	EXPECT_NEAR(px[0], 0.214, 0.001);
	EXPECT_FLOAT_EQ(px[1], 1.0f);
	EXPECT_FLOAT_EQ(px[2], float(double(0.02f) / 12.92));
	EXPECT_EQ(px[3], 0.5f);
}

TEST_F(ImageLoaderTinyEXRTest, Refusals) {
	const std::string red = "Condition \"idxR == -1\" is true. Returned: ERR_FILE_CORRUPT";
	const std::string green = "Condition \"idxG == -1\" is true. Returned: ERR_FILE_CORRUPT";
	struct Case {
		const char *name;
		Bytes file;
		std::string condition;
	} cases[] = {
		{ "not an EXR", Bytes({ 'n', 'o', 't', ' ', 'e', 'x', 'r', '!' }), "" },
		{ "G and B", exr_file(1, 1, { { "B", FLOAT, { 1 } }, { "G", FLOAT, { 1 } } }), red },
		{ "R and B", exr_file(1, 1, { { "B", FLOAT, { 1 } }, { "R", FLOAT, { 1 } } }), green },
		{ "A only", exr_file(1, 1, { { "A", FLOAT, { 1 } } }), red },
		{ "layered only", exr_file(1, 1, { { "diffuse.R", FLOAT, { 1 } } }), red },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Ref<Image> img;
		EXPECT_EQ(load(c.file, img), ERR_FILE_CORRUPT);
		EXPECT_TRUE(img->empty());
		if (c.condition.empty()) {
			EXPECT_EQ(errors.count(), 0u);
		} else {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, c.condition);
			EXPECT_EQ(errors.last().file, "modules/tinyexr/image_loader_tinyexr.cpp");
		}
	}

	ErrorCapture errors;
	Ref<Image> img;
	EXPECT_EQ(load({}, img), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT");

	// A file cut in its pixel data: TinyEXR's text is printed.
	Bytes cut = exr_file(64, 64, { { "R", FLOAT, std::vector<float>(64 * 64, 1) } });
	cut.resize(cut.size() - 4000);
	errors.clear();
	EXPECT_EQ(load(cut, img), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_TRUE(img->empty());
}

Ref<Image> make_image(int p_w, int p_h, Image::Format p_format, const Bytes &p_data, bool p_mipmaps = false) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, p_mipmaps, p_format, pool(p_data));
	return img;
}

TEST_F(ImageLoaderTinyEXRTest, SaveAndLoadBack) {
	// RGBA8: four half channels listed A, B, G, R; 255 is 1.0, 128 the
	// largest half not above 128 / 255.
	Ref<Image> rgba8 = make_image(2, 1, Image::FORMAT_RGBA8, { 255, 128, 0, 255, 1, 2, 3, 4 });
	ASSERT_EQ(save_exr(path("a.exr"), rgba8, false), OK);
	EXPECT_EQ(exr_channels(read("a.exr")), (std::vector<std::pair<std::string, int>>{ { "A", HALF }, { "B", HALF }, { "G", HALF }, { "R", HALF } }));
	Ref<Image> img;
	ASSERT_EQ(load_with(loader, "a.exr", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBAH);
	const std::vector<float> px = floats_of(img);
	ASSERT_EQ(px.size(), 8u);
	EXPECT_EQ(px[0], 1.0f);
	EXPECT_LE(px[1], 128.0f / 255);
	EXPECT_GT(px[1], 128.0f / 255 - 1.0f / 2048);
	EXPECT_EQ(px[2], 0.0f);
	EXPECT_EQ(px[3], 1.0f);

	// Floats round trip exactly; a grey float image is one channel Y and
	// loads back as RGB.
	float values[4] = { 0.25f, -3.5f, 1000.125f, 1e-6f };
	Bytes raw((uint8_t *)values, (uint8_t *)values + 16);
	ASSERT_EQ(save_exr(path("rgbaf.exr"), make_image(1, 1, Image::FORMAT_RGBAF, raw), false), OK);
	ASSERT_EQ(load_with(loader, "rgbaf.exr", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBAF);
	EXPECT_EQ(floats_of(img), std::vector<float>(values, values + 4));

	ASSERT_EQ(save_exr(path("grey.exr"), make_image(4, 1, Image::FORMAT_RF, raw), true), OK);
	EXPECT_EQ(exr_channels(read("grey.exr")), (std::vector<std::pair<std::string, int>>{ { "Y", FLOAT } }));
	ASSERT_EQ(load_with(loader, "grey.exr", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBF);
	EXPECT_EQ(floats_of(img)[3], -3.5f);

	// Half images are copied as they are; with mipmaps only level 0 goes.
	Bytes halves;
	for (int i = 0; i < 4 * 4 * 2 + 2 * 2 * 2 + 2; i++) {
		put16(halves, ImageInternal::make_half(float(i)));
	}
	ASSERT_EQ(save_exr(path("rgh.exr"), make_image(4, 4, Image::FORMAT_RGH, halves, true), false), OK);
	ASSERT_EQ(load_with(loader, "rgh.exr", img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGH);
	EXPECT_FALSE(img->has_mipmaps());
	EXPECT_EQ(bytes_of(img), Bytes(halves.begin(), halves.begin() + 4 * 4 * 2 * 2));

	// Through Image's slot, as the registered module sets it.
	Image::save_exr_func = save_exr;
	EXPECT_EQ(rgba8->save_exr(path("slot.exr"), false), OK);
	Image::save_exr_func = nullptr;
	EXPECT_EQ(read("slot.exr"), read("a.exr"));
}

TEST_F(ImageLoaderTinyEXRTest, SaveRefusals) {
	const std::string unsupported = "Image format not supported for saving as EXR. Consider saving as PNG.";
	struct Case {
		const char *name;
		Ref<Image> image;
		bool grey;
		const char *path;
		Error error;
		std::string condition;
		std::string message;
	} cases[] = {
		{ "L8", make_image(1, 1, Image::FORMAT_L8, { 1 }), false, "x.exr", ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", unsupported },
		{ "RGBE9995", make_image(1, 1, Image::FORMAT_RGBE9995, { 1, 2, 3, 4 }), false, "x.exr", ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", unsupported },
		{ "DXT1", make_image(4, 4, Image::FORMAT_DXT1, Bytes(8, 0)), false, "x.exr", ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", unsupported },
		{ "grey RGB8", make_image(1, 1, Image::FORMAT_RGB8, { 1, 2, 3 }), true, "x.exr", ERR_INVALID_PARAMETER, "Condition \"p_grayscale && channel_count != 1\" is true. Returned: ERR_INVALID_PARAMETER", "" },
		{ "no such folder", make_image(1, 1, Image::FORMAT_R8, { 1 }), false, "missing/x.exr", ERR_FILE_CANT_WRITE, "Condition \"!ref\" is true. Returned: ERR_FILE_CANT_WRITE", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		EXPECT_EQ(save_exr(path(c.path), c.image, c.grey), c.error);
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().file, "modules/tinyexr/image_saver_tinyexr.cpp");
	}
}

} // namespace
