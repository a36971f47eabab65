#include "screens/material_wizards.h"

#include <cstring>
#include <libintl.h>

#include "core/log.h"
#include "printer/requests.h"
#include "screens/message_page.h"
#include "screens/wizard_heating.h"
#include "ui/ui_stack.h"

// Marks a text for the catalogue; it is translated where it is shown.
#define N_(text) text

namespace orvane {

namespace {

// The heating page is built once the nozzle is chosen (nr: 0 left, 1
// right): it starts the wizard's procedure for that nozzle.
void _unload_heat_start(uint_fast32_t nr)
{
    procedure_start_hotend(PROC_MATERIAL_UNLOAD, static_cast<int32_t>(nr));
}

void _load_heat_start(uint_fast32_t nr)
{
    procedure_start_hotend(PROC_MATERIAL_LOAD, static_cast<int32_t>(nr));
}

// What the heating page says per step of the wizard's procedure: the
// nozzle heats first, then the material moves.
constexpr heating_step_text unload_steps[] = {
    {STEP_HEATING, N_("Heating nozzle<br>for removal.")},
    {STEP_SWITCHING, N_("Removing<br>material.")},
};
constexpr heating_step_text load_steps[] = {
    {STEP_HEATING, N_("Heating nozzle<br>for insertion.")},
    {STEP_SWITCHING, N_("Inserting<br>material.")},
};

void _unload_heating_built(const wizard_page_parts *parts)
{
    wizard_heating_follow(parts, &procedures[PROC_MATERIAL_UNLOAD], unload_steps);
}

void _load_heating_built(const wizard_page_parts *parts)
{
    wizard_heating_follow(parts, &procedures[PROC_MATERIAL_LOAD], load_steps);
}

// Leaving the heating page stops the procedure it started, then leaves
// the wizard as every skip does.
void _heating_skip_cb(void *data, Evas_Object *obj, void *event_info)
{
    auto *record = static_cast<_wizard_next_cb_data *>(data);
    procedure_key key = record && record->wizard ? record->wizard->proc_key : PROC_NONE;
    if (key > PROC_NONE && key < PROC_LAST) {
        procedure_data *procedure = &procedures[key];
        if (const procedure_msg *abort = procedure_msg_get(procedure, PROC_MSG_ABORT))
            procedure_message(procedure, abort);
    }
    _wizard_skip_cb(data, obj, event_info);
}

constexpr button_def wizard_button(const char *label, Evas_Smart_Cb func, uint_fast32_t nr = 0)
{
    button_def b{label, nullptr, button_cb{func, {nullptr}, nullptr}, nullptr};
    b.cb.nr = nr;
    return b;
}

constexpr button_def NO_BUTTON{};

constexpr wizard_screen screen(wizard_type type, const char *text, button_def prev,
                               button_def next, void (*func)(uint_fast32_t) = nullptr,
                               void (*built)(const wizard_page_parts *) = nullptr)
{
    return wizard_screen{type, text, prev, next, func, nullptr, built};
}

wizard_screen unload_screens[] = {
    screen(WIZARD_NONE, N_("To remove material<br>we need to do stuff"),
           wizard_button(N_("Skip Wiz."), _wizard_skip_cb),
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_NONE, N_("Choose a nozzle<br>to remove<br>material from"),
           wizard_button(N_("Left"), _wizard_next_cb, 0), wizard_button(N_("Right"), _wizard_next_cb, 1)),
    screen(WIZARD_PROGRESS, N_("Heating nozzle<br>for removal."),
           wizard_button(N_("Skip Wiz."), _heating_skip_cb), NO_BUTTON, _unload_heat_start,
           _unload_heating_built),
    screen(WIZARD_NONE, N_("Material has<br>been removed."), NO_BUTTON,
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_END, nullptr, NO_BUTTON, NO_BUTTON),
};

// The insert wizard mirrors the removal wizard: "Right" stands for the
// second nozzle (1) as it does there, and the wizard names its procedure.
wizard_screen load_screens[] = {
    screen(WIZARD_NONE, N_("To insert material<br>we need to do stuff"),
           wizard_button(N_("Skip Wiz."), _wizard_skip_cb),
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_NONE, N_("Choose a nozzle<br>to insert<br>material into"),
           wizard_button(N_("Left"), _wizard_next_cb, 0), wizard_button(N_("Right"), _wizard_next_cb, 1)),
    screen(WIZARD_PROGRESS, N_("Heating nozzle<br>for insertion."),
           wizard_button(N_("Abort Wiz."), _heating_skip_cb), NO_BUTTON, _load_heat_start,
           _load_heating_built),
    screen(WIZARD_NONE, N_("Material has<br>been inserted."), NO_BUTTON,
           wizard_button(N_("Continue"), _wizard_next_cb)),
    screen(WIZARD_END, nullptr, NO_BUTTON, NO_BUTTON),
};

}  // namespace

wizard_data material_unload = {0, N_("Remove Material"), PROC_MATERIAL_UNLOAD, unload_screens};
wizard_data material_load = {0, N_("Insert Material"), PROC_MATERIAL_LOAD, load_screens};

void wizard_init_all()
{
    wizard_init(&material_load);
    wizard_init(&material_unload);
}

void ui_init()
{
    wizard_init_all();
}

void material_wizard_step(Evas_Object *navi, procedure_data *procedure)
{
    wizard_heating_step(navi, procedure);
}

namespace {

// What the last page says when the procedure did not run to its end (the
// printer stopped it, raised an error or restarted).
const char *_not_done_text(const wizard_data *wizard)
{
    return wizard == &material_load ? N_("Material was<br>not inserted.") : N_("Material was<br>not removed.");
}

// The label below root that shows the translation of text, or null.
Evas_Object *_label_with_text(Evas_Object *root, const char *text)
{
    if (!root || !text) return nullptr;
    const char *type = elm_object_widget_type_get(root);
    if (type && strcmp(type, "Elm_Label") == 0) {
        const char *shown = elm_object_text_get(root);
        if (shown && strcmp(shown, gettext(text)) == 0) return root;
    }
    Evas_Object *found = nullptr;
    Eina_List *members = evas_object_smart_members_get(root);
    void *m;
    EINA_LIST_FREE(members, m) {
        if (!found) found = _label_with_text(static_cast<Evas_Object *>(m), text);
    }
    return found;
}

// The topmost wizard page (pages opened over the wizard meanwhile, an
// error page, may cover it), or null.
Elm_Object_Item *_top_wizard_item(Evas_Object *navi)
{
    Elm_Object_Item *item = nullptr;
    Eina_List *items = elm_naviframe_items_get(navi);   // bottom first
    for (Eina_List *l = eina_list_last(items); l; l = eina_list_prev(l)) {
        auto *it = static_cast<Elm_Object_Item *>(eina_list_data_get(l));
        if (ui_stack_page_state_get(it) == PAGE_WIZARD) {
            item = it;
            break;
        }
    }
    eina_list_free(items);
    return item;
}

}  // namespace

void material_wizard_error(Evas_Object *navi)
{
    wizard_heating_error(navi);
}

void material_wizard_printer_gone(Evas_Object *navi, const char *text)
{
    wizard_heating_printer_gone(navi, text);
}

void material_wizard_start_refused(Evas_Object *navi, procedure_key key, const char *reason)
{
    if (!navi) return;
    Elm_Object_Item *item = _top_wizard_item(navi);
    wizard_data *wizard = nullptr;
    uint_fast8_t page = 0;
    if (!item || !wizard_page_get(elm_object_item_content_get(item), &wizard, &page) ||
        wizard->proc_key != key || wizard->screens[page].type != WIZARD_PROGRESS)
        return;
    INF("Wizard %s: procedure not started", wizard->title ? wizard->title : "");
    // The pages after the wizard's first go; OK on the message shows it.
    Eina_List *items = elm_naviframe_items_get(navi);   // bottom first
    for (Eina_List *l = eina_list_last(items); l; l = eina_list_prev(l)) {
        auto *it = static_cast<Elm_Object_Item *>(eina_list_data_get(l));
        if (ui_stack_page_state_get(it) != PAGE_WIZARD) continue;   // pages over the wizard stay
        wizard_data *w = nullptr;
        uint_fast8_t p = 0;
        if (!wizard_page_get(elm_object_item_content_get(it), &w, &p) || w != wizard || p == 0) break;
        ui_stack_page_state_set(it, PAGE_INVALID);
    }
    eina_list_free(items);
    message_page_push(navi, gettext("Could not start"), reason, MESSAGE_OK_BACK);
}

void material_wizard_finished(Evas_Object *navi, procedure_key key, bool ended_well)
{
    bool done = key > PROC_NONE && key < PROC_LAST && wizard_heating_finished(navi, &procedures[key]);
    if (!navi) return;
    Elm_Object_Item *item = _top_wizard_item(navi);
    if (!item) return;
    wizard_data *wizard = nullptr;
    uint_fast8_t page = 0;
    if (!wizard_page_get(elm_object_item_content_get(item), &wizard, &page)) return;
    if (wizard->proc_key != key || wizard->screens[page].type != WIZARD_PROGRESS) return;
    done = done && ended_well;
    INF("Wizard %s: procedure %s", wizard->title ? wizard->title : "", done ? "done" : "did not finish");
    // The page after the heating one goes on with the same nozzle.
    uint_fast32_t nr = 0;
    wizard_page_nr_get(elm_object_item_content_get(item), &nr);
    Evas_Object *next = wizard_add(navi, wizard, static_cast<uint_fast8_t>(page + 1), true, nr);
    if (next && !done) {
        // The wizard's last page, saying what became of it.
        if (Evas_Object *label = _label_with_text(next, wizard->screens[page + 1].text))
            elm_object_text_set(label, gettext(_not_done_text(wizard)));
    }
    if (item == elm_naviframe_top_item_get(navi)) {
        ui_stack_push(navi, next, PAGE_WIZARD);
        return;
    }
    // Covered: the wizard's next page waits above the heating page, shown
    // once the pages over it are gone.
    if (!next) return;
    Elm_Object_Item *laid = elm_naviframe_item_insert_after(navi, item, nullptr, nullptr, nullptr, next, nullptr);
    if (!laid) {
        evas_object_del(next);
        return;
    }
    elm_naviframe_item_title_enabled_set(laid, EINA_FALSE, EINA_FALSE);
    ui_stack_page_state_set(laid, PAGE_WIZARD);
}

}  // namespace orvane
