// Image: the format table and size rule, creation and its checks, the stored
// form, pixel codings through the lock, conversion, mipmaps, resizing,
// rectangle and channel tools, XPM and the script interface.

#include "core/image.h"

#include "core/class_db.h"
#include "core/image_internal.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ImageTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
	}
};

Ref<Image> make(int p_w, int p_h, Image::Format p_format, const std::vector<uint8_t> &p_bytes, bool p_mipmaps = false) {
	PoolVector<uint8_t> data;
	data.resize(int(p_bytes.size()));
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (size_t i = 0; i < p_bytes.size(); i++) {
			w[int(i)] = p_bytes[i];
		}
	}
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, p_mipmaps, p_format, data);
	return img;
}

std::vector<uint8_t> bytes(const Ref<Image> &p_img) {
	PoolVector<uint8_t> d = p_img->get_data();
	PoolVector<uint8_t>::Read r = d.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + d.size());
}

TEST_F(ImageTest, FormatTableNamesAndSizeRule) {
	EXPECT_EQ(Image::get_format_pixel_size(Image::FORMAT_RGBAF), 16);
	EXPECT_EQ(Image::get_format_pixel_rshift(Image::FORMAT_PVRTC2), 2);
	EXPECT_EQ(Image::get_format_block_size(Image::FORMAT_DXT5), 4);
	int w, h;
	Image::get_format_min_pixel_size(Image::FORMAT_PVRTC2A, w, h);
	EXPECT_EQ(w, 16);
	EXPECT_EQ(h, 8);
	EXPECT_EQ(Image::get_format_pixel_size(Image::Format(37)), 0);
	EXPECT_EQ(Image::get_format_block_size(Image::Format(-1)), 1);
	EXPECT_EQ(u8(Image::get_format_name(Image::FORMAT_DXT1)), "DXT1 RGB8");
	EXPECT_EQ(u8(Image::get_format_name(Image::FORMAT_RG8)), "RedGreen");

	struct Case {
		int w, h;
		Image::Format f;
		bool mm;
		int64_t size;
	};
	const Case cases[] = {
		{ 4, 4, Image::FORMAT_RGBA8, true, 84 },
		{ 16, 16, Image::FORMAT_DXT1, true, 184 },
		{ 3, 5, Image::FORMAT_RGB8, true, 54 },
		{ 1, 1, Image::FORMAT_DXT1, false, 8 },
		{ 1, 1, Image::FORMAT_DXT5, false, 16 },
		{ 8, 8, Image::FORMAT_PVRTC2, false, 16 },
		// Needs more than 32 bits: must not wrap.
		{ 16384, 16384, Image::FORMAT_RGBAF, false, int64_t(16384) * 16384 * 16 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Image::get_image_data_size(c.w, c.h, c.f, c.mm), c.size) << c.w << "x" << c.h << " " << c.f;
	}
	EXPECT_EQ(Image::get_image_required_mipmaps(4, 4, Image::FORMAT_RGBA8), 2);
	EXPECT_EQ(Image::get_image_required_mipmaps(16, 16, Image::FORMAT_DXT1), 4);
	EXPECT_EQ(Image::get_image_mipmap_offset(4, 4, Image::FORMAT_RGBA8, 2), 80);
}

TEST_F(ImageTest, MipmapOffsetsSizesAndDimensions) {
	Ref<Image> img;
	img.instance();
	img->create(16, 16, true, Image::FORMAT_DXT1);
	ASSERT_EQ(img->get_data().size(), 184);
	const int expected_ofs[] = { 0, 128, 160, 168, 176 };
	const int expected_side[] = { 16, 8, 4, 4, 4 };
	for (int i = 0; i <= 4; i++) {
		int ofs, size, w, h;
		img->get_mipmap_offset_size_and_dimensions(i, ofs, size, w, h);
		EXPECT_EQ(ofs, expected_ofs[i]);
		EXPECT_EQ(size, i == 0 ? 128 : (i == 1 ? 32 : 8));
		EXPECT_EQ(w, expected_side[i]);
		EXPECT_EQ(h, expected_side[i]);
	}
	ErrorCapture errors;
	EXPECT_EQ(img->get_mipmap_offset(5), -1);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().error.find("p_mipmap"), std::string::npos);

	// PVRTC: every level lies inside the buffer, sized as stored.
	Ref<Image> pvr;
	pvr.instance();
	pvr->create(16, 16, true, Image::FORMAT_PVRTC4);
	const int total = pvr->get_data().size();
	int sum = 0;
	for (int i = 0; i <= pvr->get_mipmap_count(); i++) {
		int ofs, size;
		pvr->get_mipmap_offset_and_size(i, ofs, size);
		EXPECT_EQ(ofs, sum);
		sum += size;
		EXPECT_LE(ofs + size, total);
	}
	EXPECT_EQ(sum, total);
}

