// The list menus and the callbacks that open them.
#pragma once

#include <Elementary.h>

#include "screens/menu_def.h"

namespace orvane {

// Gives the menu tables and the code around them one shared set of names, so a row in one menu can
// open another without including its definition. The menus are declared extern, so each needs
// exactly one definition in the program, and they are not const, so a change made through one name
// is seen by every user of it.
extern menu_def menu_system_settings;
extern menu_def menu_system_maintenance;
extern menu_def menu_settings_network;
extern menu_def menu_motion;
extern menu_def menu_retraction;
extern menu_def menu_settings_led;
extern menu_def menu_print_tune;
extern menu_def menu_settings_language;
extern menu_def menu_settings_hotend_1_offset;
extern menu_def menu_settings_hotend_2_offset;
extern menu_def menu_material_1;
extern menu_def menu_material_2;
extern menu_def menu_material_customize;

// These share the Evas smart callback signature, so they can be registered for a signal such as
// "clicked"; data is the pointer given at registration.
void _but_print_tune_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_led_cb(void *data, Evas_Object *obj, void *event_info);
void _but_retraction_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_network_cb(void *data, Evas_Object *obj, void *event_info);
void _but_system_maintenance_cb(void *data, Evas_Object *obj, void *event_info);
void _but_motion_cb(void *data, Evas_Object *obj, void *event_info);
void _but_system_settings_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_hotend_1_offset_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_hotend_2_offset_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_language_cb(void *data, Evas_Object *obj, void *event_info);
// Unlike the callbacks above, the two hotend ones have no menu_def of matching name in this
// header.
void _but_settings_hotend_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_hotend_2_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_material_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_settings_material_2_cb(void *data, Evas_Object *obj, void *event_info);
void _but_material_customize_cb(void *data, Evas_Object *obj, void *event_info);
void _but_software_version_cb(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
