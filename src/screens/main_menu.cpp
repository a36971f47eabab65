#include "screens/main_menu.h"

#include <cstdio>
#include <iterator>

#include "screens/buttons.h"
#include "screens/files/file_browser.h"
#include "screens/files/storage_choice.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"
#include "screens/material_wizards.h"

namespace orvane {

Evas_Object *orvane_main_menu(Evas_Object *window, screen_context *state)
{
    state->navi = elm_naviframe_add(window);
    if (!state->navi) return nullptr;
    // The naviframe adds no back button of its own; the menus opened from here carry but_return as
    // their bottom button instead.
    elm_naviframe_prev_btn_auto_pushed_set(state->navi, EINA_FALSE);
    // A popped page is deleted together with its item, so a page pointer must not be used after
    // the pop. The storage choice relies on this deletion to free its record.
    elm_naviframe_content_preserve_on_pop_set(state->navi, EINA_FALSE);
    // The start-up wizard is the first thing shown: pushed first, so that
    // it is in place in the first frame, with the menu laid under it (no
    // page slides in at start-up).
    Evas_Object *menu = orvane_tripple_button_menu(state->navi, &but_main_print, &but_main_mathot,
                                                   &but_main_system);
    // The wizard also has to be on the stack before the next call, which places the menu beneath
    // whatever page is on top.
    ui_stack_push(state->navi, wizard_add(state->navi, &material_unload, 0, true), PAGE_WIZARD);
    ui_stack_insert_under_top(state->navi, menu, PAGE_BOTTOM);
    return state->navi;
}

void _cb_button_main_print(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    // An empty Eina list is a null pointer, so this is the case of no tracked medium: with nothing
    // to choose between, internal storage opens directly.
    if (!state->mounts) {
        menu_internal_storage(state);
        return;
    }
    // A list whose last node carries no data opens nothing.
    if (!eina_list_last_data_get(state->mounts)) return;
    // The medium mounted last decides what the second button opens. Any
    // other kind of disk: no page; the push refuses it and says so.
    ui_stack_push(state->navi, storage_choice_add(state), PAGE_NORMAL);
}

namespace {

// A screen of the button tree: its debug line (none: nothing printed) and
// its three buttons.
struct tripple_def {
    const char *line;
    button_def *left;
    button_def *right;
    button_def *bottom;
};

// Indexed by tripple_screen.
constexpr tripple_def tripple_screens[] = {
    {"Button system pressed", &but_system_settings, &but_system_maintenance, &but_return},
    {"Button matts pressed", &but_mathot_material, &but_mathot_hotend, &but_return},
    {"Button mathot hotend pressed", &but_hotend_change, &but_hotend_settings, &but_return},
    {"Button mathot material pressed", &but_material_change, &but_material_settings, &but_return},
    {"But hotend change", &but_change_hotend_1, &but_change_hotend_2, &but_return},
    {"But hotend settings", &but_settings_hotend_1, &but_settings_hotend_2, &but_return},
    {"But material change", &but_change_material_1, &but_change_material_2, &but_return},
    {"But material settings", &but_settings_material_1, &but_settings_material_2, &but_return},
    {"Button hotend change 1 pressed", &but_return, &but_return, &but_return},
    {nullptr, &but_return, &but_return, &but_return},
    {"Button matts change 1 pressed", &but_return, &but_return, &but_return},
    {"Button matts change 2 pressed", &but_return, &but_return, &but_return},
};
static_assert(std::size(tripple_screens) == TRIPPLE_COUNT, "one definition per screen");

}  // namespace

void tripple_open(void *data, tripple_screen screen)
{
    if (screen >= TRIPPLE_COUNT) return;
    const tripple_def &def = tripple_screens[screen];
    if (def.line) printf("%s\n", def.line);
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    ui_stack_push(state->navi, orvane_tripple_button_menu(state->navi, def.left, def.right, def.bottom),
                  PAGE_NORMAL);
}

template <tripple_screen screen>
void tripple_cb(void *data, Evas_Object *, void *)
{
    tripple_open(data, screen);
}

// The button callbacks the button definitions name.
template void tripple_cb<TRIPPLE_MAIN_SYSTEM>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_MAIN_MATHOT>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_MATHOT_HOTEND>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_MATHOT_MATERIAL>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_HOTEND_CHANGE>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_HOTEND_SETTINGS>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_MATERIAL_CHANGE>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_MATERIAL_SETTINGS>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_CHANGE_HOTEND_1>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_CHANGE_HOTEND_2>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_CHANGE_MATERIAL_1>(void *, Evas_Object *, void *);
template void tripple_cb<TRIPPLE_CHANGE_MATERIAL_2>(void *, Evas_Object *, void *);

}  // namespace orvane
