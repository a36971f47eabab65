#include "printer/metadata.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/settings_data.h"
#include "printer/print_data.h"
#include "printer/printer_events.h"

namespace orvane {

namespace {

// Members of the printer interface this file speaks.
constexpr const char METHOD_GET_METADATA[] = "getProcedureMetaData";

// Marks a request whose answer is no longer wanted.
constexpr const char DROPPED_KEY[] = "orvane.metadata.dropped";

// The variant's signature, released when the holder goes.
struct var_sig {
    char *text;
    explicit var_sig(Eldbus_Message_Iter *var) : text(eldbus_message_iter_signature_get(var)) {}
    ~var_sig() { free(text); }
    var_sig(const var_sig &) = delete;
    var_sig &operator=(const var_sig &) = delete;
    const char *c_str() const { return text ? text : ""; }
    bool is(const char *sig) const { return text && strcmp(text, sig) == 0; }
};

Eina_Bool _timer_metadata_poll_cb(void *data)
{
    procedure_metadata_get(static_cast<procedure_data *>(data));
    return ECORE_CALLBACK_RENEW;
}

// A slider's record counts the answers and failures its page waits on.
settings_dial_data *dial_of(procedure_data *procedure)
{
    return procedure_meta_type_get(procedure) == PROC_META_SLIDER ? procedure_dial(procedure) : nullptr;
}

void _get_meta_cur_tar(procedure_data *procedure, const char *key, Eldbus_Message_Iter *var)
{
    settings_dial_data *dial = procedure_dial(procedure);
    if (!dial) {
        ERR("dial_data should not be null");
        return;
    }
    double *dest = nullptr;
    if (strcmp(key, "target") == 0) dest = &dial->value;
    else if (strcmp(key, "current") == 0) dest = &dial->value_end;
    if (!dest) return;
    var_sig sig(var);
    double value = 0;
    if (!sig.is("d") || !eldbus_message_iter_arguments_get(var, "d", &value)) {
        ERR("Message signature does not match \"d\", got %s", sig.c_str());
        return;
    }
    // NaN and infinity mean nothing on a dial: a target is not taken, a
    // current value becomes unknown (a figure from an earlier reply would
    // be stale).
    if (!std::isfinite(value)) {
        ERR("Metadata %s of %s is not a finite number (%f): refused", key,
            procedure->key ? procedure->key : "", value);
        if (dest == &dial->value_end) dial->value_end = -1;
        return;
    }
    *dest = value;
    if (dest == &dial->value_end) dial->currents++;
}

void _get_meta_progress(procedure_data *procedure, const char *key, Eldbus_Message_Iter *var)
{
    print_data *print = procedure_progress(procedure);
    if (!print) {
        ERR("dial_data should not be null");
        return;
    }
    var_sig sig(var);
    if (strcmp(key, "jobname") == 0) {
        const char *name = nullptr;
        if (!sig.is("s") || !eldbus_message_iter_arguments_get(var, "s", &name) || !name) {
            ERR("Message signature does not match \"s\", got %s", sig.c_str());
            return;
        }
        size_t len = strlen(name) + 1;
        auto *copy = static_cast<char *>(realloc(print->jobname, len));
        if (!copy) return;  // the old name stays
        memcpy(copy, name, len);
        print->jobname = copy;
    } else if (strcmp(key, "time") == 0 || strcmp(key, "time_total") == 0) {
        int32_t *dest = key[4] ? &print->total_time : &print->time;
        if (!sig.is("i") || !eldbus_message_iter_arguments_get(var, "i", dest))
            ERR("Message signature does not match \"i\", got %s", sig.c_str());
    } else if (strcmp(key, "progress") == 0) {
        if (!sig.is("d") || !eldbus_message_iter_arguments_get(var, "d", &print->value))
            ERR("Message signature does not match \"d\", got %s", sig.c_str());
    }
}

// Stores one metadata entry (key, variant) into the procedure's bound record.
void parse_entry(procedure_data *procedure, const char *key, Eldbus_Message_Iter *var)
{
    switch (procedure->parser) {
    case META_PARSER_CUR_TAR: _get_meta_cur_tar(procedure, key, var); break;
    case META_PARSER_PROGRESS: _get_meta_progress(procedure, key, var); break;
    case META_PARSER_NONE: break;
    }
}

// Reads the dictionary of msg into the procedure's record; true when the
// body was the dictionary the parsers read.
bool metadata_apply(procedure_data *procedure, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) {
        // A page waiting on the printer tells the user it does not answer.
        if (settings_dial_data *dial = dial_of(procedure)) dial->failures++;
        return false;
    }
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, "a{sv}") || !eldbus_message_arguments_get(msg, "a{sv}", &array)) {
        ERR("Message content does not match expected \"a{sv}\" signature. (%s)",
            dbus_msg_signature(msg));
        return false;
    }
    if (!procedure || procedure->parser == META_PARSER_NONE) return false;
    Eldbus_Message_Iter *entry = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'e', &entry)) {
        const char *key = nullptr;
        Eldbus_Message_Iter *var = nullptr;
        if (!eldbus_message_iter_arguments_get(entry, "sv", &key, &var) || !key) continue;
        parse_entry(procedure, key, var);
    }
    return true;
}

}  // namespace

