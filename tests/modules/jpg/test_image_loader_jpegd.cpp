// The JPEG loader: grey and colour pictures written by cjpeg (baseline and
// progressive) compared with their sources within a tolerance, four-
// component pictures, broken files and their results, the memory loader
// and JPEGs inside ".image" files.

#include "modules/jpg/image_loader_jpegd.h"

#include "tests/modules/image_file_test.h"

#include <cstdio>

#include <jpeglib.h>

namespace {

// Smooth ramps: what a JPEG keeps well, so the tolerance can be tight.
uint8_t ramp(int p_x, int p_y, int p_c) {
	return uint8_t(p_c == 0 ? p_x * 4 : p_c == 1 ? p_y * 4
	                                             : 128 + (p_x - p_y));
}

class ImageLoaderJPGTest : public ImageFileTest {
protected:
	ImageLoaderJPG loader;

	// A PPM (3 channels) or PGM (1 channel) of the ramp, turned into a JPEG
	// by cjpeg with the given options.
	Bytes cjpeg(int p_w, int p_h, int p_channels, const std::string &p_options) {
		Bytes src;
		append(src, (std::string(p_channels == 3 ? "P6\n" : "P5\n") + std::to_string(p_w) + " " + std::to_string(p_h) + "\n255\n").c_str());
		for (int y = 0; y < p_h; y++) {
			for (int x = 0; x < p_w; x++) {
				for (int c = 0; c < p_channels; c++) {
					src.push_back(ramp(x, y, c));
				}
			}
		}
		write("src.pnm", src);
		const std::string cmd = "cjpeg -quality 98 " + p_options + " -outfile '" + host_path("out.jpg") + "' '" + host_path("src.pnm") + "'";
		EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
		return read("out.jpg");
	}

	static void expect_close(const Ref<Image> &p_image, int p_channels) {
		const Bytes data = bytes_of(p_image);
		const int w = p_image->get_width();
		ASSERT_EQ(data.size(), size_t(w * p_image->get_height() * p_channels));
		int worst = 0;
		for (size_t i = 0; i < data.size(); i++) {
			const int pixel = int(i) / p_channels;
			worst = std::max(worst, std::abs(int(data[i]) - ramp(pixel % w, pixel / w, int(i) % p_channels)));
		}
		EXPECT_LE(worst, 6);
	}
};

// A four-component (CMYK) picture, written through the library itself since
// cjpeg makes none.
Bytes cmyk_jpeg(int p_w, int p_h) {
	jpeg_compress_struct cinfo;
	jpeg_error_mgr jerr;
	cinfo.err = jpeg_std_error(&jerr);
	jpeg_create_compress(&cinfo);
	unsigned char *out = nullptr;
	unsigned long out_size = 0;
	jpeg_mem_dest(&cinfo, &out, &out_size);
	cinfo.image_width = p_w;
	cinfo.image_height = p_h;
	cinfo.input_components = 4;
	cinfo.in_color_space = JCS_CMYK;
	jpeg_set_defaults(&cinfo);
	jpeg_start_compress(&cinfo, TRUE);
	std::vector<uint8_t> row(size_t(p_w) * 4, 100);
	while (cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW r = row.data();
		jpeg_write_scanlines(&cinfo, &r, 1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	Bytes b(out, out + out_size);
	free(out);
	return b;
}

TEST_F(ImageLoaderJPGTest, ColourAndGrey) {
	struct Case {
		const char *name;
		int channels;
		std::string options;
		Image::Format format;
	} cases[] = {
		{ "colour", 3, "", Image::FORMAT_RGB8 },
		{ "colour 4:4:4 progressive", 3, "-sample 1x1 -progressive", Image::FORMAT_RGB8 },
		{ "grey", 1, "", Image::FORMAT_L8 },
		{ "grey progressive", 1, "-progressive", Image::FORMAT_L8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("a.jpg", cjpeg(37, 21, c.channels, c.options));
		Ref<Image> img;
		ErrorCapture errors;
		ASSERT_EQ(load_with(loader, "a.jpg", img), OK);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(img->get_width(), 37);
		EXPECT_EQ(img->get_height(), 21);
		EXPECT_FALSE(img->has_mipmaps());
		expect_close(img, c.channels);
	}

	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 2);
	EXPECT_EQ(u8(extensions.front()->get()), "jpg");
	EXPECT_EQ(u8(extensions.back()->get()), "jpeg");
}

TEST_F(ImageLoaderJPGTest, BrokenFiles) {
	const Bytes good = cjpeg(16, 16, 3, "");
	// The frame header's height and width (after SOF0's length and
	// precision) raised to 16000 x 16000: far more pixels than the few
	// hundred bytes of scan data can describe.
	Bytes huge = good;
	for (size_t i = 0; i + 8 < huge.size(); i++) {
		if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
			huge[i + 5] = 0x3e;
			huge[i + 6] = 0x80;
			huge[i + 7] = 0x3e;
			huge[i + 8] = 0x80;
			break;
		}
	}
	struct Case {
		const char *name;
		Bytes file;
		Error error;
	} cases[] = {
		{ "not a JPEG", Bytes({ 'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0 }), ERR_CANT_OPEN },
		{ "cut inside the headers", Bytes(good.begin(), good.begin() + 40), ERR_CANT_OPEN },
		{ "four components", cmyk_jpeg(8, 8), ERR_FILE_CORRUPT },
		{ "size beyond the data", huge, ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("a.jpg", c.file);
		ErrorCapture errors;
		Ref<Image> img;
		EXPECT_EQ(load_with(loader, "a.jpg", img), c.error);
		EXPECT_TRUE(img->empty());
		EXPECT_EQ(errors.count(), 0u);
	}

	write("empty.jpeg", {});
	ErrorCapture errors;
	Ref<Image> img;
	EXPECT_EQ(load_with(loader, "empty.jpeg", img), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(errors.last().file, "modules/jpg/image_loader_jpegd.cpp");
}

TEST_F(ImageLoaderJPGTest, MemoryLoaderAndContainer) {
	const Bytes file = cjpeg(20, 10, 3, "");
	Ref<Image> img;
	img.instance();
	ASSERT_EQ(img->load_jpg_from_buffer(pool(file)), OK);
	expect_close(img, 3);

	Error err;
	Ref<Image> contained = load_in_container(&loader, "jpg", file, err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(contained.is_valid());
	EXPECT_EQ(bytes_of(contained), bytes_of(img));

	ErrorCapture errors;
	const Bytes junk = { 1, 2, 3, 4 };
	EXPECT_TRUE(Image::_jpg_mem_loader_func(junk.data(), int(junk.size())).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err\" is true. Returned: Ref<Image>()");
	EXPECT_EQ(errors.last().message, "");
}

} // namespace
