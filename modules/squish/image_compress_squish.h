#ifndef IMAGE_COMPRESS_SQUISH_H
#define IMAGE_COMPRESS_SQUISH_H

#include "core/image.h"

// S3TC and RGTC for Image: DXT1/DXT5/BC4/BC5 encoding and DXT1/3/5 decoding
// through libsquish; BC4 and BC5 blocks are decoded here (the packaged
// library gets them wrong).

void image_compress_squish(Image *p_image, float p_lossy_quality, Image::CompressSource p_source);
void image_decompress_squish(Image *p_image);

// One 8-byte BC4 block (the unsigned one-channel block, laid out like a DXT5
// alpha block) into 16 values written p_stride bytes apart, pixel 0 top left.
void decompress_bc4_channel(uint8_t *r_values, int p_stride, const uint8_t *p_block);

// One 16-byte BC5 block into 16 RGBA8 pixels: red from bytes 0-7, green from
// bytes 8-15, blue 0, alpha 255.
void decompress_bc5_block(uint8_t *r_rgba, const uint8_t *p_block);

#endif // IMAGE_COMPRESS_SQUISH_H
