/*
 * Describes the printer's adjustable settings as data and turns a press on a menu row into a page
 * or a printer procedure. One table holds a record per procedure, three more hold the LED
 * settings, and a second table tells for each menu row which record or procedure it uses. A press
 * enters through a callback made for its row, which looks the row up and then pushes a slider
 * page, pushes a knob page or starts the procedure. The records are writable and shared for the
 * whole run: the live menu footers read their values from the same ones. Both tables are found by
 * position, so their rows must keep the order of their enums.
 */
#include "screens/menus/dials.h"

#include <cstdio>
#include <iterator>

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

// Written out because the record builders run in constant expressions, where the C library's
// strcmp is not guaranteed to be usable. The walk stops at the first difference or at the end of
// a.
constexpr bool text_equal(const char *a, const char *b)
{
    while (*a && *a == *b) a++, b++;
    // Equal only if both strings ended together. For "%1.1f" and "%1.0f" the walk stops at '1'
    // against '0', so the result is false; a string that is only the beginning of the other also
    // fails, its terminator meeting a character.
    return *a == *b;
}

// A setting on a dial page, bound to its own procedure.
constexpr settings_dial_data slider_row(procedure_key key, const char *label, double step,
                                        double min, double max, const char *format,
                                        const char *unit)
{
    // The end text shows the current value with the precision of the value.
    const char *format_end = text_equal(format, "%1.1f") ? " | %1.1f%s" : " | %1.0f%s";
    // The values go in by position, so a change to the fields of settings_dial_data must be
    // followed here, in motion_row and in led_dial. The end format takes the number first and the
    // unit second: 6.5 with " mm" gives " | 6.5 mm". Any format other than "%1.1f" gets an end
    // text without decimals.
    return {label,   nullptr, step, min,  max,  0, 0, nullptr, nullptr, format, format_end, unit,
            procedure_target_set, procedure_metadata_key_get, key};
}

// A temperature: its page draws the last minute under the slider.
constexpr settings_dial_data heating_row(procedure_key key, const char *label, double max)
{
    // Whole degrees from 0 up to the caller's limit, 60 for the buildplate and 300 for the
    // hotends.
    settings_dial_data row = slider_row(key, label, 1, 0, max, "%1.0f", " °C");
    // slider_row leaves trace at its default, so only records built here ask for the drawing.
    row.trace = true;
    return row;
}

// A knob-move page: one signed move of step per knob step.
constexpr settings_dial_data motion_row(procedure_key key, const char *label, const char *help,
                                        double min, double max,
                                        Eldbus_Pending *(*method_get)(procedure_key))
{
    // The formats and the unit are empty strings, not null: such a page has no figure to print.
    // The buildplate passes a getter, while the two material rows pass null and so have no value
    // to ask the printer for.
    return {label, help, 1, min, max, 0, 0, nullptr, nullptr, "", "", "",
            procedure_target_set, method_get, key};
}

// An LED setting: changes only its own record, nothing is sent.
constexpr settings_dial_data led_dial(const char *label, double value)
{
    // PROC_NONE and the two null functions leave the record without a procedure to set or query.
    // The format rounds what is shown, not what is stored: 12.3 reads as 12 and 7.89 as 8.
    return {label, nullptr, 1, 0, 100, value, 25, nullptr, nullptr, "%1.0f", " | %1.0f%s", "%",
            nullptr, nullptr, PROC_NONE};
}

// Shared by both material records. The directions are part of the label, which is why those
// records pass no help text. The whole string is the catalogue key, so changing any of it loses
// its translation until the catalogue follows.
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

// The LED records stand outside dials because they have no procedure key to be indexed by.
settings_dial_data dial_led_hue = led_dial(N_("Hue"), 12.3);
settings_dial_data dial_led_saturation = led_dial(N_("Saturation"), 4.56);
settings_dial_data dial_led_brightness = led_dial(N_("Brightness"), 7.89);

