#include "printer/lifecycle.h"

#include <cstring>

#include "core/dbus_util.h"
#include "core/log.h"
#include "screens/print/job_prompts.h"
#include "printer/print_data.h"
#include "screens/print/print_screens.h"
#include "printer/metadata.h"
#include "screens/print/procedure_progress.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// The naviframe items of the print progress page and of the clean-bed
// prompt while they exist.
Elm_Object_Item *_progress_item;
Elm_Object_Item *_clean_bed_item;

void _progress_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info == _progress_item) _progress_item = nullptr;
}

void _clean_bed_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info == _clean_bed_item) _clean_bed_item = nullptr;
}

// The clean-up step reported again while its prompt is up keeps that one
// prompt, so one "Print removed" ends it.
void _clean_bed_push(orvane_data *orvane)
{
    ui_stack_page_invalidate(orvane->navi, PAGE_PRINTING);
    if (_clean_bed_item) {
        INF("Clean bed prompt already shown");
        return;
    }
    Elm_Object_Item *item = ui_stack_push(orvane->navi, orvane_clean_print_bed(orvane), PAGE_NORMAL);
    if (!item) return;
    elm_object_item_del_cb_set(item, _clean_bed_item_del);
    _clean_bed_item = item;
}

// Reads a signal body "ss" into key and step; logs and refuses any other.
bool _key_step_get(const Eldbus_Message *msg, const char **key, const char **step)
{
    if (dbus_msg_is_error(msg)) return false;
    if (!dbus_msg_signature_is(msg, "ss") || !eldbus_message_arguments_get(msg, "ss", key, step)) {
        ERR("Message content does not match expected \"ss\" signature. (%s)",
            dbus_msg_signature(msg));
        return false;
    }
    return true;
}

void _print_progress_push(procedure_data *procedure, orvane_data *orvane)
{
    // PRINTING reported again while the progress page is still up (and not
    // yet passed over as a finished print's page) keeps that page.
    if (_progress_item && ui_stack_page_state_get(_progress_item) == PAGE_PRINTING &&
        orvane->progress_data_refresh) {
        INF("Print progress page already shown");
        return;
    }
    Evas_Object *content = orvane_print_progress(
        orvane->navi, orvane, static_cast<print_data *>(procedure->meta));
    Elm_Object_Item *item = ui_stack_push(orvane->navi, content, PAGE_PRINTING);
    if (!item) return;
    elm_naviframe_item_pop_cb_set(item, _print_progress_cleanup, orvane);
    elm_object_item_del_cb_set(item, _progress_item_del);
    _progress_item = item;
}

}  // namespace

void _on_get_available_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *orvane = static_cast<orvane_data *>(data);
    if (dbus_msg_is_error(msg)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a(sb)") ||
        !eldbus_message_arguments_get(msg, "a(sb)", &array)) {
        ERR("Message content does not match expected \"a(sb)\" signature.");
        return;
    }
    procedure_data *table = orvane && orvane->procedures ? orvane->procedures : procedures;
    Eldbus_Message_Iter *record = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'r', &record)) {
        const char *key = nullptr;
        Eina_Bool executable = EINA_FALSE;
        if (!eldbus_message_iter_arguments_get(record, "sb", &key, &executable)) continue;
        bool found = false;
        for (int i = 0; i < PROC_LAST; i++) {
            if (!table[i].key || strcmp(table[i].key, key) != 0) continue;
            table[i].available = true;
            table[i].executable = executable;
            found = true;
        }
        if (!found) WRN("Procedure not found: '%s'", key);
    }
}

void _on_get_active_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *orvane = static_cast<orvane_data *>(data);
    if (dbus_msg_is_error(msg)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a(ss)") ||
        !eldbus_message_arguments_get(msg, "a(ss)", &array)) {
        ERR("Message content does not match expected \"a(ss)\" signature.");
        return;
    }
    Eldbus_Message_Iter *record = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'r', &record)) {
        const char *key = nullptr, *step = nullptr;
        if (!eldbus_message_iter_arguments_get(record, "ss", &key, &step)) continue;
        ERR("Key '%s' step '%s'", key, step);
        procedure_data *procedure = procedure_get(key);
        if (!procedure) {
            // One record the client does not know must not hide the others
            // (a running print listed after it).
            ERR("Unknown procedure %s", key);
            continue;
        }
        procedure->status = PROC_ACTIVE;
        procedure->step_active = procedure_step_get(procedure, step);
        if (!procedure->step_active) {
            ERR("Unknown step %s in procedure %s", step, key);
            continue;
        }
        procedure_process_step(procedure, orvane);
    }
}

void _on_procedure_start_ret(void *data, const Eldbus_Message *msg)
{
    auto *orvane = static_cast<orvane_data *>(data);
    const char *key = nullptr, *step = nullptr;
    if (!_key_step_get(msg, &key, &step)) return;
    ERR("Key '%s' step '%s'", key, step);
    procedure_data *procedure = procedure_get(key);
    if (!procedure) {
        ERR("Unknown procedure %s", key);
        return;
    }
    procedure->status = PROC_ACTIVE;
    procedure->step_active = procedure_step_get(procedure, step);
    if (!procedure->step_active) {
        ERR("Unknown step %s in procedure %s", step, key);
        return;
    }
    procedure_process_step(procedure, orvane);
}

void _on_procedure_next_step_ret(void *data, const Eldbus_Message *msg)
{
    auto *orvane = static_cast<orvane_data *>(data);
    const char *key = nullptr, *step = nullptr;
    if (!_key_step_get(msg, &key, &step)) return;
    ERR("next: Key '%s' step '%s'", key, step);
    procedure_data *procedure = procedure_get(key);
    if (!procedure) {
        WRN("Unknown procedure, %s.", key);
        return;
    }
    procedure->step_active = procedure_step_get(procedure, step);
    if (!procedure->step_active) {
        ERR("Unknown step %s in procedure %s", step, key);
        return;
    }
    procedure_process_step(procedure, orvane);
}

void _on_procedure_finished_ret(void *data, const Eldbus_Message *msg)
{
    auto *orvane = static_cast<orvane_data *>(data);
    if (dbus_msg_is_error(msg)) return;
    const char *key = nullptr;
    if (!dbus_msg_signature_is(msg, "s") || !eldbus_message_arguments_get(msg, "s", &key)) {
        ERR("Message content does not match expected \"s\" signature. (%s)",
            dbus_msg_signature(msg));
        return;
    }
    ERR("finshed Key '%s'", key);
    procedure_data *procedure = procedure_get(key);
    if (!procedure) {
        ERR("Unknown procedure %s", key);
        return;
    }
    procedure->step_active = nullptr;
    procedure->status = PROC_FINISHED;
    procedure_process_step(procedure, orvane);
}

void procedure_process_step(procedure_data *procedure, orvane_data *orvane)
{
    if (!procedure || !procedure->step_active || !orvane) return;
    CRI("%s", procedure->step_active->key);

    switch (procedure->step_active->step) {
    case STEP_PRINTING:
        _print_progress_push(procedure, orvane);
        break;
    case PROC_WAIT_FOR_CLEANUP:
        _clean_bed_push(orvane);
        break;
    case STEP_FIRMWARE_UPDATE_WRITING:
        procedure_metadata_poll(procedure, true);
        ui_stack_push(orvane->navi, ui_widget_progress(orvane->navi, procedure), PAGE_NORMAL);
        break;
    default:
        break;
    }
}

Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *)
{
    orvane_print_data_clear(static_cast<orvane_data *>(data));
    return EINA_TRUE;
}

}  // namespace orvane
