#include "printer/lifecycle.h"

#include <cstring>
#include <vector>

#include "core/dbus_util.h"
#include "core/log.h"
#include "printer/printer_events.h"

namespace orvane {

namespace {

// Reads a signal body "ss" into key and step; logs and refuses any other.
bool _key_step_get(const Eldbus_Message *msg, const char **key, const char **step)
{
    if (dbus_msg_is_error(msg)) return false;
    // The strings stay owned by msg, so a caller must copy whatever has to outlive its handler.
    if (!dbus_msg_signature_is(msg, "ss") || !eldbus_message_arguments_get(msg, "ss", key, step)) {
        ERR("Message content does not match expected \"ss\" signature. (%s)",
            dbus_msg_signature(msg));
        return false;
    }
    return true;
}

// Lines a long list would repeat once per record: the first is logged as
// it comes, the others are counted and summed up in one line at the end,
// so that a service listing thousands of records floods no log.
struct repeated_line {
    unsigned count = 0;
    bool first() { return count++ == 0; }
};

// The step of procedure changes (or it starts or ends): a run of repeats
// of the step it leaves is summed up. The first repeat is logged as it
// comes, the others are counted until the step changes.
void _step_changes(procedure_data *procedure)
{
    unsigned &repeats = procedure->step_repeats;
    if (repeats > 1)
        INF("Step %s of %s was repeated %u times", procedure->step_active ? procedure->step_active->key : "?",
            procedure->key, repeats);
    repeats = 0;
}

// The procedure enters entry, a step of its table (null: one its table
// does not have): a run of repeats of the step it leaves is summed up,
// step_active names the new one, and the listener hears it. False for a
// step the table does not have; the caller says so.
bool _step_enter(procedure_data *procedure, const procedure_step *entry)
{
    _step_changes(procedure);
    procedure->step_active = entry;
    if (!entry) return false;
    procedure_process_step(procedure);
    return true;
}

// False from the printer service's leaving until a new owner is asked for
// its state.
bool _answering = true;

}  // namespace

bool printer_answering()
{
    return _answering;
}

void printer_service_gone()
{
    if (!_answering) return;
    _answering = false;
    WRN("Printer service is not answering");
    printer_report_service_gone();
}

void printer_service_back()
{
    _answering = true;
}

void _on_get_available_procedures_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a(sb)") ||
        !eldbus_message_arguments_get(msg, "a(sb)", &array)) {
        ERR("Message content does not match expected \"a(sb)\" signature.");
        return;
    }
    procedure_data *table = procedures;
    repeated_line unknown;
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
        if (!found && unknown.first()) WRN("Procedure not found: '%s'", key);
    }
    if (unknown.count > 1) WRN("%u more procedures not found", unknown.count - 1);
}

void _on_get_active_procedures_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a(ss)") ||
        !eldbus_message_arguments_get(msg, "a(ss)", &array)) {
        ERR("Message content does not match expected \"a(ss)\" signature.");
        return;
    }
    // Each procedure once: a record of a procedure already listed is
    // counted, not applied again. The service lists what it runs now: a
    // procedure followed as running that it does not list ended while the
    // client could not see it.
    std::vector<bool> listed(PROC_LAST, false);
    repeated_line unknown, unknown_step, again;
    Eldbus_Message_Iter *record = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'r', &record)) {
        const char *key = nullptr, *step = nullptr;
        if (!eldbus_message_iter_arguments_get(record, "ss", &key, &step)) continue;
        procedure_data *procedure = procedure_get(key);
        if (!procedure) {
            // One record the client does not know must not hide the others
            // (a running print listed after it).
            if (unknown.first()) {
                ERR("Key '%s' step '%s'", key, step);
                ERR("Unknown procedure %s", key);
            }
            continue;
        }
        ptrdiff_t index = procedure - procedures;
        if (index >= 0 && index < PROC_LAST) {
            if (listed[static_cast<size_t>(index)]) {
                again.count++;
                continue;
            }
            listed[static_cast<size_t>(index)] = true;
        }
        ERR("Key '%s' step '%s'", key, step);
        procedure->status = PROC_ACTIVE;
        if (!_step_enter(procedure, procedure_step_get(procedure, step)) && unknown_step.first())
            ERR("Unknown step %s in procedure %s", step, key);
    }
    if (unknown.count > 1) ERR("%u more records of unknown procedures", unknown.count - 1);
    if (unknown_step.count > 1) ERR("%u more records of unknown steps", unknown_step.count - 1);
    if (again.count) WRN("%u records of procedures already listed, not applied", again.count);
    for (int k = 0; k < PROC_LAST; k++) {
        procedure_data *procedure = &procedures[k];
        if (listed[k] || procedure->status != PROC_ACTIVE) continue;
        WRN("Procedure %s is no longer running: it ended without its clean-up", procedure->key);
        procedure->step_active = nullptr;
        procedure->status = PROC_FINISHED;
        printer_report_lost(procedure);
    }
}

void _on_procedure_start_ret(void *, const Eldbus_Message *msg)
{
    const char *key = nullptr, *step = nullptr;
    if (!_key_step_get(msg, &key, &step)) return;
    ERR("Key '%s' step '%s'", key, step);
    procedure_data *procedure = procedure_get(key);
    if (!procedure) {
        ERR("Unknown procedure %s", key);
        return;
    }
    procedure->status = PROC_ACTIVE;
    if (!_step_enter(procedure, procedure_step_get(procedure, step)))
        ERR("Unknown step %s in procedure %s", step, key);
}

void _on_procedure_next_step_ret(void *, const Eldbus_Message *msg)
{
    const char *key = nullptr, *step = nullptr;
    if (!_key_step_get(msg, &key, &step)) return;
    procedure_data *procedure = procedure_get(key);
    const procedure_step *entry = procedure ? procedure_step_get(procedure, step) : nullptr;
    if (entry && entry == procedure->step_active) {
        // The same step again (a printer that reports its step over and
        // over): logged once, then counted; the listener still hears it.
        if (procedure->step_repeats++ == 0)
            INF("next: Key '%s' step '%s' again; further repeats are counted", key, step);
        printer_report_step(procedure);
        return;
    }
    ERR("next: Key '%s' step '%s'", key, step);
    if (!procedure) {
        WRN("Unknown procedure, %s.", key);
        return;
    }
    if (!_step_enter(procedure, entry)) ERR("Unknown step %s in procedure %s", step, key);
}

void _on_procedure_finished_ret(void *, const Eldbus_Message *msg)
{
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
    _step_changes(procedure);
    procedure->step_active = nullptr;
    procedure->status = PROC_FINISHED;
    printer_report_finished(procedure);
}

// Reports the step the record currently holds. A null procedure or step returns silently, which
// also guards the key read for the log line.
void procedure_process_step(procedure_data *procedure)
{
    if (!procedure || !procedure->step_active) return;
    CRI("%s", procedure->step_active->key);
    printer_report_step(procedure);
}

}  // namespace orvane
