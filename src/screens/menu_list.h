// The list builder: every list screen, from a table, a directory or the
// Wi-Fi networks.
#pragma once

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

}  // namespace orvane