TEST_F(ImageTest, CreateChecksWithTheirTexts) {
	struct Case {
		int w, h;
		int f;
		const char *message;
	};
	const Case cases[] = {
		{ 0, 4, 5, "The Image width specified (0 pixels) must be greater than 0 pixels." },
		{ 4, -2, 5, "The Image height specified (-2 pixels) must be greater than 0 pixels." },
		{ 16385, 1, 0, "The Image width specified (16385 pixels) cannot be greater than 16384pixels." },
		{ 4, 4, 37, "The Image format specified (37) is out of range. See Image's Format enum." },
		{ 4, 4, -1, "The Image format specified (-1) is out of range. See Image's Format enum." },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		img.instance();
		ErrorCapture errors;
		img->create(c.w, c.h, false, Image::Format(c.f));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_TRUE(img->empty());
	}

	// Wide formats at the size limit are refused, not sized with a wrapped
	// count.
	{
		Ref<Image> img;
		img.instance();
		ErrorCapture errors;
		img->create(16384, 16384, false, Image::FORMAT_RGBAF);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_TRUE(img->empty());
	}

	// The data form: size mismatch message.
	Ref<Image> img;
	img.instance();
	PoolVector<uint8_t> data;
	data.resize(16);
	ErrorCapture errors;
	img->create(2, 2, true, Image::FORMAT_RGBA8, data);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Expected Image data size of 2x2x4 (with 1 mipmap) = 20 bytes, got 16 bytes instead.");
	EXPECT_TRUE(img->empty());
}

TEST_F(ImageTest, StoredFormRoundTripsAndChecksNames) {
	Ref<Image> a = make(2, 1, Image::FORMAT_RG8, { 1, 2, 3, 4 });
	Dictionary d = a->_get_data();
	EXPECT_EQ(u8(String(d["format"])), "RedGreen");
	Ref<Image> b;
	b.instance();
	b->_set_data(d);
	EXPECT_EQ(b->get_width(), 2);
	EXPECT_EQ(b->get_format(), Image::FORMAT_RG8);
	EXPECT_EQ(bytes(b), bytes(a));

	ErrorCapture errors;
	d["format"] = "rgba8";
	b->_set_data(d);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"ddformat == FORMAT_MAX\" is true.");
	Dictionary missing;
	missing["width"] = 1;
	b->_set_data(missing);
	EXPECT_EQ(errors.last().error, "Condition \"!p_data.has(\"height\")\" is true.");
}

