// A list row whose label may be longer than the row: while the row holds
// the focus, its text waits, then moves left one character at a time until
// its end shows, rests there and starts over, as knob-driven panels scroll
// a long name. The whole text comes back when the row loses the focus; the
// timer ends with the row.
#pragma once

#include <Elementary.h>

namespace orvane {

constexpr double MARQUEE_WAIT = 0.5;   // before the first step, and at the start again
constexpr double MARQUEE_STEP = 0.3;   // per character
constexpr double MARQUEE_REST = 1.0;   // with the end shown
// Width of one character cell of the theme's pixel font.
constexpr int MARQUEE_CELL = 5;

// text is plain (not markup): the row shows it escaped.
void ui_row_marquee_set(Evas_Object *row, const char *text);

}  // namespace orvane
