// A picture for a one-bit screen: an image file in memory (PNG, JPEG),
// decoded by Evas, scaled to fit a square box (each output pixel the mean of
// the source pixels it covers, over the black screen) and dithered to pixels
// that are on (white) or off (black).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Evas.h>

namespace orvane {

enum dither_method {
    DITHER_ORDERED,     // 8 x 8 Bayer threshold matrix: a steady texture
    DITHER_DIFFUSION,   // Floyd-Steinberg error diffusion
};

// Grey levels (0 black .. 255 white), row after row.
struct grey_image {
    int width = 0, height = 0;
    std::vector<uint8_t> level;
};

// The premultiplied ARGB picture (stride in pixels) scaled to fit box x box,
// keeping its proportions, over black.
grey_image grey_fit(const uint32_t *argb, int width, int height, int stride, int box);

// One bit per pixel, row after row: 1 on, 0 off.
std::vector<uint8_t> dither(const grey_image &grey, dither_method method);

// An image object on evas showing data (a PNG or JPEG file; format "png" or
// "jpeg") fitted to box x box and dithered, at its own size (drawn 1:1, no
// smoothing), with its size as its minimum and maximum; null when the data
// does not decode.
Evas_Object *one_bit_image_add(Evas *evas, const unsigned char *data, size_t size, const char *format, int box,
                               dither_method method = DITHER_ORDERED);

}  // namespace orvane
