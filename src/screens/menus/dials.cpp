#include "screens/menus/dials.h"

#include <cstdio>

#include "printer/metadata.h"
#include "screens/screen_context.h"
#include "printer/requests.h"
#include "ui/dial.h"
#include "ui/spinner.h"
#include "ui/ui_stack.h"

// Marks a table text for the catalogue; the pages translate it when shown.
#define N_(text) text

namespace orvane {

namespace {

constexpr bool text_equal(const char *a, const char *b)
{
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// A setting on a dial page, bound to its own procedure.
constexpr settings_dial_data slider_row(procedure_key key, const char *label, double step,
                                        double min, double max, const char *format,
                                        const char *unit)
{
    // The end text shows the current value with the precision of the value.
    const char *format_end = text_equal(format, "%1.1f") ? " | %1.1f%s" : " | %1.0f%s";
    return {label,   nullptr, step, min,  max,  0, 0, nullptr, nullptr, format, format_end, unit,
            procedure_target_set, procedure_metadata_key_get, key};
}

// A temperature: its page draws the last minute under the slider.
constexpr settings_dial_data heating_row(procedure_key key, const char *label, double max)
{
    settings_dial_data row = slider_row(key, label, 1, 0, max, "%1.0f", " °C");
    row.trace = true;
    return row;
}

// A knob-move page: one signed move of step per knob step.
constexpr settings_dial_data motion_row(procedure_key key, const char *label, const char *help,
                                        double min, double max,
                                        Eldbus_Pending *(*method_get)(procedure_key))
{
    return {label, help, 1, min, max, 0, 0, nullptr, nullptr, "", "", "",
            procedure_target_set, method_get, key};
}

// An LED setting: changes only its own record, nothing is sent.
constexpr settings_dial_data led_dial(const char *label, double value)
{
    return {label, nullptr, 1, 0, 100, value, 25, nullptr, nullptr, "%1.0f", " | %1.0f%s", "%",
            nullptr, nullptr, PROC_NONE};
}

constexpr const char *MATERIAL_MOVE_LABEL =
    N_("Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract");

}  // namespace

// Indexed by procedure_key; rows without a dial are empty.
settings_dial_data dials[PROC_PRINT + 1] = {
    settings_dial_data{},  // PROC_NONE
    motion_row(PROC_BED_MOVE, N_("Moving buildplate"),
               N_("Rotate the knob<br>CW to down<br>CCW to go up"), 1, 1,
               procedure_metadata_key_get),
    heating_row(PROC_BED_HEATUP, N_("Buildplate temperature"), 60),
    heating_row(PROC_HOTEND_HEATUP_0, N_("Hotend 1 temperature"), 300),
    heating_row(PROC_HOTEND_HEATUP_1, N_("Hotend 2 temperature"), 300),
    settings_dial_data{},  // PROC_HOTEND_ACTIVE_SET
    slider_row(PROC_PRINT_SPEED, N_("Print speed"), 15, 10, 1000, "%1.0f", "%"),
    slider_row(PROC_FAN_SPEED, N_("Fan speed"), 1, 0, 100, "%1.0f", "%"),
    slider_row(PROC_FLOW_RATE, N_("Material flow rate"), 1, 0, 100, "%1.0f", "%"),
    slider_row(PROC_RETRACTION_LENGTH, N_("Retraction length"), 0.1, 3, 20, "%1.1f", " mm"),
    slider_row(PROC_RETRACTION_SPEED, N_("Retraction speed"), 1, 1, 150, "%1.0f", " mm / s"),
    slider_row(PROC_RETRACTION_ZHOP, N_("Retraction Z-hop"), 0.1, 0, 10, "%1.1f", " mm"),
    settings_dial_data{},  // PROC_BED_LEVEL_AUTO
    settings_dial_data{},  // PROC_BED_RAISE
    settings_dial_data{},  // PROC_BED_HOME
    settings_dial_data{},  // PROC_HEAD_HOME
    motion_row(PROC_MATERIAL_MOVE_0, MATERIAL_MOVE_LABEL, nullptr, 0, 0, nullptr),
    motion_row(PROC_MATERIAL_MOVE_1, MATERIAL_MOVE_LABEL, nullptr, 0, 0, nullptr),
    slider_row(PROC_JERK_XY, N_("X/Y jerk"), 1, 0, 100, "%1.0f", " mm"),
    slider_row(PROC_JERK_Z, N_("Z jerk"), 1, 0, 100, "%1.0f", " mm"),
    slider_row(PROC_CURRENT_XY, N_("X/Y axis current"), 1, 0, 100, "%1.0f", " mA"),
    slider_row(PROC_CURRENT_Z, N_("Z axis current"), 1, 0, 100, "%1.0f", " mA"),
    slider_row(PROC_CURRENT_E, N_("Extruder current"), 1, 0, 100, "%1.0f", " mA"),
    settings_dial_data{},  // PROC_PRINT
};

settings_dial_data dial_led_hue = led_dial(N_("Hue"), 12.3);
settings_dial_data dial_led_saturation = led_dial(N_("Saturation"), 4.56);
settings_dial_data dial_led_brightness = led_dial(N_("Brightness"), 7.89);

namespace {

void dial_page_push(void *data, settings_dial_data *record, navi_page_state page_state)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    page_state = ui_stack_kind_opened(state->navi, page_state);
    ui_stack_push(state->navi, ui_widget_slider(state->navi, state->navi, record), page_state);
}

void knob_move_page_push(void *data, settings_dial_data *record)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    ui_stack_push(state->navi, ui_widget_spinner(state->navi, state->navi, record),
                  ui_stack_kind_opened(state->navi, PAGE_NORMAL));
}

}  // namespace

