/*
 * Turns an encoded picture in memory into a black and white Evas image object. Evas decodes it
 * into a temporary source object, whose pixels are averaged down to grey levels, dithered to bits
 * and written out as opaque white or black pixels of a second object. The scaling and dithering
 * steps work on plain memory and need no canvas. The source object lives only until the grey
 * levels are taken.
 */
#include "ui/one_bit_image.h"

#include <algorithm>

#include "core/log.h"

namespace orvane {

namespace {

// Decoded pictures larger than this are not looked at.
constexpr int MAX_SIDE = 1024;

// The 8 x 8 Bayer matrix: each threshold 0 .. 63 once, spread so that every
// level lights its share of pixels evenly.
constexpr uint8_t BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and pure
// red 76.
uint8_t grey_of(uint32_t p)
{
    // Premultiplied: the channels are already what shows over black.
    unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

}  // namespace

grey_image grey_fit(const uint32_t *argb, int width, int height, int stride, int box)
{
    grey_image out;
    if (!argb || width <= 0 || height <= 0 || stride < width || box <= 0) return out;
    // The longer side becomes box, the other is rounded: 200 x 100 in a box of 64 gives 64 x 32. A
    // very thin picture keeps at least one pixel: 1000 x 3 would round to a height of 0.
    if (width >= height) {
        out.width = box;
        out.height = std::max(1, (height * box + width / 2) / width);
    } else {
        out.height = box;
        out.width = std::max(1, (width * box + height / 2) / height);
    }
    out.level.resize(static_cast<size_t>(out.width) * out.height);
    for (int oy = 0; oy < out.height; oy++) {
        // The source rows y0 to y1 - 1 belong to this output row; neighbouring bands meet without
        // gap or overlap when shrinking (100 rows to 32: 0-2, then 3-5). When enlarging, the max
        // keeps one row in the band, so n is never 0 below.
        int y0 = oy * height / out.height;
        int y1 = std::max(y0 + 1, (oy + 1) * height / out.height);
        for (int ox = 0; ox < out.width; ox++) {
            int x0 = ox * width / out.width;
            int x1 = std::max(x0 + 1, (ox + 1) * width / out.width);
            unsigned sum = 0, n = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) {
                    sum += grey_of(argb[static_cast<size_t>(y) * stride + x]);
                    n++;
                }
            out.level[static_cast<size_t>(oy) * out.width + ox] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    }
    return out;
}

std::vector<uint8_t> dither(const grey_image &grey, dither_method method)
{
    const int w = grey.width, h = grey.height;
    std::vector<uint8_t> bits(grey.level.size(), 0);
    // Levels that do not match the stated size give all pixels off, one for each level.
    if (w <= 0 || h <= 0 || grey.level.size() != static_cast<size_t>(w) * h) return bits;
    if (method == DITHER_ORDERED) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // Level l lights l/256 of the pixels: threshold (t + 0.5) * 4.
                int level = grey.level[static_cast<size_t>(y) * w + x];
                // Lit when level > 4 * t + 2: level 0 lights nothing, 128 the 32 thresholds 0 to
                // 31, and 255 all 64, as the highest limit is 254.
                bits[static_cast<size_t>(y) * w + x] = level * 2 > BAYER[y % 8][x % 8] * 8 + 4 ? 1 : 0;
            }
        return bits;
    }
    // Error diffusion: each pixel's rounding error goes on to the ones not
    // yet decided (7/16 right, 3/16 below left, 5/16 below, 1/16 below right).
    std::vector<int> row(static_cast<size_t>(w) + 2, 0), next(static_cast<size_t>(w) + 2, 0);
    // Column x has its carried error at index x + 1; the spare cell at each end takes what falls
    // off the edges. Errors are kept in sixteenths of a level.
    for (int y = 0; y < h; y++) {
        // After the swap next still holds the errors of the row just done.
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; x++) {
            int want = grey.level[static_cast<size_t>(y) * w + x] * 16 + row[x + 1];
            int on = want >= 128 * 16 ? 1 : 0;
            bits[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(on);
            // Level 100 with nothing carried: want is 1600, below 2048, so off with an error of
            // 1600, passed on as 700, 300, 500 and 100. A lit pixel passes on a negative error
            // when want is below 4080.
            int err = want - on * 255 * 16;
            row[x + 2] += err * 7 / 16;
            next[x] += err * 3 / 16;
            next[x + 1] += err * 5 / 16;
            next[x + 2] += err / 16;
        }
        std::swap(row, next);
    }
    return bits;
}

Evas_Object *one_bit_image_add(Evas *evas, const unsigned char *data, size_t size, const char *format, int box,
                               dither_method method)
{
    if (!evas || !data || size == 0 || size > 16 * 1024 * 1024 || box <= 0) return nullptr;
    Evas_Object *src = evas_object_image_add(evas);
    if (!src) return nullptr;
    evas_object_image_memfile_set(src, const_cast<unsigned char *>(data), static_cast<int>(size),
                                  const_cast<char *>(format), nullptr);
    int w = 0, h = 0;
    evas_object_image_size_get(src, &w, &h);
    const uint32_t *pixels = nullptr;
    // The pixels are fetched only once the load, the size and the 32-bit format have passed;
    // otherwise pixels stays null.
    if (evas_object_image_load_error_get(src) == EVAS_LOAD_ERROR_NONE && w > 0 && h > 0 && w <= MAX_SIDE &&
        h <= MAX_SIDE && evas_object_image_colorspace_get(src) == EVAS_COLORSPACE_ARGB8888)
        pixels = static_cast<const uint32_t *>(evas_object_image_data_get(src, EINA_FALSE));
    if (!pixels) {
        DBG("Picture of %zu bytes does not decode", size);
        evas_object_del(src);
        return nullptr;
    }
    // Evas gives the stride in bytes, grey_fit wants it in pixels.
    grey_image grey = grey_fit(pixels, w, h, evas_object_image_stride_get(src) / 4, box);
    // Hands back the pointer that data_get gave out. pixels is not to be used from here on; grey
    // has its own levels.
    evas_object_image_data_set(src, const_cast<uint32_t *>(pixels));
    evas_object_del(src);

    std::vector<uint8_t> bits = dither(grey, method);
    std::vector<uint32_t> shown(bits.size());
    for (size_t i = 0; i < bits.size(); i++) shown[i] = bits[i] ? 0xffffffff : 0xff000000;
    Evas_Object *img = evas_object_image_filled_add(evas);
    evas_object_image_colorspace_set(img, EVAS_COLORSPACE_ARGB8888);
    evas_object_image_alpha_set(img, EINA_FALSE);
    evas_object_image_smooth_scale_set(img, EINA_FALSE);
    // The size has to be set before the copy, which takes its length from it. Evas copies the
    // pixels, so shown may end with this function.
    evas_object_image_size_set(img, grey.width, grey.height);
    evas_object_image_data_copy_set(img, shown.data());
    evas_object_image_data_update_add(img, 0, 0, grey.width, grey.height);
    evas_object_size_hint_min_set(img, grey.width, grey.height);
    evas_object_size_hint_max_set(img, grey.width, grey.height);
    return img;
}

}  // namespace orvane
