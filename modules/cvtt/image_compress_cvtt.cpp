#include "modules/cvtt/image_compress_cvtt.h"

#include "core/image_internal.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "modules/cvtt/bptc_block_codec.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

struct BptcJobParams {
	bool is_hdr = false;
	bool is_signed = false;
	int bytes_per_pixel = 0;
	int search_level = 0;
};

struct BptcRowTask {
	const uint8_t *in_level = nullptr;
	uint8_t *out_row = nullptr;
	int y_start = 0;
	int width = 0;
	int height = 0;
};

struct BptcJobQueue {
	BptcJobParams job_params;
	const BptcRowTask *job_tasks = nullptr;
	uint32_t num_tasks = 0;
	std::atomic<uint32_t> current_task{ 0 };
};

std::atomic<int> worker_override{ -1 };

// The encoder's search level for each of the six flag values.
int _search_level(int p_flags) {
	switch (p_flags & 511) {
		case 439:
			return 5;
		case 423:
			return 4;
		case 303:
			return 3;
		case 301:
			return 2;
		case 356:
			return 1;
		default:
			return 0;
	}
}

void image_compress_cvtt_row(const BptcJobParams &p_params, const BptcRowTask &p_task) {
	const int w = p_task.width;
	const int h = p_task.height;
	uint8_t *out = p_task.out_row;
	for (int x_start = 0; x_start < w; x_start += 4) {
		// Pixels past the level repeat its last row and column.
		if (p_params.is_hdr) {
			uint16_t block[16 * 3];
			for (int y = 0; y < 4; y++) {
				const int sy = MIN(p_task.y_start + y, h - 1);
				for (int x = 0; x < 4; x++) {
					const int sx = MIN(x_start + x, w - 1);
					memcpy(block + (y * 4 + x) * 3, p_task.in_level + (size_t(sy) * w + sx) * 6, 6);
				}
			}
			bptc_codec::encode_bc6h_block(block, out, p_params.is_signed);
		} else {
			uint8_t block[64];
			for (int y = 0; y < 4; y++) {
				const int sy = MIN(p_task.y_start + y, h - 1);
				for (int x = 0; x < 4; x++) {
					const int sx = MIN(x_start + x, w - 1);
					memcpy(block + (y * 4 + x) * 4, p_task.in_level + (size_t(sy) * w + sx) * 4, 4);
				}
			}
			bptc_codec::encode_bc7_block(block, out, p_params.search_level);
		}
		out += 16;
	}
}

void image_compress_cvtt_worker(void *p_user) {
	BptcJobQueue *queue = static_cast<BptcJobQueue *>(p_user);
	uint32_t index = queue->current_task.fetch_add(1);
	while (index < queue->num_tasks) {
		image_compress_cvtt_row(queue->job_params, queue->job_tasks[index]);
		index = queue->current_task.fetch_add(1);
	}
}

} // namespace

void image_compress_cvtt_set_worker_override(int p_workers) {
	worker_override = p_workers;
}

int image_compress_cvtt_flags(float p_lossy_quality, Image::CompressSource p_source) {
	int flags;
	if (double(p_lossy_quality) > 0.85) {
		flags = 439;
	} else if (p_lossy_quality > 0.75f) {
		flags = 423;
	} else if (double(p_lossy_quality) > 0.55) {
		flags = 303;
	} else if (double(p_lossy_quality) > 0.35) {
		flags = 301;
	} else if (double(p_lossy_quality) > 0.15) {
		flags = 356;
	} else {
		flags = 352;
	}
	if (p_source == Image::COMPRESS_SOURCE_NORMAL) {
		flags |= 512;
	}
	return flags;
}

