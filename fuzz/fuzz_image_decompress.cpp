// Decodes arbitrary block data: an S3TC, RGTC or BPTC image of an
// input-chosen size, with or without mipmaps, through Image::decompress, and
// the first block of the input through every ETC, EAC and BPTC block
// decoder. Decoding must stay inside the buffers and leave an uncompressed
// image of exactly the size its format and levels need.

#include "fuzz/fuzz_common.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "modules/cvtt/bptc_block_codec.h"
#include "modules/cvtt/register_types.h"
#include "modules/etc/etc_block_codec.h"
#include "modules/squish/register_types.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
		fuzz_silence_engine();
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
	FUZZ_CHECK(!img->empty());
	if (img->decompress() == OK) {
		FUZZ_CHECK(!img->is_compressed());
		FUZZ_CHECK(img->get_width() == width && img->get_height() == height && img->has_mipmaps() == mipmaps);
		FUZZ_CHECK(img->get_data().size() == Image::get_image_data_size(width, height, img->get_format(), mipmaps));
	}
	return 0;
}