TEST_F(ImageTest, PixelCodings) {
	struct Case {
		Image::Format f;
		Color in;
		std::vector<uint8_t> stored;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, Color(0.5, 0.5, 0.5, 1), { 127, 127, 127, 255 } },
		{ Image::FORMAT_L8, Color(0.2, 0.8, 0.4), { 204 } },
		{ Image::FORMAT_RGB8, Color(2, -1, 0.5, 1), { 255, 0, 127 } },
		{ Image::FORMAT_RGBA5551, Color(1, 0, 0, 0.5), { 0x00, 0xF8 } },
		{ Image::FORMAT_RGBA5551, Color(1, 0, 0, 0.51), { 0x01, 0xF8 } },
		// Packing clamps: an HDR channel does not spill into its neighbour.
		{ Image::FORMAT_RGBA4444, Color(3, 0, 0, -2), { 0x00, 0xF0 } },
		{ Image::FORMAT_RH, Color(1e-5, 0, 0), { 0, 0 } },
		{ Image::FORMAT_RH, Color(-1.0, 0, 0), { 0x00, 0xbc } },
		{ Image::FORMAT_RH, Color(70000.0, 0, 0), { 0x00, 0x7c } },
		{ Image::FORMAT_RGBE9995, Color(1, 1, 1), { 0x00, 0x01, 0x02, 0x84 } },
		{ Image::FORMAT_RGBE9995, Color(0, 0, 0), { 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		img.instance();
		img->create(1, 1, false, c.f);
		img->lock();
		img->set_pixel(0, 0, c.in);
		img->unlock();
		EXPECT_EQ(bytes(img), c.stored) << "format " << c.f;
	}

	Ref<Image> half = make(1, 1, Image::FORMAT_RH, { 0, 0 });
	half->lock();
	half->set_pixel(0, 0, Color(2051.0, 0, 0));
	EXPECT_EQ(half->get_pixel(0, 0).r, 2050.0f);
	half->unlock();

	Ref<Image> rgbe = make(1, 1, Image::FORMAT_RGBE9995, { 0, 0, 0, 0 });
	rgbe->lock();
	rgbe->set_pixel(0, 0, Color(1, 1, 1));
	EXPECT_EQ(rgbe->get_pixel(0, 0), Color(1, 1, 1, 1));
	rgbe->unlock();
}

TEST_F(ImageTest, LockRulesAndErrors) {
	Ref<Image> img = make(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16, 0));
	ErrorCapture errors;
	EXPECT_EQ(img->get_pixel(0, 0), Color());
	EXPECT_EQ(errors.last().message, "Image must be locked with 'lock()' before using get_pixel().");
	EXPECT_EQ(errors.last().error, "Condition \"!ptr\" is true. Returned: Color()");

	img->lock();
	EXPECT_EQ(img->get_pixel(2, 0), Color());
	EXPECT_NE(errors.last().error.find("p_x"), std::string::npos);
	img->set_pixelv(Vector2(1.9, 1.7), Color(1, 0, 0, 1));
	EXPECT_EQ(img->get_pixel(1, 1), Color(1, 0, 0, 1));

	// Script coordinates beyond the int range are out of the image, not
	// undefined conversions.
	const real_t far[] = { 3.4e38f, -3.4e38f, 2147483648.0f, -1e10f };
	for (real_t v : far) {
		errors.clear();
		EXPECT_EQ(img->get_pixelv(Vector2(v, 0)), Color()) << v;
		EXPECT_NE(errors.last().error.find("p_x"), std::string::npos) << v;
		img->set_pixelv(Vector2(1, v), Color(0, 0, 1, 1));
		EXPECT_NE(errors.last().error.find("p_y"), std::string::npos) << v;
	}
	EXPECT_EQ(img->get_pixel(1, 1), Color(1, 0, 0, 1));

	// A copy taken before the lock keeps its pixels.
	Ref<Image> before;
	before.instance();
	img->unlock();
	before->copy_internals_from(img);
	img->lock();
	img->set_pixel(0, 0, Color(0, 1, 0, 1));
	img->unlock();
	before->lock();
	EXPECT_EQ(before->get_pixel(0, 0), Color(0, 0, 0, 0));
	before->unlock();

	// Replacing the buffer of a locked image releases the lock first, so the
	// lock never outlives its buffer.
	img->lock();
	Ref<Image> other = make(1, 1, Image::FORMAT_L8, { 9 });
	img->copy_internals_from(other);
	EXPECT_EQ(img->write_lock.ptr(), nullptr);
	other.unref();
	errors.clear();
	img->set_pixel(0, 0, Color());
	EXPECT_EQ(errors.last().message, "Image must be locked with 'lock()' before using set_pixel().");

	// The empty create refuses a locked image.
	img->lock();
	img->create(2, 2, false, Image::FORMAT_L8);
	EXPECT_EQ(errors.last().message, "Cannot create image when it is locked.");
	img->unlock();
}

TEST_F(ImageTest, ByteConversionKernelsAllPairs) {
	// One pixel through the reference model: expand to R, G, B, A, then
	// store in the target.
	const uint8_t src_pixel[4] = { 10, 20, 31, 77 };
	for (int from = 0; from <= 5; from++) {
		for (int to = 0; to <= 5; to++) {
			if (from == to) {
				continue;
			}
			const int sizes[6] = { 1, 2, 1, 2, 3, 4 };
			std::vector<uint8_t> in(src_pixel, src_pixel + sizes[from]);
			int r, g, b, a = 255;
			if (from <= 1) {
				r = g = b = in[0];
				if (from == 1) {
					a = in[1];
				}
			} else {
				r = in[0];
				g = from >= 3 ? in[1] : 0;
				b = from >= 4 ? in[2] : 0;
				if (from == 5) {
					a = in[3];
				}
			}
			std::vector<uint8_t> expected;
			const int gray = (r + g + b) / 3;
			switch (to) {
				case 0:
					expected = { uint8_t(gray) };
					break;
				case 1:
					expected = { uint8_t(gray), uint8_t(a) };
					break;
				case 2:
					expected = { uint8_t(r) };
					break;
				case 3:
					expected = { uint8_t(r), uint8_t(g) };
					break;
				case 4:
					expected = { uint8_t(r), uint8_t(g), uint8_t(b) };
					break;
				case 5:
					expected = { uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a) };
					break;
			}
			Ref<Image> img = make(1, 1, Image::Format(from), in);
			img->convert(Image::Format(to));
			EXPECT_EQ(img->get_format(), to);
			EXPECT_EQ(bytes(img), expected) << from << " -> " << to;
		}
	}
	Ref<Image> la = make(1, 1, Image::FORMAT_RGBA8, { 10, 20, 31, 77 });
	la->convert(Image::FORMAT_LA8);
	EXPECT_EQ(bytes(la), std::vector<uint8_t>({ 20, 77 }));
}

