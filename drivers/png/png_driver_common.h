#ifndef PNG_DRIVER_COMMON_H
#define PNG_DRIVER_COMMON_H

#include "core/image.h"

// PNG bytes to Image and back, over libpng's simplified interface.
namespace PNGDriverCommon {

// Decodes one whole PNG into p_image (replaced through Image::create):
// grey, grey with alpha, RGB or RGBA, one byte per component.
Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image);

// Appends the PNG of p_image to p_buffer, after the bytes it holds; the
// image itself is not changed.
Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer);

} // namespace PNGDriverCommon

#endif // PNG_DRIVER_COMMON_H
