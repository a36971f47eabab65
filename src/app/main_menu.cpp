/*
 * Creates the naviframe that holds the page stack, keeps it in state->navi and pushes a plain
 * label as its bottom page. The button callbacks below have empty bodies.
 */
#include "app/main_menu.h"

#include "ui/ui_stack.h"

namespace orvane {

Evas_Object *orvane_main_menu(Evas_Object *window, orvane_data *state)
{
    state->navi = elm_naviframe_add(window);
    // On failure state->navi is left null as well.
    if (!state->navi) return nullptr;
    // Pushed pages get no automatic back button from the toolkit.
    elm_naviframe_prev_btn_auto_pushed_set(state->navi, EINA_FALSE);
    // Popping a page deletes its content, so widget pointers into it must not be used afterwards.
    elm_naviframe_content_preserve_on_pop_set(state->navi, EINA_FALSE);
    Evas_Object *label = elm_label_add(state->navi);
    elm_object_text_set(label, "orvane");
    evas_object_show(label);
    ui_stack_push(state->navi, label, PAGE_BOTTOM);
    return state->navi;
}

void _cb_button_main_print(void *, Evas_Object *, void *) {}
void _but_main_system_cb(void *, Evas_Object *, void *) {}
void _but_main_mathot_cb(void *, Evas_Object *, void *) {}
void _but_mathot_hotend_cb(void *, Evas_Object *, void *) {}
void _but_mathot_material_cb(void *, Evas_Object *, void *) {}
void _but_hotend_change_cb(void *, Evas_Object *, void *) {}
void _but_hotend_settings_cb(void *, Evas_Object *, void *) {}
void _but_material_change_cb(void *, Evas_Object *, void *) {}
void _but_material_settings_cb(void *, Evas_Object *, void *) {}
void _but_change_hotend_1_cb(void *, Evas_Object *, void *) {}
void _but_change_hotend_2_cb(void *, Evas_Object *, void *) {}
void _but_change_material_1_cb(void *, Evas_Object *, void *) {}
void _but_change_material_2_cb(void *, Evas_Object *, void *) {}

}  // namespace orvane