TEST_F(ImageTest, ColourPathConversionsAndRefusals) {
	// Every uncompressed pair: the target holds what set_pixel makes of the
	// source's get_pixel.
	for (int from = 0; from <= 16; from++) {
		for (int to = 0; to <= 16; to++) {
			if (from == to || (from <= 5 && to <= 5)) {
				continue;
			}
			Ref<Image> img;
			img.instance();
			img->create(2, 1, false, Image::Format(from));
			img->lock();
			img->set_pixel(0, 0, Color(0.25, 0.5, 1.0, 0.75));
			img->set_pixel(1, 0, Color(1.0, 0.0, 0.5, 1.0));
			const Color c0 = img->get_pixel(0, 0);
			const Color c1 = img->get_pixel(1, 0);
			img->unlock();
			Ref<Image> ref;
			ref.instance();
			ref->create(2, 1, false, Image::Format(to));
			ref->lock();
			ref->set_pixel(0, 0, c0);
			ref->set_pixel(1, 0, c1);
			ref->unlock();
			img->convert(Image::Format(to));
			EXPECT_EQ(bytes(img), bytes(ref)) << from << " -> " << to;
		}
	}

	Ref<Image> f = make(1, 1, Image::FORMAT_RGBAF, std::vector<uint8_t>(16, 0));
	f->lock();
	f->set_pixel(0, 0, Color(0.5, 0.2, 0.1, 1.0));
	f->unlock();
	f->convert(Image::FORMAT_L8);
	EXPECT_EQ(bytes(f), std::vector<uint8_t>({ 127 }));

	ErrorCapture errors;
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT1);
	dxt->convert(Image::FORMAT_RGBA8);
	EXPECT_EQ(errors.last().message, "Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);

	// Mipmaps are rebuilt from the converted level 0.
	Ref<Image> mm = make(2, 2, Image::FORMAT_RGBA8, { 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0 }, true);
	mm->convert(Image::FORMAT_RGB8);
	EXPECT_TRUE(mm->has_mipmaps());
	EXPECT_EQ(bytes(mm), std::vector<uint8_t>({ 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128 }));
}

TEST_F(ImageTest, MipmapsHalvingAndRenormalise) {
	Ref<Image> l8 = make(2, 2, Image::FORMAT_L8, { 10, 11, 12, 13 });
	EXPECT_EQ(l8->generate_mipmaps(), OK);
	EXPECT_EQ(bytes(l8)[4], 12);

	Ref<Image> rgb = make(2, 1, Image::FORMAT_RGB8, { 128, 128, 128, 128, 128, 128 });
	rgb->generate_mipmaps(true);
	EXPECT_EQ(bytes(rgb), std::vector<uint8_t>({ 128, 128, 128, 128, 128, 128, 201, 201, 201 }));

	uint8_t v[3] = { 127, 127, 255 };
	Image::renormalize_uint8(v);
	EXPECT_EQ(std::vector<uint8_t>(v, v + 3), std::vector<uint8_t>({ 127, 127, 254 }));

	ErrorCapture errors;
	Ref<Image> packed = make(1, 1, Image::FORMAT_RGBA4444, { 0, 0 });
	EXPECT_EQ(packed->generate_mipmaps(), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last().message, "Cannot generate mipmaps in custom image formats.");
	Ref<Image> empty;
	empty.instance();
	EXPECT_EQ(empty->generate_mipmaps(), ERR_UNCONFIGURED);

	// shrink_x2 of the 16-bit packed formats writes every byte.
	Ref<Image> p4 = make(2, 2, Image::FORMAT_RGBA4444, { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff });
	p4->shrink_x2();
	EXPECT_EQ(p4->get_width(), 1);
	EXPECT_EQ(bytes(p4), std::vector<uint8_t>({ 0xff, 0xff }));

	Ref<Image> narrow = make(1, 7, Image::FORMAT_L8, std::vector<uint8_t>(7, 1));
	errors.clear();
	narrow->shrink_x2();
	EXPECT_EQ(errors.last().error, "Condition \"new_img.size() == 0\" is true.");

	Ref<Image> n = make(1, 1, Image::FORMAT_RGBA8, { 255, 128, 128, 40 });
	n->normalize();
	EXPECT_EQ(bytes(n), std::vector<uint8_t>({ 254, 127, 127, 40 }));

	Ref<Image> dxt;
	dxt.instance();
	dxt->create(8, 8, true, Image::FORMAT_DXT1);
	dxt->clear_mipmaps();
	EXPECT_EQ(dxt->get_data().size(), 32);
}

