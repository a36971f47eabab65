// The navigation stack: every screen is a page on one naviframe, carrying its
// kind as item data. Popping deletes the page's widgets, and with them
// whatever hangs on them.
#pragma once

#include <Elementary.h>

namespace orvane {

enum navi_page_state {
    PAGE_BOTTOM = 0,
    PAGE_NORMAL = 1,
    PAGE_WIZARD = 2,
    PAGE_USB = 3,
    PAGE_FLASH = 4,
    PAGE_PRINTING = 5,
    PAGE_INVALID = 6,
    PAGE_ERROR = 7,
};

Elm_Object_Item *ui_stack_push(Evas_Object *navi, Evas_Object *content,
                               enum navi_page_state page_state);
// Lays a page under the top page, with no transition: it waits there, out
// of the focus chain and covered by the top page, until the pages above it
// are popped.
// Start-up pushes its first page and lays the main menu under it, so that
// the first page is in place in the first frame.
Elm_Object_Item *ui_stack_insert_under_top(Evas_Object *navi, Evas_Object *content,
                                           enum navi_page_state page_state);
bool ui_stack_pop(Evas_Object *navi);
void ui_stack_pop_cb(void *data, Evas_Object *eo, void *event_info);
void ui_stack_page_invalidate(Evas_Object *navi, enum navi_page_state page_state);

// The kind of a page about to be opened from navi's top page, for a page
// whose own kind is page_state: a page opened from a print's page (TUNE
// and what opens from it) belongs to the print and goes with its pages; a
// print page opened anywhere else (the print-speed dial of MAINTENANCE) is
// a normal page. Other kinds are kept.
enum navi_page_state ui_stack_kind_opened(Evas_Object *navi, enum navi_page_state page_state);

// The page state stored on a naviframe item.
enum navi_page_state ui_stack_page_state_get(const Elm_Object_Item *item);
void ui_stack_page_state_set(Elm_Object_Item *item, enum navi_page_state page_state);

}  // namespace orvane
