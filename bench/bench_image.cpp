// Image work beside well-known libraries on the same 512 x 512 picture:
// format conversion beside libyuv (the kernels that are the same: dropping
// alpha, adding an opaque alpha, grey to colour), resizing and mipmaps
// beside stb_image_resize, fill / blit / blend beside pixman, BMP, TGA and
// Radiance HDR decoding beside stb_image, and JPEG and PNG decoding beside
// the bare libjpeg-turbo and libpng calls (what the adapters cost).
//
// The engine's conversion, resize and load calls make a new image (and so
// allocate and zero its buffer) on every call; the peers write into a
// buffer made once. That is part of what is measured.

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_memory.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "drivers/png/image_loader_png.h"
#include "modules/bmp/image_loader_bmp.h"
#include "modules/hdr/image_loader_hdr.h"
#include "modules/jpg/image_loader_jpegd.h"
#include "modules/tga/image_loader_tga.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <libyuv.h>
#include <pixman.h>
#include <png.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

namespace {

constexpr int SIDE = 512;

struct ImageBenchData {
	std::vector<uint8_t> rgba; // SIDE x SIDE x 4, smooth with detail.
	std::vector<uint8_t> rgb;
	std::vector<uint8_t> grey;
	std::vector<uint8_t> bmp, tga, hdr, jpg, png;
	ImageBenchData() {
		// The HDR writer's exposure line draws a warning on every load.
		_print_error_enabled = false;
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();

		for (int y = 0; y < SIDE; y++) {
			for (int x = 0; x < SIDE; x++) {
				const uint8_t r = uint8_t(x / 2);
				const uint8_t g = uint8_t(y / 2);
				const uint8_t b = uint8_t(128 + 100 * std::sin((x + y) * 0.05));
				const uint8_t a = uint8_t(255 - ((x ^ y) & 63));
				rgba.insert(rgba.end(), { r, g, b, a });
				rgb.insert(rgb.end(), { r, g, b });
				grey.push_back(uint8_t((r + g + b) / 3));
			}
		}
		auto sink = [](void *p_context, void *p_data, int p_size) {
			std::vector<uint8_t> *out = static_cast<std::vector<uint8_t> *>(p_context);
			out->insert(out->end(), (uint8_t *)p_data, (uint8_t *)p_data + p_size);
		};
		stbi_write_bmp_to_func(sink, &bmp, SIDE, SIDE, 3, rgb.data());
		stbi_write_tga_to_func(sink, &tga, SIDE, SIDE, 4, rgba.data());
		std::vector<float> hdr_pixels;
		for (uint8_t v : rgb) {
			hdr_pixels.push_back(v / 64.0f);
		}
		stbi_write_hdr_to_func(sink, &hdr, SIDE, SIDE, 3, hdr_pixels.data());
		stbi_write_png_to_func(sink, &png, SIDE, SIDE, 4, rgba.data(), SIDE * 4);

		jpeg_compress_struct cinfo;
		jpeg_error_mgr jerr;
		cinfo.err = jpeg_std_error(&jerr);
		jpeg_create_compress(&cinfo);
		unsigned char *mem = nullptr;
		unsigned long mem_size = 0;
		jpeg_mem_dest(&cinfo, &mem, &mem_size);
		cinfo.image_width = SIDE;
		cinfo.image_height = SIDE;
		cinfo.input_components = 3;
		cinfo.in_color_space = JCS_RGB;
		jpeg_set_defaults(&cinfo);
		jpeg_set_quality(&cinfo, 90, TRUE);
		jpeg_start_compress(&cinfo, TRUE);
		while (cinfo.next_scanline < cinfo.image_height) {
			JSAMPROW row = rgb.data() + size_t(cinfo.next_scanline) * SIDE * 3;
			jpeg_write_scanlines(&cinfo, &row, 1);
		}
		jpeg_finish_compress(&cinfo);
		jpeg_destroy_compress(&cinfo);
		jpg.assign(mem, mem + mem_size);
		free(mem);
	}
};

const ImageBenchData &data() {
	static ImageBenchData d;
	return d;
}

Ref<Image> engine_image(Image::Format p_format, const std::vector<uint8_t> &p_bytes, int p_side = SIDE) {
	PoolVector<uint8_t> pool;
	pool.resize(int(p_bytes.size()));
	memcpy(pool.write().ptr(), p_bytes.data(), p_bytes.size());
	Ref<Image> img;
	img.instance();
	img->create(p_side, p_side, false, p_format, pool);
	return img;
}

void set_pixels(benchmark::State &state) {
	state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

// --- Conversion -------------------------------------------------------------

void BM_ImageConvert_RGBA8_to_RGB8_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_RGBA8, data().rgba);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		img->convert(Image::FORMAT_RGB8);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_RGBA8_to_RGB8_Engine);

