#ifndef BPTC_BLOCK_CODEC_H
#define BPTC_BLOCK_CODEC_H

#include <stdint.h>

// BC7 and BC6H blocks (16 bytes for 4x4 pixels, fields packed from the
// lowest bit of byte 0 upward). Pixels are 16 per block, rows top to bottom.
//
// BC7: every mode is decoded; the encoder searches the modes and
// partitions that its search level allows (0 fastest to 5 most thorough).
// BC6H: every mode is decoded (reserved modes give 0); the encoder writes the
// one-region mode with direct 10-bit endpoints.

namespace bptc_codec {

void encode_bc7_block(const uint8_t *p_rgba, uint8_t *r_block, int p_search_level);
void decode_bc7_block(const uint8_t *p_block, uint8_t *r_rgba);

// p_rgb: 16 pixels of three half floats; r_rgb likewise.
void encode_bc6h_block(const uint16_t *p_rgb, uint8_t *r_block, bool p_signed);
void decode_bc6h_block(const uint8_t *p_block, uint16_t *r_rgb, bool p_signed);

} // namespace bptc_codec

#endif // BPTC_BLOCK_CODEC_H