void _but_led_hue_cb(void *data, Evas_Object *, void *)
{
    printf("Button led_hue pressed\n");
    dial_page_push(data, &dial_led_hue, PAGE_NORMAL);
}

void _but_led_saturation_cb(void *data, Evas_Object *, void *)
{
    printf("Button led_saturation pressed\n");
    dial_page_push(data, &dial_led_saturation, PAGE_NORMAL);
}

void _but_led_brightness_cb(void *data, Evas_Object *, void *)
{
    printf("Button led_brightness pressed\n");
    dial_page_push(data, &dial_led_brightness, PAGE_PRINTING);
}

void _but_bed_heatup_cb(void *data, Evas_Object *, void *)
{
    printf("Button bed temperature pressed\n");
    dial_page_push(data, &dials[PROC_BED_HEATUP], PAGE_NORMAL);
}

void _but_hotend_heatup_0_cb(void *data, Evas_Object *, void *)
{
    printf("Button hotend 1 temperature pressed\n");
    dial_page_push(data, &dials[PROC_HOTEND_HEATUP_0], PAGE_NORMAL);
}

void _but_hotend_heatup_1_cb(void *data, Evas_Object *, void *)
{
    printf("Button hotend 2 temperature pressed\n");
    dial_page_push(data, &dials[PROC_HOTEND_HEATUP_1], PAGE_NORMAL);
}

void _but_print_speed_cb(void *data, Evas_Object *, void *)
{
    printf("Button print speed pressed\n");
    dial_page_push(data, &dials[PROC_PRINT_SPEED], PAGE_PRINTING);
}

void _but_fan_speed_cb(void *data, Evas_Object *, void *)
{
    printf("Button fan speed pressed\n");
    dial_page_push(data, &dials[PROC_FAN_SPEED], PAGE_NORMAL);
}

void _but_flow_rate_cb(void *data, Evas_Object *, void *)
{
    printf("Button material flow pressed\n");
    dial_page_push(data, &dials[PROC_FLOW_RATE], PAGE_NORMAL);
}

void _but_retraction_length_cb(void *data, Evas_Object *, void *)
{
    printf("But retraction length\n");
    dial_page_push(data, &dials[PROC_RETRACTION_LENGTH], PAGE_NORMAL);
}

void _but_retraction_speed_cb(void *data, Evas_Object *, void *)
{
    printf("But retraction speed\n");
    dial_page_push(data, &dials[PROC_RETRACTION_SPEED], PAGE_NORMAL);
}

void _but_retraction_zhop_cb(void *data, Evas_Object *, void *)
{
    printf("But retraction zhop\n");
    dial_page_push(data, &dials[PROC_RETRACTION_ZHOP], PAGE_NORMAL);
}

void _but_jerk_xy_cb(void *data, Evas_Object *, void *)
{
    printf("But jerk xy\n");
    dial_page_push(data, &dials[PROC_JERK_XY], PAGE_NORMAL);
}

void _but_jerk_z_cb(void *data, Evas_Object *, void *)
{
    printf("But jerk z\n");
    dial_page_push(data, &dials[PROC_JERK_Z], PAGE_NORMAL);
}

void _but_current_xy_cb(void *data, Evas_Object *, void *)
{
    printf("But current xy\n");
    dial_page_push(data, &dials[PROC_CURRENT_XY], PAGE_NORMAL);
}

void _but_current_z_cb(void *data, Evas_Object *, void *)
{
    printf("But current z\n");
    dial_page_push(data, &dials[PROC_CURRENT_Z], PAGE_NORMAL);
}

void _but_current_e_cb(void *data, Evas_Object *, void *)
{
    printf("But current e\n");
    dial_page_push(data, &dials[PROC_CURRENT_E], PAGE_NORMAL);
}

void _but_material_move_0_cb(void *data, Evas_Object *, void *)
{
    printf("But move material 0\n");
    knob_move_page_push(data, &dials[PROC_MATERIAL_MOVE_0]);
}

void _but_material_move_1_cb(void *data, Evas_Object *, void *)
{
    printf("But move material 1\n");
    knob_move_page_push(data, &dials[PROC_MATERIAL_MOVE_1]);
}

// The build plate moves like the material: one signed move per knob step.
void _but_bed_move_cb(void *data, Evas_Object *, void *)
{
    printf("But bed move\n");
    knob_move_page_push(data, &dials[PROC_BED_MOVE]);
}

void _but_bed_level_auto_cb(void *, Evas_Object *, void *)
{
    printf("But bed level auto\n");
    procedure_start_simple(PROC_BED_LEVEL_AUTO);
}

void _but_bed_home_cb(void *, Evas_Object *, void *)
{
    printf("But bed home\n");
    procedure_start_simple(PROC_BED_HOME);
}

void _but_bed_raise_cb(void *, Evas_Object *, void *)
{
    printf("But bed raise\n");
    procedure_start_simple(PROC_BED_RAISE);
}

void _but_head_home_cb(void *, Evas_Object *, void *)
{
    printf("But head home\n");
    procedure_start_simple(PROC_HEAD_HOME);
}

void _but_hotend_active_set_cb(void *, Evas_Object *, void *)
{
    printf("But hotend_active_set\n");
    procedure_start_simple(PROC_HOTEND_ACTIVE_SET);
}

}  // namespace orvane