Eldbus_Pending *procedure_metadata_get(procedure_data *procedure)
{
    Eldbus_Proxy *proxy = procedures_proxy_get();
    if (!proxy || !procedure || !procedure->key) return nullptr;
    // The request still under way stands for this one.
    if (procedure->metadata_pending) return procedure->metadata_pending;
    procedure->metadata_pending = eldbus_proxy_call(proxy, METHOD_GET_METADATA,
                                                    on_method_get_procedure_metadata_ret, procedure,
                                                    procedure->metadata_timeout_ms, "s", procedure->key);
    return procedure->metadata_pending;
}

void procedure_metadata_timeout_set(procedure_data *procedure, double ms)
{
    if (procedure) procedure->metadata_timeout_ms = ms > 0 ? ms : PROCEDURE_METADATA_TIMEOUT_MS;
}

Eldbus_Pending *procedure_metadata_ask(procedure_data *procedure)
{
    Eldbus_Proxy *proxy = procedures_proxy_get();
    if (!proxy || !procedure || !procedure->key) return nullptr;
    return eldbus_proxy_call(proxy, METHOD_GET_METADATA, on_method_get_procedure_metadata_ret,
                             procedure, -1, "s", procedure->key);
}

Eldbus_Pending *procedure_metadata_key_get(enum procedure_key proc_key)
{
    if (proc_key < PROC_NONE || proc_key >= PROC_LAST) return nullptr;
    return procedure_metadata_get(&procedures[proc_key]);
}

void procedure_metadata_key_drop(enum procedure_key proc_key, Eldbus_Pending *request)
{
    if (proc_key < PROC_NONE || proc_key >= PROC_LAST || !request) return;
    procedure_data *procedure = &procedures[proc_key];
    // Compared only: a request answered since is no longer the one tracked.
    if (procedure->metadata_pending != request) return;
    eldbus_pending_data_set(request, DROPPED_KEY, procedure);
}

void procedure_meta_getall()
{
    for (int k = PROC_NONE; k < PROC_LAST; k++)
        if (procedure_meta_data_get(&procedures[k])) procedure_metadata_key_get(static_cast<procedure_key>(k));
}

void on_method_get_procedure_metadata_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    auto *procedure = static_cast<procedure_data *>(data);
    // Only the tracked request frees its place (start-up's own request and
    // the changed signal come here too).
    if (procedure && pending && procedure->metadata_pending == pending) procedure->metadata_pending = nullptr;
    // Its asker is gone: the answer changes nothing.
    if (pending && eldbus_pending_data_get(pending, DROPPED_KEY)) return;
    // Whoever shows the bound record hears of it.
    if (metadata_apply(procedure, msg, pending) && procedure_meta_data_get(procedure)) {
        if (settings_dial_data *dial = dial_of(procedure)) dial->answers++;
        printer_report_metadata(procedure);
    }
}

void on_signal_procedure_metadata_changed_ret(void *data, const Eldbus_Message *msg)
{
    on_method_get_procedure_metadata_ret(data, msg, nullptr);
}

void procedure_metadata_poll(procedure_data *procedure, bool polling)
{
    if (!procedure) return;
    if (polling) {
        if (procedure->poll.timer) return;
        procedure->poll.timer = ecore_timer_add(procedure->poll.in, _timer_metadata_poll_cb, procedure);
        if (!procedure->poll.timer) CRI("Unable to create metadata polling timer");
    } else if (procedure->poll.timer) {
        ecore_timer_del(procedure->poll.timer);
        procedure->poll.timer = nullptr;
    }
}

void procedure_metadata_poll_period_set(procedure_data *procedure, double seconds)
{
    if (procedure) procedure->poll.in = seconds > 0 ? seconds : 0;
}

}  // namespace orvane