namespace {

// What a dial row does when pressed: open a dial page or a knob-move page
// for its record, or start its procedure.
enum class row_action { DIAL, KNOB_MOVE, START };

// The action decides which of the other fields count; the three builders below fill the rest with
// null, PROC_NONE or PAGE_NORMAL. For a page row the procedure key is in the record, not in key.
struct dial_row_def {
    const char *line;   // the debug line printed when pressed
    row_action action;
    settings_dial_data *record;   // DIAL, KNOB_MOVE
    procedure_key key;            // START
    navi_page_state page_state;   // DIAL: the page's kind
};

constexpr dial_row_def dial(const char *line, settings_dial_data *record, navi_page_state page_state = PAGE_NORMAL)
{
    return {line, row_action::DIAL, record, PROC_NONE, page_state};
}

constexpr dial_row_def knob_move(const char *line, procedure_key key)
{
    // The address of a global is a constant even though the record itself can change, so the row
    // table can be constexpr. The key must be one whose record was built by motion_row.
    return {line, row_action::KNOB_MOVE, &dials[key], PROC_NONE, PAGE_NORMAL};
}

constexpr dial_row_def start(const char *line, procedure_key key)
{
    return {line, row_action::START, nullptr, key, PAGE_NORMAL};
}

// Indexed by dial_row.
constexpr dial_row_def dial_rows[] = {
    dial("Button led_hue pressed", &dial_led_hue),
    dial("Button led_saturation pressed", &dial_led_saturation),
    dial("Button led_brightness pressed", &dial_led_brightness, PAGE_PRINTING),
    dial("Button bed temperature pressed", &dials[PROC_BED_HEATUP]),
    dial("Button hotend 1 temperature pressed", &dials[PROC_HOTEND_HEATUP_0]),
    dial("Button hotend 2 temperature pressed", &dials[PROC_HOTEND_HEATUP_1]),
    dial("Button print speed pressed", &dials[PROC_PRINT_SPEED], PAGE_PRINTING),
    dial("Button fan speed pressed", &dials[PROC_FAN_SPEED]),
    dial("Button material flow pressed", &dials[PROC_FLOW_RATE]),
    dial("But retraction length", &dials[PROC_RETRACTION_LENGTH]),
    dial("But retraction speed", &dials[PROC_RETRACTION_SPEED]),
    dial("But retraction zhop", &dials[PROC_RETRACTION_ZHOP]),
    dial("But jerk xy", &dials[PROC_JERK_XY]),
    dial("But jerk z", &dials[PROC_JERK_Z]),
    dial("But current xy", &dials[PROC_CURRENT_XY]),
    dial("But current z", &dials[PROC_CURRENT_Z]),
    dial("But current e", &dials[PROC_CURRENT_E]),
    knob_move("But move material 0", PROC_MATERIAL_MOVE_0),
    knob_move("But move material 1", PROC_MATERIAL_MOVE_1),
    // The build plate moves like the material: one signed move per knob step.
    knob_move("But bed move", PROC_BED_MOVE),
    start("But bed level auto", PROC_BED_LEVEL_AUTO),
    start("But bed home", PROC_BED_HOME),
    start("But bed raise", PROC_BED_RAISE),
    start("But head home", PROC_HEAD_HOME),
    start("But hotend_active_set", PROC_HOTEND_ACTIVE_SET),
};
// The array takes its size from its rows, so a forgotten row fails here. Only the number is
// checked: two swapped rows would compile, and each would do the other's work.
static_assert(std::size(dial_rows) == DIAL_ROW_COUNT, "one definition per dial row");

}  // namespace

void dial_row_open(void *data, dial_row row)
{
    // DIAL_ROW_COUNT is a value of the enum but has no row; it must not reach the table.
    if (row >= DIAL_ROW_COUNT) return;
    const dial_row_def &def = dial_rows[row];
    printf("%s\n", def.line);
    // Handled before data is looked at: starting a procedure needs no screen, so these rows work
    // with null data too. Their record is null and is not read.
    if (def.action == row_action::START) {
        procedure_start_simple(def.key);
        return;
    }
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    if (def.action == row_action::KNOB_MOVE) {
        // The order in which the two arguments are evaluated is not fixed, so neither call may
        // rely on the other having run.
        ui_stack_push(state->navi, ui_widget_spinner(state->navi, state->navi, def.record),
                      ui_stack_kind_opened(state->navi, PAGE_NORMAL));
        return;
    }
    ui_stack_push(state->navi, ui_widget_slider(state->navi, state->navi, def.record),
                  ui_stack_kind_opened(state->navi, def.page_state));
}

// The callback's data pointer already carries the screen context, so the row is made part of the
// function itself: each row gets its own function address.
template <dial_row row>
void dial_row_cb(void *data, Evas_Object *, void *)
{
    dial_row_open(data, row);
}

// The row callbacks the menu tables name.
template void dial_row_cb<DIAL_ROW_LED_HUE>(void *, Evas_Object *, void *);
// The header only declares the template, so each callback it names must be instantiated here, or
// the program will not link. A new row needs its enum value, its place in dial_rows, a line here
// and a constant in the header.
template void dial_row_cb<DIAL_ROW_LED_SATURATION>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_LED_BRIGHTNESS>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_BED_HEATUP>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_HOTEND_HEATUP_0>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_HOTEND_HEATUP_1>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_PRINT_SPEED>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_FAN_SPEED>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_FLOW_RATE>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_RETRACTION_LENGTH>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_RETRACTION_SPEED>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_RETRACTION_ZHOP>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_JERK_XY>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_JERK_Z>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_CURRENT_XY>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_CURRENT_Z>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_CURRENT_E>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_MATERIAL_MOVE_0>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_MATERIAL_MOVE_1>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_BED_MOVE>(void *, Evas_Object *, void *);
// From here on the rows start a procedure at once and open no page.
template void dial_row_cb<DIAL_ROW_BED_LEVEL_AUTO>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_BED_HOME>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_BED_RAISE>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_HEAD_HOME>(void *, Evas_Object *, void *);
template void dial_row_cb<DIAL_ROW_HOTEND_ACTIVE_SET>(void *, Evas_Object *, void *);

}  // namespace orvane
