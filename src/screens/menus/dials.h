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

// The rows of the menus that open a dial page, a knob-move page or start a
// procedure; one table in the module says what each does.
enum dial_row {
    DIAL_ROW_LED_HUE,
    DIAL_ROW_LED_SATURATION,
    DIAL_ROW_LED_BRIGHTNESS,
    DIAL_ROW_BED_HEATUP,
    DIAL_ROW_HOTEND_HEATUP_0,
    DIAL_ROW_HOTEND_HEATUP_1,
    DIAL_ROW_PRINT_SPEED,
    DIAL_ROW_FAN_SPEED,
    DIAL_ROW_FLOW_RATE,
    DIAL_ROW_RETRACTION_LENGTH,
    DIAL_ROW_RETRACTION_SPEED,
    DIAL_ROW_RETRACTION_ZHOP,
    DIAL_ROW_JERK_XY,
    DIAL_ROW_JERK_Z,
    DIAL_ROW_CURRENT_XY,
    DIAL_ROW_CURRENT_Z,
    DIAL_ROW_CURRENT_E,
    DIAL_ROW_MATERIAL_MOVE_0,
    DIAL_ROW_MATERIAL_MOVE_1,
    DIAL_ROW_BED_MOVE,
    DIAL_ROW_BED_LEVEL_AUTO,
    DIAL_ROW_BED_HOME,
    DIAL_ROW_BED_RAISE,
    DIAL_ROW_HEAD_HOME,
    DIAL_ROW_HOTEND_ACTIVE_SET,
    DIAL_ROW_COUNT
};

// Prints the row's debug line and does what the row does (data: the
// screen context).
void dial_row_open(void *data, dial_row row);

// The row callback of row, for the menu tables.
template <dial_row row>
void dial_row_cb(void *data, Evas_Object *obj, void *event_info);

constexpr Evas_Smart_Cb _but_led_hue_cb = dial_row_cb<DIAL_ROW_LED_HUE>;
constexpr Evas_Smart_Cb _but_led_saturation_cb = dial_row_cb<DIAL_ROW_LED_SATURATION>;
constexpr Evas_Smart_Cb _but_led_brightness_cb = dial_row_cb<DIAL_ROW_LED_BRIGHTNESS>;
constexpr Evas_Smart_Cb _but_bed_heatup_cb = dial_row_cb<DIAL_ROW_BED_HEATUP>;
constexpr Evas_Smart_Cb _but_hotend_heatup_0_cb = dial_row_cb<DIAL_ROW_HOTEND_HEATUP_0>;
constexpr Evas_Smart_Cb _but_hotend_heatup_1_cb = dial_row_cb<DIAL_ROW_HOTEND_HEATUP_1>;
constexpr Evas_Smart_Cb _but_print_speed_cb = dial_row_cb<DIAL_ROW_PRINT_SPEED>;
constexpr Evas_Smart_Cb _but_fan_speed_cb = dial_row_cb<DIAL_ROW_FAN_SPEED>;
constexpr Evas_Smart_Cb _but_flow_rate_cb = dial_row_cb<DIAL_ROW_FLOW_RATE>;
constexpr Evas_Smart_Cb _but_retraction_length_cb = dial_row_cb<DIAL_ROW_RETRACTION_LENGTH>;
constexpr Evas_Smart_Cb _but_retraction_speed_cb = dial_row_cb<DIAL_ROW_RETRACTION_SPEED>;
constexpr Evas_Smart_Cb _but_retraction_zhop_cb = dial_row_cb<DIAL_ROW_RETRACTION_ZHOP>;
constexpr Evas_Smart_Cb _but_jerk_xy_cb = dial_row_cb<DIAL_ROW_JERK_XY>;
constexpr Evas_Smart_Cb _but_jerk_z_cb = dial_row_cb<DIAL_ROW_JERK_Z>;
constexpr Evas_Smart_Cb _but_current_xy_cb = dial_row_cb<DIAL_ROW_CURRENT_XY>;
constexpr Evas_Smart_Cb _but_current_z_cb = dial_row_cb<DIAL_ROW_CURRENT_Z>;
constexpr Evas_Smart_Cb _but_current_e_cb = dial_row_cb<DIAL_ROW_CURRENT_E>;
constexpr Evas_Smart_Cb _but_material_move_0_cb = dial_row_cb<DIAL_ROW_MATERIAL_MOVE_0>;
constexpr Evas_Smart_Cb _but_material_move_1_cb = dial_row_cb<DIAL_ROW_MATERIAL_MOVE_1>;
constexpr Evas_Smart_Cb _but_bed_move_cb = dial_row_cb<DIAL_ROW_BED_MOVE>;
constexpr Evas_Smart_Cb _but_bed_level_auto_cb = dial_row_cb<DIAL_ROW_BED_LEVEL_AUTO>;
constexpr Evas_Smart_Cb _but_bed_home_cb = dial_row_cb<DIAL_ROW_BED_HOME>;
constexpr Evas_Smart_Cb _but_bed_raise_cb = dial_row_cb<DIAL_ROW_BED_RAISE>;
constexpr Evas_Smart_Cb _but_head_home_cb = dial_row_cb<DIAL_ROW_HEAD_HOME>;
constexpr Evas_Smart_Cb _but_hotend_active_set_cb = dial_row_cb<DIAL_ROW_HOTEND_ACTIVE_SET>;

}  // namespace orvane