TEST_F(ImageTest, ResizeKernels) {
	// Nearest picks columns by floor(j * sw / dw).
	Ref<Image> near = make(4, 1, Image::FORMAT_L8, { 1, 2, 3, 4 });
	near->resize(2, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(bytes(near), std::vector<uint8_t>({ 1, 3 }));

	// Bilinear along an unchanged axis copies exactly; the other axis blends
	// in 8-bit fixed point.
	Ref<Image> bil = make(2, 1, Image::FORMAT_L8, { 0, 255 });
	bil->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes(bil), std::vector<uint8_t>({ 0, 63, 191, 255 }));

	// Cubic on a uniform image overshoots on row 0 and column 0.
	Ref<Image> cubic = make(4, 4, Image::FORMAT_L8, std::vector<uint8_t>(16, 200));
	cubic->resize(4, 8, Image::INTERPOLATE_CUBIC);
	std::vector<uint8_t> c = bytes(cubic);
	EXPECT_EQ(c[0], 226);
	EXPECT_EQ(c[1], 212);
	EXPECT_EQ(c[4], 212);
	EXPECT_EQ(c[5], 200);

	// Lanczos of a one-pixel-wide column repeats it.
	Ref<Image> lz = make(1, 3, Image::FORMAT_L8, { 10, 20, 30 });
	lz->resize(4, 3, Image::INTERPOLATE_LANCZOS);
	EXPECT_EQ(bytes(lz), std::vector<uint8_t>({ 10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30 }));

	// Trilinear without mipmaps is bilinear.
	Ref<Image> a = make(4, 4, Image::FORMAT_L8, { 0, 50, 100, 150, 10, 60, 110, 160, 20, 70, 120, 170, 30, 80, 130, 180 });
	Ref<Image> b = make(4, 4, Image::FORMAT_L8, bytes(a));
	a->resize(3, 2, Image::INTERPOLATE_TRILINEAR);
	b->resize(3, 2, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes(a), bytes(b));

	// Packed formats are resampled, not zeroed.
	Ref<Image> p = make(1, 1, Image::FORMAT_RGBA5551, { 0x3f, 0x7c });
	p->resize(2, 2, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes(p), std::vector<uint8_t>({ 0x3f, 0x7c, 0x3f, 0x7c, 0x3f, 0x7c, 0x3f, 0x7c }));
	Ref<Image> e = make(1, 1, Image::FORMAT_RGBE9995, { 0x00, 0x01, 0x02, 0x84 });
	e->resize(2, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes(e), std::vector<uint8_t>({ 0x00, 0x01, 0x02, 0x84, 0x00, 0x01, 0x02, 0x84 }));

	ErrorCapture errors;
	Ref<Image> bad = make(1, 1, Image::FORMAT_L8, { 7 });
	bad->resize(2, 2, Image::Interpolation(9));
	EXPECT_EQ(errors.last().message, "Invalid interpolation.");
	EXPECT_EQ(bad->get_width(), 1);
	bad->resize(0, 2);
	EXPECT_EQ(errors.last().message, "Image width must be greater than 0.");

	Ref<Image> po2 = make(100, 60, Image::FORMAT_L8, std::vector<uint8_t>(6000, 3));
	po2->resize_to_po2();
	EXPECT_EQ(po2->get_width(), 128);
	EXPECT_EQ(po2->get_height(), 64);
}

TEST_F(ImageTest, CropFlipAndHq2x) {
	Ref<Image> img = make(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 });
	img->crop_from_point(1, 1, 2, 2);
	EXPECT_EQ(bytes(img), std::vector<uint8_t>({ 4, 0, 0, 0 }));

	Ref<Image> f = make(3, 1, Image::FORMAT_L8, { 1, 2, 3 });
	f->flip_x();
	EXPECT_EQ(bytes(f), std::vector<uint8_t>({ 3, 2, 1 }));

	ErrorCapture errors;
	f->crop_from_point(10000, 0, 6385, 1);
	EXPECT_EQ(errors.last().message, "End x position cannot be greater than 16384.");

	Ref<Image> one = make(1, 1, Image::FORMAT_L8, { 90 });
	one->expand_x2_hq2x();
	EXPECT_EQ(one->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(bytes(one), std::vector<uint8_t>({ 90, 90, 90, 90 }));

	Ref<Image> big;
	big.instance();
	big->create(8193, 1, false, Image::FORMAT_L8);
	errors.clear();
	big->expand_x2_hq2x();
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(big->get_width(), 8193);
}

