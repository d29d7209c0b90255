#ifndef IMAGE_COMPRESS_ETC_H
#define IMAGE_COMPRESS_ETC_H

#include "core/image.h"

// The ETC1 and ETC2 compressors of Image. The target format follows the
// channels the image uses; the image may come back larger (sizes are
// raised to what the block layout needs).
void _compress_etc(Image *p_img, float p_lossy_quality, bool p_force_etc1_format, Image::CompressSource p_source);
void _register_etc_compress_func();

#endif // IMAGE_COMPRESS_ETC_H
