// The file browser: internal storage and the newest removable medium.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"
#include "menus/menu_def.h"

namespace orvane {

void menu_internal_storage(orvane_data *state);
void _but_print_local_cb(void *data, Evas_Object *obj, void *event_info);
void _but_print_usb_cb(void *data, Evas_Object *obj, void *event_info);
void _cb_select_file(void *data, Evas_Object *obj, void *event_info);
// The LIST_FILE source of the list builder: a whole file page.
Evas_Object *menu_widget_filelist(orvane_data *state, Evas_Object *parent, menu_def *menu);

}  // namespace orvane