TEST_F(ImageTest, RectangleOperations) {
	Ref<Image> dst = make(4, 1, Image::FORMAT_L8, { 0, 0, 0, 0 });
	Ref<Image> src = make(4, 1, Image::FORMAT_L8, { 1, 2, 3, 4 });
	dst->blit_rect(src, Rect2(-2, 0, 10, 1), Vector2(1, 0));
	EXPECT_EQ(bytes(dst), std::vector<uint8_t>({ 0, 0, 0, 1 }));

	Ref<Image> fill = make(3, 1, Image::FORMAT_RGB8, std::vector<uint8_t>(9, 0));
	fill->fill(Color(1, 0.5, 0));
	EXPECT_EQ(bytes(fill), std::vector<uint8_t>({ 255, 127, 0, 255, 127, 0, 255, 127, 0 }));

	Ref<Image> fr = make(8, 8, Image::FORMAT_L8, std::vector<uint8_t>(64, 0));
	fr->fill_rect(Rect2(8, 8, -4, -4), Color(1, 1, 1));
	std::vector<uint8_t> frb = bytes(fr);
	EXPECT_EQ(frb[3 * 8 + 3], 0);
	EXPECT_EQ(frb[4 * 8 + 4], 255);
	EXPECT_EQ(frb[7 * 8 + 7], 255);

	Ref<Image> blend_dst = make(1, 1, Image::FORMAT_RGBAF, std::vector<uint8_t>(16, 0));
	blend_dst->lock();
	blend_dst->set_pixel(0, 0, Color(0, 0, 1, 1));
	blend_dst->unlock();
	Ref<Image> blend_src = make(1, 1, Image::FORMAT_RGBAF, std::vector<uint8_t>(16, 0));
	blend_src->lock();
	blend_src->set_pixel(0, 0, Color(1, 0, 0, 0.5));
	blend_src->unlock();
	blend_dst->blend_rect(blend_src, Rect2(0, 0, 1, 1), Vector2());
	blend_dst->lock();
	EXPECT_EQ(blend_dst->get_pixel(0, 0), Color(0.5, 0, 0.5, 1));
	blend_dst->unlock();

	Ref<Image> used = make(4, 6, Image::FORMAT_RGBA8, std::vector<uint8_t>(96, 0));
	used->lock();
	used->set_pixel(3, 5, Color(1, 1, 1, 1));
	used->unlock();
	EXPECT_EQ(used->get_used_rect(), Rect2(3, 5, 1, 1));

	// The copy of a mipmapped image gets levels built from its pixels.
	Ref<Image> mm = make(2, 2, Image::FORMAT_L8, { 100, 100, 100, 100, 100 }, true);
	Ref<Image> part = mm->get_rect(Rect2(0, 0, 2, 2));
	EXPECT_EQ(bytes(part), std::vector<uint8_t>({ 100, 100, 100, 100, 100 }));

	// Block formats are refused by the masked blit instead of overrun.
	Ref<Image> pv;
	pv.instance();
	pv->create(16, 8, false, Image::FORMAT_PVRTC2);
	Ref<Image> pvs;
	pvs.instance();
	pvs->create(16, 8, false, Image::FORMAT_PVRTC2);
	Ref<Image> mask = make(16, 8, Image::FORMAT_L8, std::vector<uint8_t>(128, 255));
	ErrorCapture errors;
	pv->blit_rect_mask(pvs, mask, Rect2(0, 0, 16, 8), Vector2());
	EXPECT_EQ(errors.last().message, "Cannot blit_rect_mask in compressed or custom image formats.");
}

