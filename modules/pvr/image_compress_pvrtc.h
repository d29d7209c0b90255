#ifndef IMAGE_COMPRESS_PVRTC_H
#define IMAGE_COMPRESS_PVRTC_H

#include "core/image.h"

#include <stdint.h>

// The PVRTC compressor of Image: 4 bits per pixel for both PVRTC slots, the
// image made a square power of two first.

void _compress_pvrtc4(Image *p_img);
void _register_pvrtc_compress_func();

// Encodes a p_size x p_size RGBA8 bitmap (p_size a power of two) into
// PVRTC 4-bit-per-pixel blocks in twiddled order: max(1, p_size / 4) blocks
// each way, 8 bytes each, as Image lays out the levels; a bitmap smaller
// than a block repeats across it. Blocks hold translucent colours only when p_alpha is set.
void pvrtc4_encode_rgba(const uint8_t *p_rgba, int p_size, bool p_alpha, uint8_t *r_blocks);

#endif // IMAGE_COMPRESS_PVRTC_H
