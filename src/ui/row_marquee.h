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

// The pace of a moving text, in seconds. Every marquee starts with the
// constants above; its owner may give it another (tests use a quick one).
struct marquee_periods {
    double wait = MARQUEE_WAIT;
    double step = MARQUEE_STEP;
    double rest = MARQUEE_REST;
};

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
    marquee_periods periods;
};
// Starts from the beginning (after the wait) when the text does not fit.
void ui_marquee_start(ui_marquee *m);
// Stops, and shows the whole text again when it had moved.
void ui_marquee_stop(ui_marquee *m);

// Characters that fit in width pixels after padding pixels of the row.
size_t ui_marquee_cells(int width, int padding);

// A button row: text is plain (not markup); the row shows it escaped.
void ui_row_marquee_set(Evas_Object *row, const char *text);
// The pace of a button row's marquee from its next tick on (nothing for a
// row without one; a period that is not positive keeps the one it had).
void ui_row_marquee_periods_set(Evas_Object *row, const marquee_periods &periods);

// periods with every period that is not positive taken from fallback.
marquee_periods marquee_periods_checked(const marquee_periods &periods, const marquee_periods &fallback);

}  // namespace orvane
