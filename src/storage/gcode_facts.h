// What a G-code file tells about itself in its slicer's comments: the
// embedded preview picture, the estimated print time and the filament.
// Only the first and the last GCODE_FACTS_WINDOW bytes of a file are looked
// at, so a file of any size costs the same bounded memory and time; comments
// that lie (a wrong length, a huge size, broken base64) give nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvane {

constexpr size_t GCODE_FACTS_WINDOW = 64 * 1024;
// The largest thumbnail side taken (in the comment and in the image itself).
constexpr int GCODE_THUMBNAIL_MAX_SIDE = 512;

enum gcode_image_format { GCODE_IMAGE_NONE, GCODE_IMAGE_PNG, GCODE_IMAGE_JPEG };

struct gcode_thumbnail {
    int width = 0, height = 0;   // of the image itself
    gcode_image_format format = GCODE_IMAGE_NONE;
    std::vector<unsigned char> image;   // the PNG or JPEG file; empty: none
};

struct gcode_facts {
    int32_t seconds = -1;   // estimated print time; -1: not told
    double grams = -1;      // filament weight; -1: not told
    double metres = -1;     // filament length; -1: not told
    gcode_thumbnail thumbnail;   // the one nearest 64 x 64 that decodes
};

// The facts from the file's text: head is its beginning, tail its end (empty
// when head holds the whole file). Both hold whole lines only.
gcode_facts gcode_facts_parse(std::string_view head, std::string_view tail);

// The width and height an image file's own header gives (PNG's IHDR, JPEG's
// frame header); false when the bytes are neither.
bool gcode_image_size(const unsigned char *data, size_t size, gcode_image_format format, int *width,
                      int *height);

// A duration as slicers write it ("1d 2h 3m 4s", "1 hours 2 minutes",
// "3723"); -1 when it is none.
int32_t gcode_duration_parse(std::string_view text);

}  // namespace orvane
