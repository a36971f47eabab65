// A list of any number of entries drawn with a fixed pool of row widgets:
// as many list-style button rows as the list's height shows, re-labelled
// from the owner's entries as the knob walks them. The owner keeps one small
// record per entry; the list keeps only the rows on screen, so its memory
// does not grow with the entries.
//
// The knob walks the entries one by one and stops at both ends; the row of
// the focused entry stays in view, and each knob step puts the window's
// focus on it, wherever the toolkit's own focus walk moved it, so the click
// chooses the entry under the focus. A focused
// label longer than its row moves through it (ui_marquee). Everything the
// list holds (handlers, the marquee's timer) ends with its widget.
#pragma once

#include <cstddef>
#include <string>

#include <Elementary.h>

#include "ui/row_marquee.h"

namespace orvane {

// What the list shows, asked for by entry index (0 .. count - 1). label is
// markup (outside text already escaped), icon a standard icon name or null
// for none. chosen is called when the entry's row is clicked; focused when
// the focus lands on an entry (also when the entries change under it).
struct pooled_list_source {
    size_t (*count)(void *data) = nullptr;
    std::string (*label)(void *data, size_t index) = nullptr;
    const char *(*icon)(void *data, size_t index) = nullptr;
    void (*chosen)(void *data, size_t index) = nullptr;
    void (*focused)(void *data, size_t index) = nullptr;
    void *data = nullptr;
    // A mark at the right end of the entry's row (a standard icon name of
    // the theme's, as wide as its drawing), or null for none.
    const char *(*mark)(void *data, size_t index) = nullptr;
};

// A new list on parent, the focus on entry 0. source is copied.
Evas_Object *pooled_list_add(Evas_Object *parent, const pooled_list_source &source);

// The entries changed (a new order, a new array): the rows are labelled
// again and the focus goes to entry focus (the last one when past the end).
void pooled_list_reload(Evas_Object *list, size_t focus);

// Puts the window's focus on the focused entry's row.
void pooled_list_focus_take(Evas_Object *list);
// Whether the window's focus is on one of the list's rows.
bool pooled_list_has_focus(const Evas_Object *list);

// The focused entry, the first entry shown, and how many entries there are.
size_t pooled_list_focus_get(const Evas_Object *list);
size_t pooled_list_top_get(const Evas_Object *list);
size_t pooled_list_count(const Evas_Object *list);
// The label of an entry as the list would show it.
std::string pooled_list_label_at(const Evas_Object *list, size_t index);
// The row widgets on screen, top first (row i shows entry top + i).
size_t pooled_list_rows_shown(const Evas_Object *list);
Evas_Object *pooled_list_row_get(const Evas_Object *list, size_t row);
// The bar that tells where the rows shown lie among the entries, or null
// while every entry is shown.
Evas_Object *pooled_list_bar_get(const Evas_Object *list);
// The pace of the focused label's marquee from its next tick on (a period
// that is not positive keeps the one it had).
void pooled_list_marquee_periods_set(Evas_Object *list, const marquee_periods &periods);
// Whether obj is a pooled list.
bool pooled_list_is(const Evas_Object *obj);

}  // namespace orvane