TEST_F(ImageTest, AlphaAndChannelTools) {
	Ref<Image> a = make(2, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 0, 0, 0, 0, 1 });
	EXPECT_FALSE(a->is_invisible());
	EXPECT_EQ(a->detect_alpha(), Image::ALPHA_BIT);
	Ref<Image> blend = make(1, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 128 });
	EXPECT_EQ(blend->detect_alpha(), Image::ALPHA_BLEND);

	Ref<Image> pm = make(1, 1, Image::FORMAT_RGBA8, { 255, 128, 0, 255 });
	pm->premultiply_alpha();
	EXPECT_EQ(bytes(pm), std::vector<uint8_t>({ 254, 127, 0, 255 }));

	Ref<Image> srgb = make(1, 1, Image::FORMAT_RGBA8, { 128, 128, 128, 128 });
	srgb->srgb_to_linear();
	EXPECT_EQ(bytes(srgb), std::vector<uint8_t>({ 55, 55, 55, 128 }));

	Ref<Image> nm = make(1, 1, Image::FORMAT_RGBA8, { 200, 100, 50, 255 });
	nm->normalmap_to_xy();
	EXPECT_EQ(nm->get_format(), Image::FORMAT_LA8);
	EXPECT_EQ(bytes(nm), std::vector<uint8_t>({ 100, 200 }));

	Ref<Image> bump = make(2, 1, Image::FORMAT_L8, { 0, 255 });
	bump->bumpmap_to_normalmap(1.0);
	EXPECT_EQ(bytes(bump)[0], 37);
	EXPECT_EQ(bytes(bump)[1], 127);
	EXPECT_EQ(bytes(bump)[2], 217);

	struct Case {
		Color c;
		Image::DetectedChannels expected;
	};
	const Case cases[] = {
		{ Color(0, 0, 0, 1), Image::DETECTED_L },
		{ Color(0.5, 0.5, 0.5, 0.5), Image::DETECTED_LA },
		{ Color(0.7, 0, 0, 1), Image::DETECTED_R },
		{ Color(0.7, 0.3, 0, 1), Image::DETECTED_RG },
		{ Color(0, 0.3, 0, 1), Image::DETECTED_RGBA },
	};
	for (const Case &c : cases) {
		Ref<Image> img;
		img.instance();
		img->create(2, 2, false, Image::FORMAT_RGBAF);
		img->fill(c.c);
		EXPECT_EQ(img->get_detected_channels(), c.expected);
	}

	Ref<Image> edges = make(3, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 255, 0, 0, 0, 0, 40, 50, 60, 255 });
	edges->fix_alpha_edges();
	EXPECT_EQ(bytes(edges), std::vector<uint8_t>({ 10, 20, 30, 255, 10, 20, 30, 0, 40, 50, 60, 255 }));
}

TEST_F(ImageTest, XpmReaderAndItsChecks) {
	const char *rgb[] = { "2 1 2 1", "a c #FF0000", "b c #00ff00", "ab" };
	Ref<Image> img = memnew(Image(rgb));
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes(img), std::vector<uint8_t>({ 255, 0, 0, 0, 255, 0 }));

	const char *alpha[] = { "2 1 2 1", "a c #FF0000", "b c #FF00FF", "ab" };
	Ref<Image> ai = memnew(Image(alpha));
	EXPECT_EQ(bytes(ai), std::vector<uint8_t>({ 255, 0, 0, 255, 0, 0, 0, 0 }));

	const char *short_digits[] = { "1 1 1 1", "a\tc\t#12", "a" };
	Ref<Image> sd = memnew(Image(short_digits));
	EXPECT_EQ(bytes(sd), std::vector<uint8_t>({ 18, 0, 0 }));

	ErrorCapture errors;
	// A row shorter than the width and a missing line stop the reader.
	const char *short_row[] = { "3 1 1 1", "a c #FFFFFF", "a" };
	Ref<Image> sr = memnew(Image(short_row));
	EXPECT_EQ(errors.last().message, "Pixel row 0 is shorter than the picture is wide.");
	const char *missing[] = { "1 2 1 1", "a c #FFFFFF", "a", nullptr };
	Ref<Image> mi = memnew(Image(missing));
	EXPECT_EQ(errors.last().message, "The picture has fewer lines than its header says.");
	const char *none[] = { "1 1 1 1", "a c None", "a" };
	Ref<Image> nn = memnew(Image(none));
	EXPECT_EQ(errors.last().error, "Condition \"!colorptr\" is true.");
	const char *too_many[] = { "1 1 32767 1" };
	Ref<Image> tm = memnew(Image(too_many));
	EXPECT_EQ(errors.last().error, "Condition \"colormap_size > 32766\" is true.");
}

TEST_F(ImageTest, CompressionHooks) {
	Ref<Image> img = make(4, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(64, 0));
	ErrorCapture errors;
	EXPECT_EQ(img->compress(Image::COMPRESS_S3TC), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last().error, "Condition \"!_image_compress_bc_func\" is true. Returned: ERR_UNAVAILABLE");
	EXPECT_EQ(img->compress(Image::CompressMode(6)), ERR_INVALID_PARAMETER);
	EXPECT_EQ(img->decompress(), ERR_UNAVAILABLE);

	// A codec that declines leaves the image uncompressed: not OK.
	struct Declining {
		static void compress(Image *, float, Image::CompressSource) {}
	};
	Image::set_compress_bc_func(Declining::compress);
	EXPECT_EQ(img->compress(Image::COMPRESS_S3TC), ERR_UNAVAILABLE);
	EXPECT_EQ(errors.last().message, "The compressor declined the image; it stays uncompressed.");
	Image::set_compress_bc_func(nullptr);
}

