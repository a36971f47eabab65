#include "printer/requests.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/settings_data.h"
#include "printer/printer_events.h"

namespace orvane {

namespace {

// Members of the printer interface this file speaks.
constexpr const char METHOD_START_PROCEDURE[] = "startProcedure";
constexpr const char METHOD_MESSAGE_PROCEDURE[] = "messageProcedure";

// Appends one {key: variant(value)} entry of basic type to an open a{sv}.
void _container_dict_basic_variant_append(Eldbus_Message_Iter *array, char type, const char *key,
                                          ...)
{
    Eldbus_Message_Iter *entry = nullptr, *var = nullptr;
    if (!eldbus_message_iter_arguments_append(array, "{sv}", &entry)) return;
    eldbus_message_iter_basic_append(entry, 's', key);
    // The variant's signature is the type letter as a string, so 'd' becomes "d".
    const char sig[2] = {type, '\0'};
    var = eldbus_message_iter_container_new(entry, 'v', sig);
    if (var) {
        // The argument must have exactly the type the letter stands for, as varargs are not
        // converted: a double for 'd', an int32_t for 'i', a C string for 's'. Other letters would
        // be read as a string, so callers keep to these three.
        va_list ap;
        va_start(ap, key);
        if (type == 'd') {
            double d = va_arg(ap, double);
            eldbus_message_iter_basic_append(var, 'd', d);
        } else if (type == 'i') {
            int32_t i = va_arg(ap, int32_t);
            eldbus_message_iter_basic_append(var, 'i', i);
        } else {
            const char *s = va_arg(ap, const char *);
            eldbus_message_iter_basic_append(var, 's', s ? s : "");
        }
        va_end(ap);
        // Containers close from the inside out: the variant here, then its entry, and the array by
        // whoever opened it.
        eldbus_message_iter_container_close(entry, var);
    }
    eldbus_message_iter_container_close(array, entry);
}

// Outside text goes on the bus only as valid UTF-8 (libdbus aborts on
// anything else).
std::string bus_text(const char *text)
{
    return utf8_sanitize(text ? text : "");
}

// "startProcedure" with key and the dictionary fill appends from ctx.
template <typename T>
Eldbus_Pending *start_procedure(const char *key, void (*fill)(Eldbus_Message_Iter *array, const T *ctx),
                                const std::type_identity_t<T> *ctx, Eldbus_Message_Cb cb,
                                const void *cb_data)
{
    Eldbus_Proxy *proxy = procedures_proxy_get();
    if (!proxy || !key) return nullptr;
    Eldbus_Message *msg = eldbus_proxy_method_call_new(proxy, METHOD_START_PROCEDURE);
    if (!msg) return nullptr;
    Eldbus_Message_Iter *iter = eldbus_message_iter_get(msg);
    eldbus_message_iter_basic_append(iter, 's', key);
    Eldbus_Message_Iter *array = nullptr;
    if (eldbus_message_iter_arguments_append(iter, "a{sv}", &array)) {
        fill(array, ctx);
        eldbus_message_iter_container_close(iter, array);
    } else {
        ERR("Empty container");
    }
    return eldbus_proxy_send(proxy, msg, cb, cb_data, -1);
}

void fill_simple(Eldbus_Message_Iter *array, const void *)
{
    // Takes nothing from its context, so callers may pass null.
    _container_dict_basic_variant_append(array, 's', "dummy", "");
}

void fill_print(Eldbus_Message_Iter *array, const print_data *print)
{
    std::string name = bus_text(print->jobname), url = bus_text(print->url);
    _container_dict_basic_variant_append(array, 's', "name", name.c_str());
    _container_dict_basic_variant_append(array, 's', "url", url.c_str());
}

void fill_hotend(Eldbus_Message_Iter *array, const int32_t *hotend)
{
    _container_dict_basic_variant_append(array, 'i', "hotend", *hotend);
}

void fill_target(Eldbus_Message_Iter *array, const settings_dial_data *dial)
{
    _container_dict_basic_variant_append(array, 'd', "target", dial->value);
}

// Reads a "b" reply; false when it is an error or of another body.
bool bool_reply(const Eldbus_Message *msg, const char *mismatch, Eina_Bool *result)
{
    // False means there was no usable answer. The service's own "no" returns true with *result set
    // to EINA_FALSE, so callers must check both.
    if (dbus_msg_is_error(msg)) return false;
    if (!dbus_msg_signature_is(msg, "b") || !eldbus_message_arguments_get(msg, "b", result)) {
        ERR("%s", mismatch);
        return false;
    }
    return true;
}

// The text of an error reply (its name when it has no text), or null for a
// reply that is not an error or a call cancelled because the program ends.
const char *error_reason(const Eldbus_Message *msg, bool *cancelled)
{
    const char *name = nullptr, *text = nullptr;
    *cancelled = false;
    if (!eldbus_message_error_get(msg, &name, &text)) return nullptr;
    if (name && strcmp(name, ELDBUS_ERROR_PENDING_CANCELED) == 0) *cancelled = true;
    // An error with an empty text yields its name instead. The pointer belongs to the message, so
    // it has to be used before the reply handler returns.
    return text && *text ? text : name;
}

// What a print start's reply is about; made for the call, freed by its
// reply handler.
struct print_call {
    print_data *print;
    unsigned job;
};

void _on_start_print_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *call = static_cast<print_call *>(data);
    bool cancelled = false;
    const char *reason = error_reason(msg, &cancelled);
    const char *error_name = nullptr;
    eldbus_message_error_get(msg, &error_name, nullptr);
    Eina_Bool started = EINA_FALSE;
    if (!bool_reply(msg, "Signature mistmatch, \"b\".", &started)) {
        // An error reply (no printer service among them) means no print,
        // and so does a body of another shape: the printer said nothing
        // that reads as started, and nothing will follow it. Only a call
        // cancelled because the program ends is left unanswered. The bus
        // giving up waiting is told apart: the printer may well be
        // printing it.
        bool no_answer = error_name && strcmp(error_name, ELDBUS_ERROR_PENDING_TIMEOUT) == 0;
        if (!cancelled) printer_report_print_refused({call->job, no_answer ? nullptr : reason, no_answer});
    } else if (started) {
        INF("Print has been successfully started");
        if (call->print) call->print->block = false;
    } else {
        ERR("Unable to start print");
        printer_report_print_refused({call->job, nullptr, false});
    }
    delete call;
}

// What a message reply is about; made for the call, freed by its reply
// handler (Eldbus answers every call, with an error when it is cancelled).
struct message_call {
    // Both pointers are borrowed and must outlive the reply, as entries of the registry's static
    // tables do.
    procedure_data *procedure;
    const procedure_msg *msg;
};

void _on_message_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *call = static_cast<message_call *>(data);
    const char *key = call->procedure->key, *message = call->msg->key;
    bool cancelled = false;
    const char *reason = error_reason(msg, &cancelled);
    Eina_Bool taken = EINA_FALSE;
    if (bool_reply(msg, "Signature mismatch, \"b\".", &taken)) {
        if (taken) {
            INF("Procedure %s took message %s", key, message);
        } else {
            ERR("Procedure %s refused message %s", key, message);
            printer_report_message_refused(call->procedure, call->msg, nullptr);
        }
    } else if (reason && !cancelled) {
        // Reached only for an error reply that is not a cancellation. A body of the wrong shape
        // has no reason, so it is logged by bool_reply but not reported to the listener.
        ERR("Procedure %s refused message %s: %s", key, message, reason);
        printer_report_message_refused(call->procedure, call->msg, reason);
    }
    // Each path above falls through to this point; an early return would leak the record.
    delete call;
}

