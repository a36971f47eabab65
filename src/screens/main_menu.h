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

void _cb_button_main_print(void *data, Evas_Object *obj, void *event_info);

// The screens of the button tree behind the main menu: three buttons each,
// pushed as an ordinary page; one table in the module names them.
enum tripple_screen {
    TRIPPLE_MAIN_SYSTEM,
    TRIPPLE_MAIN_MATHOT,
    TRIPPLE_MATHOT_HOTEND,
    TRIPPLE_MATHOT_MATERIAL,
    TRIPPLE_HOTEND_CHANGE,
    TRIPPLE_HOTEND_SETTINGS,
    TRIPPLE_MATERIAL_CHANGE,
    TRIPPLE_MATERIAL_SETTINGS,
    TRIPPLE_CHANGE_HOTEND_1,
    TRIPPLE_CHANGE_HOTEND_2,
    TRIPPLE_CHANGE_MATERIAL_1,
    TRIPPLE_CHANGE_MATERIAL_2,
    TRIPPLE_COUNT
};

// Prints the screen's debug line and pushes it (data: the screen context).
void tripple_open(void *data, tripple_screen screen);

// The button callback that opens screen, for the button definitions.
template <tripple_screen screen>
void tripple_cb(void *data, Evas_Object *obj, void *event_info);

constexpr Evas_Smart_Cb _but_main_system_cb = tripple_cb<TRIPPLE_MAIN_SYSTEM>;
constexpr Evas_Smart_Cb _but_main_mathot_cb = tripple_cb<TRIPPLE_MAIN_MATHOT>;
constexpr Evas_Smart_Cb _but_mathot_hotend_cb = tripple_cb<TRIPPLE_MATHOT_HOTEND>;
constexpr Evas_Smart_Cb _but_mathot_material_cb = tripple_cb<TRIPPLE_MATHOT_MATERIAL>;
constexpr Evas_Smart_Cb _but_hotend_change_cb = tripple_cb<TRIPPLE_HOTEND_CHANGE>;
constexpr Evas_Smart_Cb _but_hotend_settings_cb = tripple_cb<TRIPPLE_HOTEND_SETTINGS>;
constexpr Evas_Smart_Cb _but_material_change_cb = tripple_cb<TRIPPLE_MATERIAL_CHANGE>;
constexpr Evas_Smart_Cb _but_material_settings_cb = tripple_cb<TRIPPLE_MATERIAL_SETTINGS>;
constexpr Evas_Smart_Cb _but_change_hotend_1_cb = tripple_cb<TRIPPLE_CHANGE_HOTEND_1>;
constexpr Evas_Smart_Cb _but_change_hotend_2_cb = tripple_cb<TRIPPLE_CHANGE_HOTEND_2>;
constexpr Evas_Smart_Cb _but_change_material_1_cb = tripple_cb<TRIPPLE_CHANGE_MATERIAL_1>;
constexpr Evas_Smart_Cb _but_change_material_2_cb = tripple_cb<TRIPPLE_CHANGE_MATERIAL_2>;

}  // namespace orvane
