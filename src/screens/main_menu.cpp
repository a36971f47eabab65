/*
 * Builds the naviframe that holds the pages and answers the clicks of the three-button menus.
 * orvane_main_menu stores the naviframe in the screen context, and the callbacks find it again
 * through their data pointer, so it has to run before a button can open a page. The print callback
 * chooses its page by the tracked media; the other callbacks differ only in the debug line and the
 * button definitions they hand to _tripple_open.
 */
#include "screens/main_menu.h"

#include <cstdio>

#include "screens/buttons.h"
#include "screens/files/file_browser.h"
#include "screens/files/storage_choice.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"
#include "screens/material_wizards.h"

namespace orvane {

namespace {

// Every screen of the button tree: its debug line, then three buttons
// pushed as an ordinary page.
void _tripple_open(void *data, const char *debug, button_def *left, button_def *right,
                   button_def *bottom)
{
    auto *state = static_cast<screen_context *>(data);
    // Printed before the null check, so a press leaves its line even when no page can open.
    if (debug) printf("%s\n", debug);
    if (!state) return;
    ui_stack_push(state->navi, orvane_tripple_button_menu(state->navi, left, right, bottom),
                  PAGE_NORMAL);
}

}  // namespace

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

void _but_main_system_cb(void *data, Evas_Object *, void *)
{
    // The definitions go left, right, bottom. The new page lies above the menu it was opened from,
    // so popping it uncovers that menu again.
    _tripple_open(data, "Button system pressed", &but_system_settings, &but_system_maintenance,
                  &but_return);
}

void _but_main_mathot_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button matts pressed", &but_mathot_material, &but_mathot_hotend,
                  &but_return);
}

void _but_mathot_hotend_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button mathot hotend pressed", &but_hotend_change, &but_hotend_settings,
                  &but_return);
}

void _but_hotend_change_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "But hotend change", &but_change_hotend_1, &but_change_hotend_2,
                  &but_return);
}

void _but_hotend_settings_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "But hotend settings", &but_settings_hotend_1, &but_settings_hotend_2,
                  &but_return);
}

void _but_mathot_material_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button mathot material pressed", &but_material_change,
                  &but_material_settings, &but_return);
}

void _but_material_change_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "But material change", &but_change_material_1, &but_change_material_2,
                  &but_return);
}

void _but_material_settings_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "But material settings", &but_settings_material_1,
                  &but_settings_material_2, &but_return);
}

void _but_change_hotend_1_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button hotend change 1 pressed", &but_return, &but_return, &but_return);
}

void _but_change_hotend_2_cb(void *data, Evas_Object *, void *)
{
    // The null text skips the printf, so this page opens without a debug line.
    _tripple_open(data, nullptr, &but_return, &but_return, &but_return);
}

void _but_change_material_1_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button matts change 1 pressed", &but_return, &but_return, &but_return);
}

void _but_change_material_2_cb(void *data, Evas_Object *, void *)
{
    _tripple_open(data, "Button matts change 2 pressed", &but_return, &but_return, &but_return);
}

}  // namespace orvane