// A start of a procedure other than the print: data is its row. A refusal
// (false or an error reply) is reported; a call cancelled because the
// program ends, and a malformed body, are only logged.
void _on_start_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *procedure = static_cast<procedure_data *>(data);
    const char *key = procedure && procedure->key ? procedure->key : "";
    bool cancelled = false;
    const char *reason = error_reason(msg, &cancelled);
    Eina_Bool started = EINA_FALSE;
    if (bool_reply(msg, "Signature mismatch, \"b\".", &started)) {
        if (started) {
            INF("Ran %s successfully.", key);
            return;
        }
        WRN("%s failed to run.", key);
        printer_report_start_refused(procedure, nullptr);
        return;
    }
    // A body of another shape is only logged: it changes nothing.
    if (reason && !cancelled) printer_report_start_refused(procedure, reason);
}

// A dial's target: data is the procedure's row; the dial record names it.
void _on_start_dial_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *procedure = static_cast<procedure_data *>(data);
    const settings_dial_data *dial = procedure_dial(procedure);
    const char *label = dial && dial->label ? dial->label : "";
    bool cancelled = false;
    const char *reason = error_reason(msg, &cancelled);
    Eina_Bool started = EINA_FALSE;
    if (bool_reply(msg, "Signature mistmatch, \"b\".", &started)) {
        if (started) {
            INF("Procedure %s has been successfully started", label);
            return;
        }
        ERR("Unable to start procedure %s", label);
        printer_report_start_refused(procedure, nullptr);
        return;
    }
    // A body of another shape is only logged: it changes nothing.
    if (reason && !cancelled) printer_report_start_refused(procedure, reason);
}

}  // namespace

