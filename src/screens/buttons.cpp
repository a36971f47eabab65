#include "screens/buttons.h"

#include "screens/screen_context.h"

// Marks a caption for the catalogue template; the layouts translate it when
// they build the button.
#define N_(text) text

namespace orvane {

namespace {

// One definition: no wizard label, the layout caption, and the diagnostic
// text; the action and its data are bound at start-up.
constexpr button_def def(const char *text, const char *info)
{
    return button_def{nullptr, text, button_cb{nullptr, {nullptr}, info}, nullptr};
}

}  // namespace

// Going back is the same on every page, so RETURN knows its action here.
button_def but_return{nullptr, N_("RETURN"), button_cb{_cb_content_prev_set, {nullptr}, "return button pressed"},
                      nullptr};
button_def but_print_tune = def(N_("TUNE"), "tune progress button pressed");
button_def but_print_abort_confirm =
    def(N_("ABORT"), "print abort confirm button pressed");
button_def but_system_settings = def(N_("SETTINGS"), nullptr);
button_def but_system_maintenance =
    def(N_("MAINTE-<br>NANCE"), "maintenance button pressed");
button_def but_mathot_material =
    def(N_("MATERIAL"), "material button pressed");
button_def but_mathot_hotend = def(N_("HOT END"), "hot-end button pressed");
button_def but_hotend_change = def(N_("CHANGE"), nullptr);
button_def but_hotend_settings = def(N_("SETTINGS"), nullptr);
button_def but_settings_hotend_1 = def(N_("HOT END 1"), nullptr);
button_def but_settings_hotend_2 = def(N_("HOT END 2"), nullptr);
button_def but_change_hotend_1 = def(N_("HOT END 1"), nullptr);
button_def but_change_hotend_2 = def(N_("HOT END 2"), nullptr);
button_def but_material_change = def(N_("CHANGE"), nullptr);
button_def but_material_settings = def(N_("SETTINGS"), nullptr);
button_def but_settings_material_1 = def(N_("MATERIAL 1"), nullptr);
button_def but_settings_material_2 = def(N_("MATERIAL 2"), nullptr);
button_def but_change_material_1 = def(N_("MATERIAL 1"), nullptr);
button_def but_change_material_2 = def(N_("MATERIAL 2"), nullptr);
button_def but_print_local = def(N_("LOCAL"), "local storage button pressed");
button_def but_print_mmc = def(N_("SD"), "usb storage button pressed");
button_def but_print_usb = def(N_("USB"), "usb storage button pressed");
button_def but_main_print = def(N_("PRINT"), "print button pressed");
button_def but_main_mathot =
    def(N_("MATERIAL<br>/HOT END"), "material / hot-end button pressed");
button_def but_main_system = def(N_("SYSTEM"), "system button pressed");


}  // namespace orvane
