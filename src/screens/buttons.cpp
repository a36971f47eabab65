#include "screens/buttons.h"

#include "screens/main_menu.h"
#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "screens/print/job_prompts.h"
#include "screens/files/file_browser.h"

// Marks a caption for the catalogue template; the layouts translate it when
// they build the button.
#define N_(text) text

namespace orvane {

namespace {

// One definition: no wizard label, the layout caption, the action with its
// (not yet wired) data, and the diagnostic text.
constexpr button_def def(const char *text, Evas_Smart_Cb func, const char *info)
{
    return button_def{nullptr, text, button_cb{func, {nullptr}, info}, nullptr};
}

}  // namespace

button_def but_return = def(N_("RETURN"), _cb_content_prev_set, "return button pressed");
button_def but_print_tune = def(N_("TUNE"), _but_print_tune_cb, "tune progress button pressed");
button_def but_print_abort_confirm =
    def(N_("ABORT"), _print_abort_confirm_cb, "print abort confirm button pressed");
button_def but_system_settings = def(N_("SETTINGS"), _but_system_settings_cb, nullptr);
button_def but_system_maintenance =
    def(N_("MAINTE-<br>NANCE"), _but_system_maintenance_cb, "maintenance button pressed");
button_def but_mathot_material =
    def(N_("MATERIAL"), _but_mathot_material_cb, "material button pressed");
button_def but_mathot_hotend = def(N_("HOT END"), _but_mathot_hotend_cb, "hot-end button pressed");
button_def but_hotend_change = def(N_("CHANGE"), _but_hotend_change_cb, nullptr);
button_def but_hotend_settings = def(N_("SETTINGS"), _but_hotend_settings_cb, nullptr);
button_def but_settings_hotend_1 = def(N_("HOT END 1"), _but_settings_hotend_1_cb, nullptr);
button_def but_settings_hotend_2 = def(N_("HOT END 2"), _but_settings_hotend_2_cb, nullptr);
button_def but_change_hotend_1 = def(N_("HOT END 1"), _but_change_hotend_1_cb, nullptr);
button_def but_change_hotend_2 = def(N_("HOT END 2"), _but_change_hotend_2_cb, nullptr);
button_def but_material_change = def(N_("CHANGE"), _but_material_change_cb, nullptr);
button_def but_material_settings = def(N_("SETTINGS"), _but_material_settings_cb, nullptr);
button_def but_settings_material_1 = def(N_("MATERIAL 1"), _but_settings_material_1_cb, nullptr);
button_def but_settings_material_2 = def(N_("MATERIAL 2"), _but_settings_material_2_cb, nullptr);
button_def but_change_material_1 = def(N_("MATERIAL 1"), _but_change_material_1_cb, nullptr);
button_def but_change_material_2 = def(N_("MATERIAL 2"), _but_change_material_2_cb, nullptr);
button_def but_print_local = def(N_("LOCAL"), _but_print_local_cb, "local storage button pressed");
button_def but_print_mmc = def(N_("SD"), _but_print_usb_cb, "usb storage button pressed");
button_def but_print_usb = def(N_("USB"), _but_print_usb_cb, "usb storage button pressed");
button_def but_main_print = def(N_("PRINT"), _cb_button_main_print, "print button pressed");
button_def but_main_mathot =
    def(N_("MATERIAL<br>/HOT END"), _but_main_mathot_cb, "material / hot-end button pressed");
button_def but_main_system = def(N_("SYSTEM"), _but_main_system_cb, "system button pressed");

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

}  // namespace orvane
