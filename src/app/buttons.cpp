/*
 * Defines the button records, together with setters that store nothing: a callback or data pointer
 * handed to one is simply dropped.
 */
#include "app/buttons.h"

namespace orvane {

button_def but_return, but_print_ignore, but_print_abort, but_print_tune, but_print_abort_confirm,
    but_system_settings, but_system_maintenance, but_mathot_material, but_mathot_hotend,
    but_hotend_change, but_hotend_settings, but_settings_hotend_1, but_settings_hotend_2,
    but_change_hotend_1, but_change_hotend_2, but_material_change, but_material_settings,
    but_settings_material_1, but_settings_material_2, but_change_material_1, but_change_material_2,
    but_print_local, but_print_mmc, but_print_usb, but_main_print, but_main_mathot, but_main_system;

// No entry points at a button, so a walk over the table must test each one before use, as wiring()
// does.
button_def *const all_buttons[27] = {};

void orvane_button_cb_set(button_def *, const button_cb *) {}
void orvane_button_cb_data_set(button_def *, void *) {}
void orvane_button_data_set(button_def *, void *) {}

}  // namespace orvane
