// A short message page: a line that says what happened, the reason when one
// came, and OK. Used where a road would otherwise end on a page with no way
// out (a print that did not start, a print the printer ended, a refused
// request).
#pragma once

#include <Elementary.h>

#include "ui/ui_stack.h"

namespace orvane {

// Where OK goes.
enum message_ok {
    MESSAGE_OK_BACK,        // pops the page (past pages marked invalid)
    MESSAGE_OK_MAIN_MENU,   // back to the bottom page, or to the error page
                            // nearest below, which the user has not read
};

// Where the page goes.
enum message_place {
    MESSAGE_ON_TOP,         // pushed on top
    MESSAGE_UNDER_ERRORS,   // laid under the error pages on top, if any:
                            // they are read first
};

// Builds and pushes the page. title is the program's own markup, already
// translated; reason is outside text (a service's error text) or null: it
// is escaped and cut to a few lines here. Returns the pushed item, or null.
Elm_Object_Item *message_page_push(Evas_Object *navi, const char *title, const char *reason,
                                   message_ok ok, navi_page_state page_state = PAGE_NORMAL,
                                   message_place place = MESSAGE_ON_TOP);

// The label and the OK button of the message page content holds (for the
// tests), null when content is not one.
struct message_page_view {
    Evas_Object *label;
    Evas_Object *ok;
};
message_page_view message_page_view_get(const Evas_Object *content);

}  // namespace orvane
