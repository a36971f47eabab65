/*
 * Answers a printer's D-Bus calls from the plain fields of one fake_printer and sends its signals,
 * through Eldbus. The start function opens a connection, registers the object, ties the struct to
 * it and then takes the bus name; an incoming call finds that struct again through fake_of. Each
 * handler first hands the call to fake_record, which can end it there, and then builds the reply
 * from the fields as they are at that moment. The emit functions send a signal and leave the
 * fields alone, so a caller who wants both to agree sets the field first.
 */
#include "fake_printer.h"

namespace orvane::sim {

namespace {

constexpr const char *BUS_NAME = "nl.quorvel.printer";
constexpr const char *OBJ_PATH = "/nl/quorvel/printer";
constexpr const char *IFACE = "nl.quorvel";
// Name under which fp is attached to the interface. Start, fake_of and stop must use the same one,
// or the handlers lose their state.
constexpr const char *DATA_KEY = "fake_printer";

fake_printer *fake_of(const Eldbus_Service_Interface *iface)
{
    return static_cast<fake_printer *>(eldbus_service_object_data_get(iface, DATA_KEY));
}

// Builds a new one-boolean answer and leaves the sending to Eldbus, to which the handlers return
// it.
Eldbus_Message *bool_reply(const Eldbus_Message *call, bool value)
{
    Eldbus_Message *reply = eldbus_message_method_return_new(call);
    eldbus_message_arguments_append(reply, "b", static_cast<Eina_Bool>(value));
    return reply;
}

// Error answer for a body of the wrong signature; expected becomes the text of the error.
Eldbus_Message *invalid_args(const Eldbus_Message *call, const char *expected)
{
    return eldbus_message_error_new(call, "org.freedesktop.DBus.Error.InvalidArgs", expected);
}

Eldbus_Message *get_available(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    // When fake_record returns true the handler stops with null, which tells Eldbus that no reply
    // comes from here. The same first step opens the other handlers, so a call is recorded even if
    // its arguments turn out wrong.
    if (fake_record(fp->svc, msg)) return nullptr;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    Eldbus_Message_Iter *main = eldbus_message_iter_get(reply);
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', "(sb)");
    for (const auto &[key, executable] : fp->available) {
        // A struct container takes no signature of its own, because the array's "(sb)" already
        // fixes it. Each record must be closed before the next one opens, and the array after the
        // last.
        Eldbus_Message_Iter *rec = eldbus_message_iter_container_new(array, 'r', nullptr);
        eldbus_message_iter_arguments_append(rec, "sb", key.c_str(), static_cast<Eina_Bool>(executable));
        eldbus_message_iter_container_close(array, rec);
    }
    eldbus_message_iter_container_close(main, array);
    // A long list may not fit the socket at once.
    fake_send_whole(fp->svc, reply);
    // The reply has gone out through fake_send_whole; returning it here as well would make Eldbus
    // send a second one.
    return nullptr;
}

Eldbus_Message *get_active(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    if (fake_record(fp->svc, msg)) return nullptr;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    Eldbus_Message_Iter *main = eldbus_message_iter_get(reply);
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', "(ss)");
    // An empty active list still gives a valid answer, an array with no records.
    for (const auto &[key, step] : fp->active) {
        Eldbus_Message_Iter *rec = eldbus_message_iter_container_new(array, 'r', nullptr);
        eldbus_message_iter_arguments_append(rec, "ss", key.c_str(), step.c_str());
        eldbus_message_iter_container_close(array, rec);
    }
    eldbus_message_iter_container_close(main, array);
    fake_send_whole(fp->svc, reply);
    return nullptr;
}

// Reads a string variant of an a{sv} entry into out.
void variant_text(Eldbus_Message_Iter *var, std::string &out)
{
    // The signature string belongs to the caller, hence the free at the end. The test wants
    // exactly "s": a variant of another type, such as "as" or "i", leaves out as it was.
    char *sig = eldbus_message_iter_signature_get(var);
    const char *s = nullptr;
    if (sig && sig[0] == 's' && !sig[1] && eldbus_message_iter_arguments_get(var, "s", &s) && s) out = s;
    free(sig);
}

// Answers start_result, and for an accepted PRINT also keeps the job's name and url. Other keys
// are answered alike but leave no trace here beyond the recorded call.
Eldbus_Message *start_procedure(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    if (fake_record(fp->svc, msg)) return nullptr;
    const char *key = nullptr;
    Eldbus_Message_Iter *dict = nullptr;
    if (!eldbus_message_arguments_get(msg, "sa{sv}", &key, &dict)) return invalid_args(msg, "expected \"sa{sv}\"");
    if (fp->start_result && std::string(key) == "PRINT") {
        // Both start empty and are stored even if their entry is missing, so a PRINT without a url
        // clears the one of the job before it.
        std::string name, url;
        Eldbus_Message_Iter *entry = nullptr;
        while (eldbus_message_iter_get_and_next(dict, 'e', &entry)) {
            const char *k = nullptr;
            Eldbus_Message_Iter *var = nullptr;
            // An entry that can't be read is skipped, and the rest of the dictionary is still
            // used.
            if (!eldbus_message_iter_arguments_get(entry, "sv", &k, &var) || !k) continue;
            if (std::string(k) == "name") variant_text(var, name);
            else if (std::string(k) == "url") variant_text(var, url);
        }
        fp->print_name = name;
        fp->print_url = url;
    }
    return bool_reply(msg, fp->start_result);
}

Eldbus_Message *message_procedure(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    if (fake_record(fp->svc, msg)) return nullptr;
    const char *key = nullptr, *message = nullptr;
    // The key and message are read only to check the body; what a message does is left to whoever
    // reads svc.calls.
    if (!eldbus_message_arguments_get(msg, "ss", &key, &message)) return invalid_args(msg, "expected \"ss\"");
    return bool_reply(msg, fp->message_result);
}

Eldbus_Message *get_metadata(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    if (fake_record(fp->svc, msg)) return nullptr;
    const char *key = nullptr;
    if (!eldbus_message_arguments_get(msg, "s", &key)) return invalid_args(msg, "expected \"s\"");
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    // Uses find and not operator[], so asking for an unknown key adds no empty entry to the map.
    auto it = fp->metadata.find(key);
    fake_printer_append_meta(eldbus_message_iter_get(reply),
                             it == fp->metadata.end() ? std::vector<fake_meta_entry>{} : it->second);
    return reply;
}

Eldbus_Message *get_error(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_printer *fp = fake_of(iface);
    if (fake_record(fp->svc, msg)) return nullptr;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    eldbus_message_arguments_append(reply, "yqs", fp->error.level, fp->error.code, fp->error.text.c_str());
    return reply;
}

// Handlers are bound to names and signatures here. A signature must match what its handler reads
// and appends, and the row of nulls ends the table.
const Eldbus_Method methods[] = {
    {"getAvailableProcedures", nullptr, ELDBUS_ARGS({"a(sb)", "procedures"}), get_available, 0},
    {"getActiveProcedures", nullptr, ELDBUS_ARGS({"a(ss)", "procedures"}), get_active, 0},
    {"startProcedure", ELDBUS_ARGS({"s", "key"}, {"a{sv}", "parameters"}), ELDBUS_ARGS({"b", "started"}),
     start_procedure, 0},
    {"messageProcedure", ELDBUS_ARGS({"s", "key"}, {"s", "message"}), ELDBUS_ARGS({"b", "accepted"}),
     message_procedure, 0},
    {"getProcedureMetaData", ELDBUS_ARGS({"s", "key"}), ELDBUS_ARGS({"a{sv}", "metadata"}), get_metadata, 0},
    {"getError", nullptr, ELDBUS_ARGS({"y", "level"}, {"q", "code"}, {"s", "text"}), get_error, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// The bodies the signals are declared with; the emit functions below pass the same signatures. The
// null row ends the table.
const Eldbus_Signal signals[] = {
    {"onProcedureStart", ELDBUS_ARGS({"s", "key"}, {"s", "step"}), 0},
    {"onProcedureNextStep", ELDBUS_ARGS({"s", "key"}, {"s", "step"}), 0},
    {"onProcedureFinished", ELDBUS_ARGS({"s", "key"}), 0},
    {"onError", ELDBUS_ARGS({"y", "level"}, {"q", "code"}, {"s", "text"}), 0},
    {nullptr, nullptr, 0},
};

// The three nulls stand for no properties and no default property getter or setter.
const Eldbus_Service_Interface_Desc desc = {IFACE, methods, signals, nullptr, nullptr, nullptr};

}  // namespace

void fake_printer_append_meta(Eldbus_Message_Iter *iter, const std::vector<fake_meta_entry> &entries)
{
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(iter, 'a', "{sv}");
    for (const auto &[key, value] : entries) {
        Eldbus_Message_Iter *entry = eldbus_message_iter_container_new(array, 'e', nullptr);
        eldbus_message_iter_basic_append(entry, 's', key.c_str());
        // A variant is opened with the signature of its content, so the type code is turned into a
        // string of one character. The value appended below must be of that same type: 'i' opens
        // "i" and takes value.i.
        const char sig[2] = {value.type, '\0'};
        Eldbus_Message_Iter *var = eldbus_message_iter_container_new(entry, 'v', sig);
        switch (value.type) {
        case 'i': eldbus_message_iter_basic_append(var, 'i', value.i); break;
        case 's': eldbus_message_iter_basic_append(var, 's', value.s.c_str()); break;
        default: eldbus_message_iter_basic_append(var, 'd', value.d); break;
        }
        // Inner containers close first: the variant, then its entry, then the array.
        eldbus_message_iter_container_close(entry, var);
        eldbus_message_iter_container_close(array, entry);
    }
    eldbus_message_iter_container_close(iter, array);
}

void fake_printer_meta_set(fake_printer *fp, const std::string &proc_key, const std::string &key,
                           const fake_meta_value &value)
{
    // Creates the procedure's list on its first entry. A key already there is replaced in its
    // place, so the sending order stays that of first setting: after "target", "current", a new
    // "target" is still sent first.
    auto &entries = fp->metadata[proc_key];
    for (auto &e : entries) {
        if (e.first == key) {
            e.second = value;
            return;
        }
    }
    entries.emplace_back(key, value);
}

fake_printer *fake_printer_start()
{
    auto *fp = new fake_printer;
    fp->svc.bus_name = BUS_NAME;
    fp->svc.path = OBJ_PATH;
    fp->svc.interface = IFACE;
    fp->svc.conn = fake_connection_open();
    // Without a connection there is nothing to serve; the caller gets null and owns nothing.
    if (!fp->svc.conn) {
        delete fp;
        return nullptr;
    }
    fp->svc.iface = eldbus_service_interface_register(fp->svc.conn, OBJ_PATH, &desc);
    // The handlers use the result of fake_of unchecked, so fp must be attached before a call can
    // be dispatched. The name is requested last, so that a client who sees it appear finds the
    // object already there.
    if (fp->svc.iface) eldbus_service_object_data_set(fp->svc.iface, DATA_KEY, fp);
    fake_name_request(fp->svc);
    return fp;
}

// Accepts null. The tie to fp is cut before the connection closes and fp is freed, after which
// pointers to it are dead.
void fake_printer_stop(fake_printer *fp)
{
    if (!fp) return;
    if (fp->svc.iface) eldbus_service_object_data_del(fp->svc.iface, DATA_KEY);
    fake_service_close(fp->svc);
    delete fp;
}

// Does not touch fp->active; a caller that wants getActiveProcedures to agree updates it before
// this.
void fake_printer_emit_start(fake_printer *fp, const char *key, const char *step)
{
    fake_emit_args(fp->svc, "onProcedureStart", "ss", key, step);
}

void fake_printer_emit_next_step(fake_printer *fp, const char *key, const char *step)
{
    fake_emit_args(fp->svc, "onProcedureNextStep", "ss", key, step);
}

void fake_printer_emit_finished(fake_printer *fp, const char *key)
{
    fake_emit_args(fp->svc, "onProcedureFinished", "s", key);
}

// Sends the values given, not fp->error, so getError keeps its old answer unless the caller sets
// that field too.
void fake_printer_emit_error(fake_printer *fp, uint8_t level, uint16_t code, const char *text)
{
    fake_emit_args(fp->svc, "onError", "yqs", level, code, text);
}

}  // namespace orvane::sim
