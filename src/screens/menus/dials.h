// The setting dials: records per procedure, the LED dials, and the menu-row
// callbacks that open dial pages or start procedures.
#pragma once

#include <Elementary.h>

#include "core/settings_data.h"

namespace orvane {

// The position in the array is the procedure key, so a new key needs its row at the same place in
// the initialiser, or each later setting gets its neighbour's record. Keys without a dial still
// have a record: the live footer registers the one of PROC_HOTEND_ACTIVE_SET to receive replies.
extern settings_dial_data dials[PROC_PRINT + 1];
// The LED records belong to no procedure, so their values live only here and last for the run of
// the program.
extern settings_dial_data dial_led_hue;
extern settings_dial_data dial_led_saturation;
extern settings_dial_data dial_led_brightness;

// The signature is that of Evas_Smart_Cb, so these go straight into a menu row's func. Those that
// open a page expect data to be the screen_context.
void _but_led_hue_cb(void *data, Evas_Object *obj, void *event_info);
void _but_led_saturation_cb(void *data, Evas_Object *obj, void *event_info);
void _but_led_brightness_cb(void *data, Evas_Object *obj, void *event_info);
void _but_bed_heatup_cb(void *data, Evas_Object *obj, void *event_info);
void _but_hotend_heatup_0_cb(void *data, Evas_Object *obj, void *event_info);
void _but_hotend_heatup_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_print_speed_cb(void *data, Evas_Object *obj, void *event_info);
void _but_fan_speed_cb(void *data, Evas_Object *obj, void *event_info);
void _but_flow_rate_cb(void *data, Evas_Object *obj, void *event_info);
void _but_retraction_length_cb(void *data, Evas_Object *obj, void *event_info);
void _but_retraction_speed_cb(void *data, Evas_Object *obj, void *event_info);
void _but_retraction_zhop_cb(void *data, Evas_Object *obj, void *event_info);
void _but_jerk_xy_cb(void *data, Evas_Object *obj, void *event_info);
void _but_jerk_z_cb(void *data, Evas_Object *obj, void *event_info);
void _but_current_xy_cb(void *data, Evas_Object *obj, void *event_info);
void _but_current_z_cb(void *data, Evas_Object *obj, void *event_info);
void _but_current_e_cb(void *data, Evas_Object *obj, void *event_info);
void _but_material_move_0_cb(void *data, Evas_Object *obj, void *event_info);
void _but_material_move_1_cb(void *data, Evas_Object *obj, void *event_info);
void _but_bed_move_cb(void *data, Evas_Object *obj, void *event_info);
// From here on the callbacks start a procedure at once and use none of their arguments.
void _but_bed_level_auto_cb(void *data, Evas_Object *obj, void *event_info);
void _but_bed_home_cb(void *data, Evas_Object *obj, void *event_info);
void _but_bed_raise_cb(void *data, Evas_Object *obj, void *event_info);
void _but_head_home_cb(void *data, Evas_Object *obj, void *event_info);
void _but_hotend_active_set_cb(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
