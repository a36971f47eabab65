/*
 * Connects the screens' button definitions to the callbacks behind them. One table pairs
 * definitions with callbacks, and a wider list names the definitions that are given the screen
 * context. button_actions_bind() walks the table first, then the list, changing the shared
 * definitions in place, so it has to run before a button depends on its action.
 */
#include "app/button_actions.h"

#include "screens/buttons.h"
#include "screens/files/file_browser.h"
#include "screens/main_menu.h"
#include "screens/menus/menu_tables.h"
#include "screens/print/job_prompts.h"

namespace orvane {

namespace {

struct button_action {
    button_def *def;
    Evas_Smart_Cb func;
};

// Holds 24 of the 27 entries in all_buttons: but_return, but_print_ignore and but_print_abort are
// absent, so their callbacks stay untouched. Two definitions may share a callback, as
// but_print_mmc and but_print_usb do.
const button_action actions[] = {
    {&but_print_tune, _but_print_tune_cb},
    {&but_print_abort_confirm, _print_abort_confirm_cb},
    {&but_system_settings, _but_system_settings_cb},
    {&but_system_maintenance, _but_system_maintenance_cb},
    {&but_mathot_material, _but_mathot_material_cb},
    {&but_mathot_hotend, _but_mathot_hotend_cb},
    {&but_hotend_change, _but_hotend_change_cb},
    {&but_hotend_settings, _but_hotend_settings_cb},
    {&but_settings_hotend_1, _but_settings_hotend_1_cb},
    {&but_settings_hotend_2, _but_settings_hotend_2_cb},
    {&but_change_hotend_1, _but_change_hotend_1_cb},
    {&but_change_hotend_2, _but_change_hotend_2_cb},
    {&but_material_change, _but_material_change_cb},
    {&but_material_settings, _but_material_settings_cb},
    {&but_settings_material_1, _but_settings_material_1_cb},
    {&but_settings_material_2, _but_settings_material_2_cb},
    {&but_change_material_1, _but_change_material_1_cb},
    {&but_change_material_2, _but_change_material_2_cb},
    {&but_print_local, _but_print_local_cb},
    {&but_print_mmc, _but_print_usb_cb},
    {&but_print_usb, _but_print_usb_cb},
    {&but_main_print, _cb_button_main_print},
    {&but_main_mathot, _but_main_mathot_cb},
    {&but_main_system, _but_main_system_cb},
};

}  // namespace

// The size must match the entries: a shorter list would still compile, leaving null pointers at
// the end for button_actions_bind() to pass on.
button_def *const all_buttons[27] = {
    &but_return,          &but_print_ignore,        &but_print_abort,
    &but_print_tune,      &but_print_abort_confirm, &but_system_settings,
    &but_system_maintenance, &but_mathot_material,  &but_mathot_hotend,
    &but_hotend_change,   &but_hotend_settings,     &but_settings_hotend_1,
    &but_settings_hotend_2, &but_change_hotend_1,   &but_change_hotend_2,
    &but_material_change, &but_material_settings,   &but_settings_material_1,
    &but_settings_material_2, &but_change_material_1, &but_change_material_2,
    &but_print_local,     &but_print_mmc,           &but_print_usb,
    &but_main_print,      &but_main_mathot,         &but_main_system,
};

void button_actions_bind(screen_context *ctx)
{
    for (const button_action &a : actions) a.def->cb.func = a.func;
    // A new button needs an entry here too; one listed only in actions would get its callback but
    // no context.
    for (button_def *b : all_buttons) orvane_button_cb_data_set(b, ctx);
}

}  // namespace orvane
