#ifndef HQ2X_H
#define HQ2X_H

#include <cstdint>

// Doubles a picture of 32-bit pixels with the hq2x pixel-art filter. Each
// source pixel is compared with its eight neighbours in YUV (and alpha); the
// pattern of differences decides how the four output pixels of its 2 x 2
// block mix the pixel with its neighbours. A word is read as alpha in the
// top byte and three colour bytes below it; the output keeps the input's
// byte order. Without wrap-around, neighbours past an edge are the edge
// pixel itself. p_out holds (2 x width) x (2 x height) words.
void hq2x_resize(const uint32_t *p_data, uint32_t p_width, uint32_t p_height, uint32_t *p_out,
    uint32_t p_tr_y, uint32_t p_tr_u, uint32_t p_tr_v, uint32_t p_tr_a, bool p_wrap_x, bool p_wrap_y);

#endif // HQ2X_H
