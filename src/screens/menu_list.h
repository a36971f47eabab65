// The list builder: every list screen, from a table, a directory or the
// Wi-Fi networks.
#pragma once

#include <cstddef>
#include <memory>

#include <Ecore.h>
#include <Elementary.h>

#include "screens/screen_context.h"
#include "screens/menu_def.h"

namespace orvane {

Evas_Object *menu_widget_list(screen_context *state, Evas_Object *parent, menu_def *menu);

// Where the rows of a list kind other than a table come from. A kind with a
// page builder is a page of its own (the file pages); one with a rows
// builder gets the list builder's title, rule and footer around the list it
// builds (the Wi-Fi networks). A kind nobody registered builds no page.
struct menu_list_source {
    Evas_Object *(*page)(screen_context *state, Evas_Object *parent, menu_def *menu);
    Evas_Object *(*rows)(screen_context *state, Evas_Object *parent, menu_def *menu);
};

// Set by the modules that own the kind, once at start-up.
void menu_list_source_set(list_type type, menu_list_source source);

// What a page built from a table keeps of its rows: each row's widget and
// its footer timer, the page's footer. It hangs on the page; once the page
// is deleted its timers are stopped and it holds no widget any more.
struct menu_page;

// The record of a page menu_widget_list built from a table; null for any
// other object.
std::shared_ptr<const menu_page> menu_page_of(Evas_Object *page);
// Row row (the table's index) of page: its widget, its running footer
// timer; null when there is none, the row does not exist or page is null.
Evas_Object *menu_row_widget(const menu_page *page, size_t row);
Ecore_Timer *menu_row_toggle_timer(const menu_page *page, size_t row);
// The footer label the page's rows write into.
Evas_Object *menu_page_footer(const menu_page *page);

// How long a focused row shows each of its two footers, and how long a row
// without an action says so, on the list pages built for navi from now
// on; 1.5 s unless set (seconds <= 0 sets it back).
void menu_list_toggle_period_set(Evas_Object *navi, double seconds);

}  // namespace orvane