Eldbus_Pending *procedure_start_simple(enum procedure_key proc_key)
{
    if (proc_key < PROC_NONE || proc_key >= PROC_LAST) return nullptr;
    return start_procedure(procedures[proc_key].key, fill_simple, nullptr, _on_start_ret,
                           &procedures[proc_key]);
}

Eldbus_Pending *procedure_start_hotend(enum procedure_key proc_key, int32_t hotend)
{
    if (proc_key <= PROC_NONE || proc_key >= PROC_LAST) return nullptr;
    return start_procedure(procedures[proc_key].key, fill_hotend, &hotend, _on_start_ret,
                           &procedures[proc_key]);
}

Eldbus_Pending *procedure_print_start(print_data *print, unsigned job)
{
    if (!print) return nullptr;
    auto *call = new print_call{print, job};
    Eldbus_Pending *pending =
        start_procedure(procedures[PROC_PRINT].key, fill_print, print, _on_start_print_ret, call);
    if (!pending) delete call;
    return pending;
}

Eldbus_Pending *procedure_target_set(enum procedure_key proc_key)
{
    if (proc_key < PROC_NONE || proc_key >= PROC_LAST) return nullptr;
    procedure_data *procedure = &procedures[proc_key];
    settings_dial_data *dial = procedure_dial(procedure);
    if (!dial || !procedure->key) return nullptr;
    DBG("Prockey: %s", procedure->key);
    return start_procedure(procedure->key, fill_target, dial, _on_start_dial_ret, procedure);
}

Eldbus_Pending *procedure_message(procedure_data *procedure, const procedure_msg *msg)
{
    Eldbus_Proxy *proxy = procedures_proxy_get();
    if (!proxy || !procedure || !procedure->key || !msg || !msg->key) return nullptr;
    auto *call = new message_call{procedure, msg};
    Eldbus_Pending *pending = eldbus_proxy_call(proxy, METHOD_MESSAGE_PROCEDURE, _on_message_ret, call,
                                                -1, "ss", procedure->key, msg->key);
    if (!pending) delete call;
    return pending;
}

Eldbus_Pending *procedure_print_printer_cleaned()
{
    // Checked like every message: a refusal is reported.
    return procedure_message(&procedures[PROC_PRINT],
                             procedure_msg_get(&procedures[PROC_PRINT], PROC_MSG_PRINTER_CLEANED));
}

}  // namespace orvane