void image_compress_cvtt(Image *p_image, float p_lossy_quality, Image::CompressSource p_source) {
	const Image::Format input_format = p_image->get_format();
	if (p_image->empty()) {
		return;
	}
	bool is_ldr = false;
	if (input_format <= Image::FORMAT_RGBA8) {
		is_ldr = true;
	} else if (input_format < Image::FORMAT_RH || input_format > Image::FORMAT_RGBE9995) {
		return; // The packed 16-bit, the float and the compressed formats.
	}

	BptcJobParams job;
	job.search_level = _search_level(image_compress_cvtt_flags(p_lossy_quality, p_source));

	Image::Format target_format;
	if (is_ldr) {
		p_image->convert(Image::FORMAT_RGBA8);
		target_format = Image::FORMAT_BPTC_RGBA;
		job.bytes_per_pixel = 4;
	} else {
		if (input_format != Image::FORMAT_RGBH) {
			p_image->convert(Image::FORMAT_RGBH);
		}
		job.is_hdr = true;
		job.bytes_per_pixel = 6;
		// Signed when the first level holds a negative value (a negative zero
		// is no negative value).
		const PoolVector<uint8_t> data = p_image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		const size_t count = size_t(p_image->get_width()) * p_image->get_height() * 3;
		for (size_t i = 0; i < count; i++) {
			const uint16_t v = uint16_t(r[int(i * 2)] | (r[int(i * 2 + 1)] << 8));
			if ((v & 0x8000) && (v & 0x7FFF)) {
				job.is_signed = true;
				break;
			}
		}
		target_format = job.is_signed ? Image::FORMAT_BPTC_RGBF : Image::FORMAT_BPTC_RGBFU;
	}

	const int width = p_image->get_width();
	const int height = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();
	PoolVector<uint8_t> data;
	data.resize(int(Image::get_image_data_size(width, height, target_format, mipmaps)));
	const int mm_count = mipmaps ? Image::get_image_required_mipmaps(width, height, target_format) : 0;

	int workers = 0;
	if (worker_override >= 0) {
		workers = worker_override;
	} else if (OS::get_singleton() && OS::get_singleton()->can_use_threads()) {
		workers = OS::get_singleton()->get_processor_count() - 1;
	}

	const PoolVector<uint8_t> src = p_image->get_data();
	PoolVector<uint8_t>::Read rb = src.read();
	PoolVector<uint8_t>::Write wb = data.write();
	std::vector<BptcRowTask> tasks;

	int w = width;
	int h = height;
	int64_t dst_ofs = 0;
	for (int i = 0; i <= mm_count; i++) {
		const uint8_t *in_level = &rb[p_image->get_mipmap_offset(i)];
		const int stride = ((w + 3) & ~3) / 4 * 16;
		for (int y_start = 0; y_start < h; y_start += 4) {
			BptcRowTask task;
			task.in_level = in_level;
			task.out_row = &wb[int(dst_ofs + int64_t(y_start / 4) * stride)];
			task.y_start = y_start;
			task.width = w;
			task.height = h;
			if (workers == 0) {
				image_compress_cvtt_row(job, task);
			} else {
				tasks.push_back(task);
			}
		}
		dst_ofs += int64_t(MAX(4, (w + 3) & ~3)) * MAX(4, (h + 3) & ~3);
		w = MAX(1, w / 2);
		h = MAX(1, h / 2);
	}

	if (workers > 0) {
		BptcJobQueue queue;
		queue.job_params = job;
		queue.job_tasks = tasks.data();
		queue.num_tasks = uint32_t(tasks.size());
		std::vector<Thread *> threads;
		for (int i = 0; i < workers; i++) {
			Thread *thread = memnew(Thread);
			thread->start(image_compress_cvtt_worker, &queue);
			threads.push_back(thread);
		}
		image_compress_cvtt_worker(&queue);
		for (Thread *thread : threads) {
			if (thread->is_started()) {
				thread->wait_to_finish();
			}
			memdelete(thread);
		}
	}

	wb.release();
	rb.release();
	p_image->create(width, height, mipmaps, target_format, data);
}

void image_decompress_cvtt(Image *p_image) {
	const Image::Format input_format = p_image->get_format();
	Image::Format target_format;
	int bytes_per_pixel;
	bool is_signed = false;
	switch (input_format) {
		case Image::FORMAT_BPTC_RGBA:
			target_format = Image::FORMAT_RGBA8;
			bytes_per_pixel = 4;
			break;
		case Image::FORMAT_BPTC_RGBF:
			is_signed = true;
			target_format = Image::FORMAT_RGBH;
			bytes_per_pixel = 6;
			break;
		case Image::FORMAT_BPTC_RGBFU:
			target_format = Image::FORMAT_RGBH;
			bytes_per_pixel = 6;
			break;
		default:
			return;
	}

	const int width = p_image->get_width();
	const int height = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();
	PoolVector<uint8_t> data;
	data.resize(int(Image::get_image_data_size(width, height, target_format, mipmaps)));
	const int mm_count = p_image->get_mipmap_count();

	const PoolVector<uint8_t> src = p_image->get_data();
	PoolVector<uint8_t>::Read rb = src.read();
	PoolVector<uint8_t>::Write wb = data.write();
	int w = width;
	int h = height;
	int64_t dst_ofs = 0;
	for (int i = 0; i <= mm_count; i++) {
		const uint8_t *in = &rb[p_image->get_mipmap_offset(i)];
		uint8_t *out = &wb[int(dst_ofs)];
		for (int y_start = 0; y_start < h; y_start += 4) {
			for (int x_start = 0; x_start < w; x_start += 4) {
				uint8_t rgba[64];
				uint16_t rgb[48];
				if (bytes_per_pixel == 4) {
					bptc_codec::decode_bc7_block(in, rgba);
				} else {
					bptc_codec::decode_bc6h_block(in, rgb, is_signed);
				}
				in += 16;
				// Only the pixels inside the level are stored.
				for (int y = 0; y < 4 && y_start + y < h; y++) {
					for (int x = 0; x < 4 && x_start + x < w; x++) {
						uint8_t *dst = out + (size_t(y_start + y) * w + x_start + x) * bytes_per_pixel;
						if (bytes_per_pixel == 4) {
							memcpy(dst, rgba + (y * 4 + x) * 4, 4);
						} else {
							memcpy(dst, rgb + (y * 4 + x) * 3, 6);
						}
					}
				}
			}
		}
		dst_ofs += int64_t(w) * h * bytes_per_pixel;
		w = MAX(1, w / 2);
		h = MAX(1, h / 2);
	}
	wb.release();
	rb.release();
	p_image->create(width, height, mipmaps, target_format, data);
}
