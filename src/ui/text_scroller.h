// A page body of text that may be longer than the page: the text wraps at
// the window's width and the knob scrolls it.
#pragma once

#include <Elementary.h>

namespace orvane {

// Width in pixels the text wraps at: the window less the page's margins.
constexpr int TEXT_SCROLLER_WRAP_WIDTH = 124;
// Pixels the text moves per knob step (a line of the theme's text).
constexpr int TEXT_SCROLLER_STEP = 9;

// A scroller holding markup as one wrapped label. Its size asks nothing of
// the window: whatever the text, the page stays the window's size. navi
// holds the knob handlers (as a dial's): each step scrolls the text while
// the page is on top. Null when it cannot be made.
Evas_Object *ui_text_scroller(Evas_Object *parent, Evas_Object *navi, const char *markup);

// The label inside a text scroller, or null.
Evas_Object *ui_text_scroller_label(const Evas_Object *scroller);

}  // namespace orvane
