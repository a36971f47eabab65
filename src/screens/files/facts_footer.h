// The footer of a file page while a file row holds the focus: the file's
// estimate and filament ("1 h 02 min · 12 g") once they are known, its name
// until then and when the file tells neither. Only the focused file is
// read: a reading starts once the focus has rested on its row for a moment,
// and is dropped when the focus moves on or the footer goes.
#pragma once

#include <Elementary.h>

namespace orvane {

// How long the focus rests on a file's row before the file is read.
constexpr double FACTS_FOOTER_REST = 0.2;

// The focus is on a row: label (markup) is its name; path the file it
// shows, null for a folder or any other row.
void facts_footer_show(Evas_Object *footer, const char *path, const char *label);

// How long the focus rests on a file's row before this footer's file is
// read, from the next focus on (FACTS_FOOTER_REST until set; a period that
// is not positive keeps it).
void facts_footer_rest_set(Evas_Object *footer, double seconds);

}  // namespace orvane
