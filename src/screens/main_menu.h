// The main menu (bottom page) and the three-button screens behind it.
#pragma once

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

// Needs a non-null state and sets its navi field, which the callbacks below use as the stack to
// push onto. Returns that naviframe, or null when it could not be created.
Evas_Object *orvane_main_menu(Evas_Object *window, screen_context *state);

}  // namespace orvane

namespace orvane {

// Like the callbacks after it, this has the Evas_Smart_Cb signature, so a button definition can
// hold it. data must be the screen context; with null no page opens, and obj and event_info are
// ignored.
void _cb_button_main_print(void *data, Evas_Object *obj, void *event_info);
void _but_main_system_cb(void *data, Evas_Object *obj, void *event_info);
void _but_main_mathot_cb(void *data, Evas_Object *obj, void *event_info);
void _but_mathot_hotend_cb(void *data, Evas_Object *obj, void *event_info);
void _but_mathot_material_cb(void *data, Evas_Object *obj, void *event_info);
void _but_hotend_change_cb(void *data, Evas_Object *obj, void *event_info);
void _but_hotend_settings_cb(void *data, Evas_Object *obj, void *event_info);
void _but_material_change_cb(void *data, Evas_Object *obj, void *event_info);
void _but_material_settings_cb(void *data, Evas_Object *obj, void *event_info);
void _but_change_hotend_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_change_hotend_2_cb(void *data, Evas_Object *obj, void *event_info);
void _but_change_material_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_change_material_2_cb(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
