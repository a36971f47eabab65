// A list row whose label may be longer than the row: while the row holds
// the focus, its text waits, then moves left one character at a time until
// its end shows, rests there and starts over, as knob-driven panels scroll
// a long name. The whole text comes back when the row loses the focus; the
// timer ends with the row.
#pragma once

#include <cstddef>

#include <Elementary.h>

namespace orvane {

constexpr double MARQUEE_WAIT = 0.5;   // before the first step, and at the start again
constexpr double MARQUEE_STEP = 0.3;   // per character
constexpr double MARQUEE_REST = 1.0;   // with the end shown
// Width of one character cell of the theme's pixel font.
constexpr int MARQUEE_CELL = 5;

// The stepping of one moving text, for rows that draw their text
// themselves (list items): show(data, offset) draws the text from its
// offset-th character, fits(data) tells how many characters the row shows.
struct ui_marquee {
    size_t length = 0;           // characters of the whole text
    size_t offset = 0;           // characters moved out on the left
    Ecore_Timer *timer = nullptr;
    size_t (*fits)(void *data) = nullptr;
    void (*show)(void *data, size_t offset) = nullptr;
    void *data = nullptr;
};
// Starts from the beginning (after the wait) when the text does not fit.
void ui_marquee_start(ui_marquee *m);
// Stops, and shows the whole text again when it had moved.
void ui_marquee_stop(ui_marquee *m);

// Characters that fit in width pixels after padding pixels of the row.
size_t ui_marquee_cells(int width, int padding);

// A button row: text is plain (not markup); the row shows it escaped.
void ui_row_marquee_set(Evas_Object *row, const char *text);

}  // namespace orvane
