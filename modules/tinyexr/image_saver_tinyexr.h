#ifndef IMAGE_SAVER_TINYEXR_H
#define IMAGE_SAVER_TINYEXR_H

#include "core/image.h"

// Writes level 0 of an 8-bit, half-float or float image as a PIZ-compressed
// OpenEXR file; with p_grayscale a one-channel image is written as Y.
Error save_exr(const String &p_path, const Ref<Image> &p_img, bool p_grayscale);

#endif // IMAGE_SAVER_TINYEXR_H
