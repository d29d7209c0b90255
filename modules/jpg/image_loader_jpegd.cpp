#include "modules/jpg/image_loader_jpegd.h"

#include "core/io/image_loader_utils.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the decode below. Everything with a destructor lives
// outside the frames it jumps over.
struct JpegErrorManager {
	jpeg_error_mgr pub;
	jmp_buf jump;
};

void _jpeg_error_exit(j_common_ptr p_cinfo) {
	JpegErrorManager *err = reinterpret_cast<JpegErrorManager *>(p_cinfo->err);
	longjmp(err->jump, 1);
}

// Warnings (corrupt but decodable data) are tolerated and, like errors,
// never printed.
void _jpeg_output_message(j_common_ptr p_cinfo) {
}

// The decoding of one buffer. Its stages decide the error a libjpeg failure
// maps to.
struct JpegJob {
	jpeg_decompress_struct cinfo;
	JpegErrorManager jerr;
	const uint8_t *src = nullptr;
	unsigned long src_len = 0;
	bool headers_read = false;
	Error result = OK;
	PoolVector<uint8_t> data;
	PoolVector<uint8_t>::Write write;
	int width = 0;
	int height = 0;
	int components = 0;
	// Set when Image would refuse the size: nothing is decoded.
	bool oversized = false;
};

// Each 8 x 8 block of a Huffman-coded picture takes at least one bit, and a
// block covers at most 1024 / 18 pixels (one component sampled 4 x 4, two
// at 1 x 1): under 1400 decoded bytes per input byte. A header that
// promises more than this of the bytes present describes data that is not
// there, and is refused before the pixels are allocated.
const uint64_t JPEG_MAX_EXPANSION = 2048;
const uint64_t JPEG_EXPANSION_SLACK = 65536;

// Only plain-old-data locals here: a longjmp lands in this frame.
void _jpeg_run(JpegJob *p_job) {
	if (setjmp(p_job->jerr.jump)) {
		p_job->result = p_job->headers_read ? ERR_FILE_CORRUPT : ERR_CANT_OPEN;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}

	jpeg_create_decompress(&p_job->cinfo);
	jpeg_mem_src(&p_job->cinfo, p_job->src, p_job->src_len);
	jpeg_read_header(&p_job->cinfo, TRUE);
	// Arithmetic coding is outside the baseline and progressive Huffman
	// forms read here, and outside the size bound above.
	if (p_job->cinfo.arith_code) {
		p_job->result = ERR_CANT_OPEN;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}
	p_job->headers_read = true;

	p_job->width = int(p_job->cinfo.image_width);
	p_job->height = int(p_job->cinfo.image_height);
	p_job->components = p_job->cinfo.num_components;
	if (p_job->components != 1 && p_job->components != 3) {
		p_job->result = ERR_FILE_CORRUPT;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}
	p_job->cinfo.out_color_space = p_job->components == 1 ? JCS_GRAYSCALE : JCS_RGB;

	const uint64_t size = uint64_t(p_job->width) * uint64_t(p_job->height) * uint64_t(p_job->components);
	if (p_job->width > Image::MAX_WIDTH || p_job->height > Image::MAX_HEIGHT) {
		p_job->oversized = true;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}
	if (size > uint64_t(p_job->src_len) * JPEG_MAX_EXPANSION + JPEG_EXPANSION_SLACK || size > ImageLoaderUtils::MAX_BUFFER) {
		p_job->result = ERR_FILE_CORRUPT;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}

	jpeg_start_decompress(&p_job->cinfo);
	if (p_job->cinfo.output_components != p_job->components || int(p_job->cinfo.output_width) != p_job->width || int(p_job->cinfo.output_height) != p_job->height) {
		p_job->result = ERR_FILE_CORRUPT;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}

	if (p_job->data.resize(int(size)) != OK) {
		p_job->result = ERR_OUT_OF_MEMORY;
		jpeg_destroy_decompress(&p_job->cinfo);
		return;
	}
	p_job->write = p_job->data.write();
	uint8_t *dst = p_job->write.ptr();
	const size_t row_size = size_t(p_job->width) * size_t(p_job->components);
	while (p_job->cinfo.output_scanline < p_job->cinfo.output_height) {
		JSAMPROW row = dst + row_size * p_job->cinfo.output_scanline;
		if (jpeg_read_scanlines(&p_job->cinfo, &row, 1) != 1) {
			p_job->result = ERR_FILE_CORRUPT;
			jpeg_destroy_decompress(&p_job->cinfo);
			return;
		}
	}
	jpeg_finish_decompress(&p_job->cinfo);
	jpeg_destroy_decompress(&p_job->cinfo);
}

} // namespace

Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len) {
	JpegJob job;
	job.cinfo.err = jpeg_std_error(&job.jerr.pub);
	job.jerr.pub.error_exit = _jpeg_error_exit;
	job.jerr.pub.output_message = _jpeg_output_message;
	job.src = p_buffer;
	job.src_len = p_buffer_len > 0 ? (unsigned long)p_buffer_len : 0;

	_jpeg_run(&job);
	job.write.release();
	if (job.result != OK) {
		return job.result;
	}

	const Image::Format fmt = job.components == 1 ? Image::FORMAT_L8 : Image::FORMAT_RGB8;
	if (job.oversized) {
		// Image refuses the size with its own error line.
		p_image->create(job.width, job.height, false, fmt, PoolVector<uint8_t>());
		return OK;
	}
	p_image->create(job.width, job.height, false, fmt, job.data);
	return OK;
}

Error ImageLoaderJPG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position: inside a ".image" file the JPEG starts
	// after the container's header.
	const uint64_t src_image_len = ImageLoaderUtils::remaining(f);
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> src_image;
	Error err = ImageLoaderUtils::read_buffer(f, src_image_len, src_image);
	f->close();
	if (err != OK) {
		return err;
	}

	PoolVector<uint8_t>::Read r = src_image.read();
	return jpeg_load_image_from_buffer(p_image.ptr(), r.ptr(), int(src_image_len));
}

void ImageLoaderJPG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("jpg");
	p_extensions->push_back("jpeg");
}

static Ref<Image> _jpegd_mem_loader_func(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	Error err = jpeg_load_image_from_buffer(img.ptr(), p_png, p_size);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

ImageLoaderJPG::ImageLoaderJPG() {
	Image::_jpg_mem_loader_func = _jpegd_mem_loader_func;
}