TEST_F(ImageTest, ScriptInterfaceTable) {
	// The 57 bindings in registration order: argument names, the defaults
	// with their types (the interpolation default is an int, the bump scale
	// a float) and whether each binds a const operation.
	const BoundMethod::Constness c = BoundMethod::CONST;
	const BoundMethod::Constness nc = BoundMethod::NOT_CONST;
	const std::vector<BoundMethod> methods = {
		{ "get_width", {}, {}, c },
		{ "get_height", {}, {}, c },
		{ "get_size", {}, {}, c },
		{ "has_mipmaps", {}, {}, c },
		{ "get_format", {}, {}, c },
		{ "get_data", {}, {}, c },
		{ "convert", { "format" }, {}, nc },
		{ "get_mipmap_offset", { "mipmap" }, {}, c },
		{ "resize_to_po2", { "square", "interpolation" }, { false, 1 }, nc },
		{ "resize", { "width", "height", "interpolation" }, { 1 }, nc },
		{ "shrink_x2", {}, {}, nc },
		{ "expand_x2_hq2x", {}, {}, nc },
		{ "crop", { "width", "height" }, {}, nc },
		{ "flip_x", {}, {}, nc },
		{ "flip_y", {}, {}, nc },
		{ "generate_mipmaps", { "renormalize" }, { false }, nc },
		{ "clear_mipmaps", {}, {}, nc },
		{ "create", { "width", "height", "use_mipmaps", "format" }, {}, nc },
		{ "create_from_data", { "width", "height", "use_mipmaps", "format", "data" }, {}, nc },
		{ "is_empty", {}, {}, c },
		{ "load", { "path" }, {}, nc },
		{ "save_png", { "path" }, {}, c },
		{ "save_png_to_buffer", {}, {}, c },
		{ "save_exr", { "path", "grayscale" }, { false }, c },
		{ "detect_alpha", {}, {}, c },
		{ "is_invisible", {}, {}, c },
		{ "compress", { "mode", "source", "lossy_quality" }, {}, nc },
		{ "decompress", {}, {}, nc },
		{ "is_compressed", {}, {}, c },
		{ "fix_alpha_edges", {}, {}, nc },
		{ "premultiply_alpha", {}, {}, nc },
		{ "srgb_to_linear", {}, {}, nc },
		{ "normalmap_to_xy", {}, {}, nc },
		{ "rgbe_to_srgb", {}, {}, nc },
		{ "bumpmap_to_normalmap", { "bump_scale" }, { 1.0 }, nc },
		{ "blit_rect", { "src", "src_rect", "dst" }, {}, nc },
		{ "blit_rect_mask", { "src", "mask", "src_rect", "dst" }, {}, nc },
		{ "blend_rect", { "src", "src_rect", "dst" }, {}, nc },
		{ "blend_rect_mask", { "src", "mask", "src_rect", "dst" }, {}, nc },
		{ "fill", { "color" }, {}, nc },
		{ "fill_rect", { "rect", "color" }, {}, nc },
		{ "get_used_rect", {}, {}, c },
		{ "get_rect", { "rect" }, {}, c },
		{ "copy_from", { "src" }, {}, nc },
		{ "_set_data", { "data" }, {}, nc },
		{ "_get_data", {}, {}, c },
		{ "lock", {}, {}, nc },
		{ "unlock", {}, {}, nc },
		{ "get_pixelv", { "src" }, {}, c },
		{ "get_pixel", { "x", "y" }, {}, c },
		{ "set_pixelv", { "dst", "color" }, {}, nc },
		{ "set_pixel", { "x", "y", "color" }, {}, nc },
		{ "load_png_from_buffer", { "buffer" }, {}, nc },
		{ "load_jpg_from_buffer", { "buffer" }, {}, nc },
		{ "load_webp_from_buffer", { "buffer" }, {}, nc },
		{ "load_tga_from_buffer", { "buffer" }, {}, nc },
		{ "load_bmp_from_buffer", { "buffer" }, {}, nc },
	};
	ASSERT_EQ(methods.size(), 57u);
	expect_bound_methods("Image", methods);

	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_MAX"), 37);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "MAX_WIDTH"), 16384);
	bool valid = false;
	ClassDB::get_integer_constant("Image", "COMPRESS_BPTC", &valid);
	EXPECT_FALSE(valid);
}

} // namespace
