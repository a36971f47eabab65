// The list builder: every list screen, from a table, a directory or the
// Wi-Fi networks.
#pragma once

#include <Elementary.h>

#include "screens/screen_context.h"
#include "screens/menu_def.h"

namespace orvane {

Evas_Object *menu_widget_list(screen_context *state, Evas_Object *parent, menu_def *menu);
void _cb_content_prev_set(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