void BM_ImageConvert_RGBA8_to_RGB8_Libyuv(benchmark::State &state) {
	std::vector<uint8_t> out(SIDE * SIDE * 3);
	for (auto _ : state) {
		libyuv::ARGBToRGB24(data().rgba.data(), SIDE * 4, out.data(), SIDE * 3, SIDE, SIDE);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_RGBA8_to_RGB8_Libyuv);

void BM_ImageConvert_RGB8_to_RGBA8_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_RGB8, data().rgb);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		img->convert(Image::FORMAT_RGBA8);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_RGB8_to_RGBA8_Engine);

void BM_ImageConvert_RGB8_to_RGBA8_Libyuv(benchmark::State &state) {
	std::vector<uint8_t> out(SIDE * SIDE * 4);
	for (auto _ : state) {
		libyuv::RGB24ToARGB(data().rgb.data(), SIDE * 3, out.data(), SIDE * 4, SIDE, SIDE);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_RGB8_to_RGBA8_Libyuv);

void BM_ImageConvert_L8_to_RGBA8_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_L8, data().grey);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		img->convert(Image::FORMAT_RGBA8);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_L8_to_RGBA8_Engine);

void BM_ImageConvert_L8_to_RGBA8_Libyuv(benchmark::State &state) {
	std::vector<uint8_t> out(SIDE * SIDE * 4);
	for (auto _ : state) {
		libyuv::J400ToARGB(data().grey.data(), SIDE, out.data(), SIDE * 4, SIDE, SIDE);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageConvert_L8_to_RGBA8_Libyuv);

// --- Resize and mipmaps -------------------------------------------------------

void resize_engine(benchmark::State &state, Image::Interpolation p_interpolation) {
	Ref<Image> src = engine_image(Image::FORMAT_RGBA8, data().rgba);
	const int side = int(state.range(0));
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		img->resize(side, side, p_interpolation);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}

void resize_stb(benchmark::State &state, stbir_filter p_filter) {
	const int side = int(state.range(0));
	std::vector<uint8_t> out(size_t(side) * side * 4);
	for (auto _ : state) {
		stbir_resize_uint8_generic(data().rgba.data(), SIDE, SIDE, SIDE * 4, out.data(), side, side, side * 4, 4, 3, 0, STBIR_EDGE_CLAMP, p_filter, STBIR_COLORSPACE_LINEAR, nullptr);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}

void BM_ImageResizeBilinear_Engine(benchmark::State &state) {
	resize_engine(state, Image::INTERPOLATE_BILINEAR);
}
BENCHMARK(BM_ImageResizeBilinear_Engine)->Arg(256)->Arg(1024);

void BM_ImageResizeBilinear_StbTriangle(benchmark::State &state) {
	resize_stb(state, STBIR_FILTER_TRIANGLE);
}
BENCHMARK(BM_ImageResizeBilinear_StbTriangle)->Arg(256)->Arg(1024);

void BM_ImageResizeCubic_Engine(benchmark::State &state) {
	resize_engine(state, Image::INTERPOLATE_CUBIC);
}
BENCHMARK(BM_ImageResizeCubic_Engine)->Arg(256)->Arg(1024);

void BM_ImageResizeCubic_StbCatmullRom(benchmark::State &state) {
	resize_stb(state, STBIR_FILTER_CATMULLROM);
}
BENCHMARK(BM_ImageResizeCubic_StbCatmullRom)->Arg(256)->Arg(1024);

void BM_ImageMipmaps_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_RGBA8, data().rgba);
	for (auto _ : state) {
		Ref<Image> img = src->duplicate();
		img->generate_mipmaps();
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageMipmaps_Engine);

// The same chain, each level a box-filtered half of the one before.
void BM_ImageMipmaps_StbBox(benchmark::State &state) {
	std::vector<uint8_t> chain(size_t(SIDE) * SIDE * 4 * 2);
	for (auto _ : state) {
		const uint8_t *src = data().rgba.data();
		uint8_t *dst = chain.data();
		for (int side = SIDE; side > 1; side /= 2) {
			stbir_resize_uint8_generic(src, side, side, side * 4, dst, side / 2, side / 2, side * 2, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr);
			src = dst;
			dst += size_t(side / 2) * (side / 2) * 4;
		}
		benchmark::DoNotOptimize(chain.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageMipmaps_StbBox);

// --- Rectangles ---------------------------------------------------------------

void BM_ImageFill_Engine(benchmark::State &state) {
	Ref<Image> img = engine_image(Image::FORMAT_RGBA8, data().rgba);
	for (auto _ : state) {
		img->fill(Color(0.25, 0.5, 0.75, 1));
		benchmark::DoNotOptimize(img.ptr());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageFill_Engine);

void BM_ImageFill_Pixman(benchmark::State &state) {
	std::vector<uint32_t> buf(SIDE * SIDE);
	for (auto _ : state) {
		pixman_fill(buf.data(), SIDE, 32, 0, 0, SIDE, SIDE, 0xffbf8040);
		benchmark::DoNotOptimize(buf.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageFill_Pixman);

struct PixmanPair {
	std::vector<uint32_t> src, dst;
	pixman_image_t *src_image, *dst_image;
	PixmanPair()
	    : src(SIDE * SIDE), dst(SIDE * SIDE) {
		memcpy(src.data(), data().rgba.data(), src.size() * 4);
		memcpy(dst.data(), data().rgba.data(), dst.size() * 4);
		src_image = pixman_image_create_bits(PIXMAN_a8b8g8r8, SIDE, SIDE, src.data(), SIDE * 4);
		dst_image = pixman_image_create_bits(PIXMAN_a8b8g8r8, SIDE, SIDE, dst.data(), SIDE * 4);
	}
	~PixmanPair() {
		pixman_image_unref(src_image);
		pixman_image_unref(dst_image);
	}
};

void BM_ImageBlitRect_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_RGBA8, data().rgba);
	Ref<Image> dst = engine_image(Image::FORMAT_RGBA8, data().rgba);
	for (auto _ : state) {
		dst->blit_rect(src, Rect2(0, 0, SIDE, SIDE), Point2(0, 0));
		benchmark::DoNotOptimize(dst.ptr());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageBlitRect_Engine);

void BM_ImageBlitRect_Pixman(benchmark::State &state) {
	PixmanPair p;
	for (auto _ : state) {
		pixman_image_composite32(PIXMAN_OP_SRC, p.src_image, nullptr, p.dst_image, 0, 0, 0, 0, 0, 0, SIDE, SIDE);
		benchmark::DoNotOptimize(p.dst.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageBlitRect_Pixman);

void BM_ImageBlendRect_Engine(benchmark::State &state) {
	Ref<Image> src = engine_image(Image::FORMAT_RGBA8, data().rgba);
	Ref<Image> dst = engine_image(Image::FORMAT_RGBA8, data().rgba);
	for (auto _ : state) {
		dst->blend_rect(src, Rect2(0, 0, SIDE, SIDE), Point2(0, 0));
		benchmark::DoNotOptimize(dst.ptr());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageBlendRect_Engine);

// Pixman blends premultiplied colour with its integer "over"; the engine
// blends straight alpha in floats. The same amount of work per pixel, not
// the same arithmetic.
void BM_ImageBlendRect_PixmanOver(benchmark::State &state) {
	PixmanPair p;
	for (auto _ : state) {
		pixman_image_composite32(PIXMAN_OP_OVER, p.src_image, nullptr, p.dst_image, 0, 0, 0, 0, 0, 0, SIDE, SIDE);
		benchmark::DoNotOptimize(p.dst.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageBlendRect_PixmanOver);

// --- Decoding -----------------------------------------------------------------

void load_mem_engine(benchmark::State &state, Ref<Image> (*p_loader)(const uint8_t *, int), const std::vector<uint8_t> &p_file) {
	for (auto _ : state) {
		Ref<Image> img = p_loader(p_file.data(), int(p_file.size()));
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}

void load_stb(benchmark::State &state, const std::vector<uint8_t> &p_file, int p_channels) {
	for (auto _ : state) {
		int w, h, n;
		stbi_uc *px = stbi_load_from_memory(p_file.data(), int(p_file.size()), &w, &h, &n, p_channels);
		benchmark::DoNotOptimize(px);
		stbi_image_free(px);
	}
	set_pixels(state);
}

void BM_ImageLoadBMP_Engine(benchmark::State &state) {
	static ImageLoaderBMP loader;
	load_mem_engine(state, Image::_bmp_mem_loader_func, data().bmp);
}
BENCHMARK(BM_ImageLoadBMP_Engine);

// Both sides give RGBA.
void BM_ImageLoadBMP_StbImage(benchmark::State &state) {
	load_stb(state, data().bmp, 4);
}
BENCHMARK(BM_ImageLoadBMP_StbImage);

void BM_ImageLoadTGA_Engine(benchmark::State &state) {
	static ImageLoaderTGA loader;
	load_mem_engine(state, Image::_tga_mem_loader_func, data().tga);
}
BENCHMARK(BM_ImageLoadTGA_Engine);

void BM_ImageLoadTGA_StbImage(benchmark::State &state) {
	load_stb(state, data().tga, 4);
}
BENCHMARK(BM_ImageLoadTGA_StbImage);

// The engine packs each pixel to the 9-9-9-5 shared-exponent format; stb
// gives floats.
void BM_ImageLoadHDR_Engine(benchmark::State &state) {
	ImageLoaderHDR loader;
	const std::vector<uint8_t> &file = data().hdr;
	for (auto _ : state) {
		FileAccessMemory f;
		f.open_custom(file.data(), file.size());
		Ref<Image> img;
		img.instance();
		loader.load_image(img, &f, false, 1.0f);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageLoadHDR_Engine);

void BM_ImageLoadHDR_StbImage(benchmark::State &state) {
	const std::vector<uint8_t> &file = data().hdr;
	for (auto _ : state) {
		int w, h, n;
		float *px = stbi_loadf_from_memory(file.data(), int(file.size()), &w, &h, &n, 3);
		benchmark::DoNotOptimize(px);
		stbi_image_free(px);
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageLoadHDR_StbImage);

void BM_ImageLoadJPEG_Engine(benchmark::State &state) {
	static ImageLoaderJPG loader;
	load_mem_engine(state, Image::_jpg_mem_loader_func, data().jpg);
}
BENCHMARK(BM_ImageLoadJPEG_Engine);

// The bare library: header, start, scanlines into one buffer, finish.
void BM_ImageLoadJPEG_Libjpeg(benchmark::State &state) {
	const std::vector<uint8_t> &file = data().jpg;
	std::vector<uint8_t> out(SIDE * SIDE * 3);
	for (auto _ : state) {
		jpeg_decompress_struct cinfo;
		jpeg_error_mgr jerr;
		cinfo.err = jpeg_std_error(&jerr);
		jpeg_create_decompress(&cinfo);
		jpeg_mem_src(&cinfo, file.data(), file.size());
		jpeg_read_header(&cinfo, TRUE);
		cinfo.out_color_space = JCS_RGB;
		jpeg_start_decompress(&cinfo);
		while (cinfo.output_scanline < cinfo.output_height) {
			JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * SIDE * 3;
			jpeg_read_scanlines(&cinfo, &row, 1);
		}
		jpeg_finish_decompress(&cinfo);
		jpeg_destroy_decompress(&cinfo);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageLoadJPEG_Libjpeg);

void BM_ImageLoadPNG_Engine(benchmark::State &state) {
	static ImageLoaderPNG loader;
	load_mem_engine(state, Image::_png_mem_loader_func, data().png);
}
BENCHMARK(BM_ImageLoadPNG_Engine);

// libpng's simplified reader into one RGBA buffer.
void BM_ImageLoadPNG_Libpng(benchmark::State &state) {
	const std::vector<uint8_t> &file = data().png;
	std::vector<uint8_t> out(SIDE * SIDE * 4);
	for (auto _ : state) {
		png_image image;
		memset(&image, 0, sizeof(image));
		image.version = PNG_IMAGE_VERSION;
		png_image_begin_read_from_memory(&image, file.data(), file.size());
		image.format = PNG_FORMAT_RGBA;
		png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
		benchmark::DoNotOptimize(out.data());
	}
	set_pixels(state);
}
BENCHMARK(BM_ImageLoadPNG_Libpng);

} // namespace
