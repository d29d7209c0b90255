// Decodes arbitrary block data: an S3TC, RGTC or BPTC image of an
// input-chosen size, with or without mipmaps, through Image::decompress, and
// the first block of the input through every ETC, EAC and BPTC block
// decoder. Decoding must stay inside the buffers and leave an uncompressed
// image of exactly the size its format and levels need.

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "modules/cvtt/bptc_block_codec.h"
#include "modules/cvtt/register_types.h"
#include "modules/etc/etc_block_codec.h"
#include "modules/squish/register_types.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define _check(m_cond)                                                                             \
	if (!(m_cond)) {                                                                               \
		fprintf(stderr, "fuzz_image_decompress: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                                   \
	} else                                                                                         \
		((void)0)

static const Image::Format FORMATS[] = {
	Image::FORMAT_DXT1,
	Image::FORMAT_DXT3,
	Image::FORMAT_DXT5,
	Image::FORMAT_RGTC_R,
	Image::FORMAT_RGTC_RG,
	Image::FORMAT_BPTC_RGBA,
	Image::FORMAT_BPTC_RGBF,
	Image::FORMAT_BPTC_RGBFU,
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		memnew(OS_Linux);
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		register_squish_types();
		register_cvtt_types();
		initialised = true;
	}
	if (p_size < 4) {
		return 0;
	}

	// Single blocks, 16 bytes taken from the input (zero past its end).
	uint8_t block[16] = {};
	memcpy(block, p_data, p_size < 16 ? p_size : 16);
	uint8_t rgba[64];
	uint16_t wide[48];
	etc_codec::decode_color_block(block, rgba);
	etc_codec::decode_eac8_block(block, rgba + 3, 4);
	etc_codec::decode_eac11_block(block, wide, 3);
	bptc_codec::decode_bc7_block(block, rgba);
	bptc_codec::decode_bc6h_block(block, wide, false);
	bptc_codec::decode_bc6h_block(block, wide, true);

	const Image::Format format = FORMATS[p_data[0] % (sizeof(FORMATS) / sizeof(FORMATS[0]))];
	const int width = 1 + p_data[1] % 48;
	const int height = 1 + p_data[2] % 48;
	const bool mipmaps = p_data[3] & 1;
	PoolVector<uint8_t> data;
	const int size = Image::get_image_data_size(width, height, format, mipmaps);
	data.resize(size);
	{
		PoolVector<uint8_t>::Write w = data.write();
		for (int i = 0; i < size; i++) {
			w[i] = p_size > 4 ? p_data[4 + size_t(i) % (p_size - 4)] : 0;
		}
	}
	Ref<Image> img;
	img.instance();
	img->create(width, height, mipmaps, format, data);
	_check(!img->empty());
	if (img->decompress() == OK) {
		_check(!img->is_compressed());
		_check(img->get_width() == width && img->get_height() == height && img->has_mipmaps() == mipmaps);
		_check(img->get_data().size() == Image::get_image_data_size(width, height, img->get_format(), mipmaps));
	}
	return 0;
}
