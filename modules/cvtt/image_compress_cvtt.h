#ifndef IMAGE_COMPRESS_CVTT_H
#define IMAGE_COMPRESS_CVTT_H

#include "core/image.h"

// BPTC for Image: BC7 for 8-bit images, BC6H (signed or unsigned) for half
// floats. Compression spreads the block rows of every level over worker
// threads.

void image_compress_cvtt(Image *p_image, float p_lossy_quality, Image::CompressSource p_source);
void image_decompress_cvtt(Image *p_image);

// The encoder flags for a quality and source (the six quality bands, 512
// added for normal maps).
int image_compress_cvtt_flags(float p_lossy_quality, Image::CompressSource p_source);

// Worker threads beside the caller's: processor count - 1 when threads can
// be used, else 0. Tests and benchmarks set it to compare; -1 restores the
// default.
void image_compress_cvtt_set_worker_override(int p_workers);

#endif // IMAGE_COMPRESS_CVTT_H
