#ifndef ETC_BLOCK_CODEC_H
#define ETC_BLOCK_CODEC_H

#include <stdint.h>

// ETC1 colour blocks and EAC one-channel blocks (8 bytes each, big-endian
// bit fields, pixel (x, y) of a 4x4 block at index x * 4 + y). The colour
// encoder writes individual or differential blocks without overflow, which
// ETC2 RGB decoders read as they are; an ETC2 RGBA8 block is an EAC block
// for alpha followed by a colour block, an RG11 block two EAC blocks.
//
// Effort 0 to 100 widens the encoders' search around the first fit.

namespace etc_codec {

// p_rgba: 16 pixels of 4 bytes, rows top to bottom (alpha ignored).
void encode_color_block(const uint8_t *p_rgba, uint8_t *r_block, int p_effort);
// Writes 16 RGBA pixels, rows top to bottom, alpha 255.
void decode_color_block(const uint8_t *p_block, uint8_t *r_rgba);

// p_values: 16 bytes p_stride apart, rows top to bottom. The 8-bit form is
// the alpha block of ETC2 RGBA8; the 11-bit form is unsigned R11.
void encode_eac_block(const uint8_t *p_values, int p_stride, uint8_t *r_block, bool p_eleven_bit, int p_effort);
// 8-bit form: decoded alpha bytes. 11-bit form: the 11-bit values.
void decode_eac8_block(const uint8_t *p_block, uint8_t *r_values, int p_stride);
void decode_eac11_block(const uint8_t *p_block, uint16_t *r_values, int p_stride);

} // namespace etc_codec

#endif // ETC_BLOCK_CODEC_H
