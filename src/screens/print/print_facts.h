// What the page of a print file shows of the file's own facts: the
// slicer's estimate and filament as short texts, and the one-bit preview
// beside the job name on the pre-print page.
#pragma once

#include <cstdint>
#include <string>

#include <Elementary.h>

#include "storage/gcode_facts.h"

namespace orvane {

// The preview's box: the thumbnail is fitted into this square.
constexpr int PRINT_PREVIEW_SIDE = 48;

// "1 h 02 min", "42 min", "< 1 min"; "" for an unknown time (negative).
std::string print_facts_time_text(int32_t seconds);
// "12 g" (the weight when told), else "3.4 m"; "" when neither is told.
std::string print_facts_filament_text(const gcode_facts &facts);
// Time and filament joined ("1 h 02 min · 12 g"), or the one that is
// known; "" when neither is.
std::string print_facts_summary(const gcode_facts &facts);

// The upper part of the pre-print page, box (a vertical box), shows the
// preview of the file at path once its facts are known and its thumbnail
// decodes: the picture, and beside it the job name with the time and the
// filament under it. Without a thumbnail the box keeps what it holds. The
// file is read off the main loop unless its facts are kept; the reading
// ends with box.
void print_preview_attach(Evas_Object *box, const char *path, const char *jobname);
// Whether box shows a preview now (for tests), and its picture.
Evas_Object *print_preview_image_get(const Evas_Object *box);

}  // namespace orvane

namespace orvane {

// The slicer's estimate of a print's file, for its progress page: known at
// once when the file's facts are kept, else once the file has been read.
struct print_estimate;
print_estimate *print_estimate_new(const char *path);
// Ends its reading, if one is under way. Null does nothing.
void print_estimate_free(print_estimate *estimate);
// Seconds, or -1 while not known.
int32_t print_estimate_seconds(const print_estimate *estimate);
// The progress page's time line from the estimate, as markup:
// "Estimate: 1 h 02 min".
std::string print_estimate_text(int32_t seconds);

}  // namespace orvane
