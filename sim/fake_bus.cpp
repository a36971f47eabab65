/*
 * Common ground for the simulated D-Bus services: it opens their connection, claims and releases
 * their bus name, records the calls they receive and emits their signals. A received call goes
 * through fake_record, which stores its member, signature and arguments as text and lets an
 * override answer in place of the service. The text comes from a recursive walk over the message,
 * in which containers call back into the element writer. The fake_service passed in holds the
 * shared state: connection, name ownership, recorded calls and overrides.
 */
#include "fake_bus.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dbus/dbus.h>


namespace orvane::sim {

namespace {

// Escapes quotes and backslashes, so that the end of a string can be told from a quote inside it:
// a"b becomes "a\"b". A null pointer is written as an empty string.
std::string quote(const char *s)
{
    std::string out = "\"";
    for (const char *p = s ? s : ""; *p; p++) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out + "\"";
}

// The body is read with a libdbus iterator of its own: Eldbus keeps one
// iterator per message, and walking that one would leave nothing for the
// service's handler to read afterwards.
DBusMessage *dbus_message_of(const Eldbus_Message *msg)
{
    // Eldbus_Message starts with its magic and reference count, then the
    // libdbus message (the same offset whether magic checks are built in
    // or not). Checked against Eldbus's own view before use.
    DBusMessage *dm = *reinterpret_cast<DBusMessage *const *>(reinterpret_cast<const char *>(msg) + 8);
    const char *a = dm ? dbus_message_get_signature(dm) : nullptr;
    const char *b = eldbus_message_signature_get(msg);
    // With differing signatures the pointer is not used, and message_to_text() gives empty text.
    if (!a || !b || strcmp(a, b) != 0) return nullptr;
    return dm;
}

void element_to_text(DBusMessageIter *it, std::string &out);

// Writes every element from the iterator's position on, separated by sep.
void elements_to_text(DBusMessageIter *it, std::string &out, const char *sep = " ")
{
    // The separator goes before each element but the first, so an empty container writes nothing
    // between its brackets.
    bool first = true;
    while (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_INVALID) {
        if (!first) out += sep;
        first = false;
        element_to_text(it, out);
        dbus_message_iter_next(it);
    }
}

// Writes one dict entry as key:value; a text key is written quoted alone
// ("name":v:s:"cube"), any other key with its type (i:3:s:"x").
void dict_entry_to_text(DBusMessageIter *entry, std::string &out)
{
    int t = dbus_message_iter_get_arg_type(entry);
    if (t == DBUS_TYPE_STRING || t == DBUS_TYPE_OBJECT_PATH || t == DBUS_TYPE_SIGNATURE) {
        const char *key = nullptr;
        dbus_message_iter_get_basic(entry, &key);
        out += quote(key);
    } else {
        element_to_text(entry, out);
    }
    out += ":";
    if (dbus_message_iter_next(entry)) element_to_text(entry, out);
}

// Writes the element the iterator is on.
void element_to_text(DBusMessageIter *it, std::string &out)
{
    int t = dbus_message_iter_get_arg_type(it);
    char buf[64];
    DBusBasicValue v{};
    // Only basic types may be read this way; containers have to be entered with a sub-iterator, as
    // their cases below do.
    if (dbus_type_is_basic(t)) dbus_message_iter_get_basic(it, &v);
    switch (t) {
    case DBUS_TYPE_BOOLEAN: out += v.bool_val ? "b:true" : "b:false"; return;
    case DBUS_TYPE_BYTE: snprintf(buf, sizeof buf, "y:%u", v.byt); break;
    case DBUS_TYPE_INT16: snprintf(buf, sizeof buf, "n:%d", v.i16); break;
    case DBUS_TYPE_UINT16: snprintf(buf, sizeof buf, "q:%u", v.u16); break;
    case DBUS_TYPE_INT32: snprintf(buf, sizeof buf, "i:%d", v.i32); break;
    case DBUS_TYPE_UINT32: snprintf(buf, sizeof buf, "u:%u", v.u32); break;
    case DBUS_TYPE_INT64: snprintf(buf, sizeof buf, "x:%lld", static_cast<long long>(v.i64)); break;
    case DBUS_TYPE_UINT64: snprintf(buf, sizeof buf, "t:%llu", static_cast<unsigned long long>(v.u64)); break;
    // %g keeps six significant digits: 0.1234567 is recorded as d:0.123457.
    case DBUS_TYPE_DOUBLE: snprintf(buf, sizeof buf, "d:%g", v.dbl); break;
    case DBUS_TYPE_STRING: case DBUS_TYPE_OBJECT_PATH: case DBUS_TYPE_SIGNATURE:
        // D-Bus type codes are ASCII letters, so the code itself serves as the prefix: s, o or g.
        out += static_cast<char>(t);
        out += ':';
        out += quote(v.str);
        return;
    case DBUS_TYPE_VARIANT: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        out += "v:";
        elements_to_text(&sub, out);
        return;
    }
    case DBUS_TYPE_ARRAY: {
        char *sig = dbus_message_iter_get_signature(it);
        // An array's signature is 'a' followed by its element type, so a brace in second place
        // marks a dictionary, as in a{sv}.
        bool dict = sig && sig[1] == '{';
        // The full signature is written first, which keeps the element type visible even when the
        // array is empty: as:[] against as:[s:"a" s:"b"].
        out += std::string(sig ? sig : "a") + (dict ? ":{" : ":[");
        // libdbus allocated the signature, so it is released with dbus_free(), after its text has
        // been copied into out.
        dbus_free(sig);
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        if (dict) {
            bool first = true;
            while (dbus_message_iter_get_arg_type(&sub) == DBUS_TYPE_DICT_ENTRY) {
                if (!first) out += ",";
                first = false;
                DBusMessageIter entry;
                dbus_message_iter_recurse(&sub, &entry);
                dict_entry_to_text(&entry, out);
                dbus_message_iter_next(&sub);
            }
            out += "}";
        } else {
            elements_to_text(&sub, out);
            out += "]";
        }
        return;
    }
    case DBUS_TYPE_STRUCT: case DBUS_TYPE_DICT_ENTRY: {
        DBusMessageIter sub;
        dbus_message_iter_recurse(it, &sub);
        out += "(";
        elements_to_text(&sub, out);
        out += ")";
        return;
    }
    default:
        // A type without a case, such as a file descriptor, leaves a mark (?h) instead of
        // vanishing from the text.
        out += std::string("?") + static_cast<char>(t);
        return;
    }
    // Only the numeric cases, which break after filling buf, get here; the others have written to
    // out and returned.
    out += buf;
}

}  // namespace

// Gives empty text for a null message and for one without arguments alike.
std::string message_to_text(const Eldbus_Message *msg)
{
    std::string out;
    DBusMessage *dm = msg ? dbus_message_of(msg) : nullptr;
    if (!dm) return out;
    DBusMessageIter it;
    if (dbus_message_iter_init(dm, &it)) elements_to_text(&it, out);
    return out;
}

Eldbus_Connection *fake_connection_open()
{
    // A private connection is not shared with other users of the system bus in this process, so a
    // service and its client can live side by side as separate peers.
    return eldbus_private_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
}

// Returns true when an override took the call, even if it gave no reply message; nothing is sent
// then, which lets an override leave a caller waiting. On false the answer is still to be made.
bool fake_record(fake_service &svc, const Eldbus_Message *call)
{
    const char *member = eldbus_message_member_get(call);
    const char *sig = eldbus_message_signature_get(call);
    // Recorded before the override runs, so overridden calls are listed too. A call with the one
    // string PRINT is stored with the text s:"PRINT", the form tick_bench compares against.
    svc.calls.push_back({member ? member : "", sig ? sig : "", message_to_text(call)});
    auto o = svc.overrides.find(member ? member : "");
    if (o == svc.overrides.end()) return false;
    Eldbus_Message *reply = o->second(call);
    if (reply) eldbus_connection_send(svc.conn, reply, nullptr, nullptr, -1);
    return true;
}

namespace {
// Runs when the bus answers the name request. An error reply leaves owns_name as it was.
void name_cb(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *svc = static_cast<fake_service *>(data);
    unsigned int reply = 0;
    if (!eldbus_message_error_get(msg, nullptr, nullptr) && eldbus_message_arguments_get(msg, "u", &reply))
        svc->owns_name = reply == ELDBUS_NAME_REQUEST_REPLY_PRIMARY_OWNER ||
                         reply == ELDBUS_NAME_REQUEST_REPLY_ALREADY_OWNER;
}
}  // namespace

// Returns before the name is owned: owns_name changes only once the main loop delivers the reply,
// so callers have to poll it. The service's address is kept for that callback, so it must not move
// meanwhile. If another connection holds the name, the request fails instead of queueing.
void fake_name_request(fake_service &svc)
{
    eldbus_name_request(svc.conn, svc.bus_name.c_str(), ELDBUS_NAME_REQUEST_FLAG_DO_NOT_QUEUE, name_cb, &svc);
}

// Sends the message and blocks until the bus has read it all, for at most the ping's timeout of
// 5000 ms.
void fake_send_whole(fake_service &svc, Eldbus_Message *msg)
{
    eldbus_connection_send(svc.conn, msg, nullptr, nullptr, -1);
    // A blocking call makes libdbus poll the socket for writing as well and
    // write its whole queue; the bus answers the ping only once it has read
    // everything sent before it.
    Eldbus_Object *bus = eldbus_object_get(svc.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    Eldbus_Proxy *peer = bus ? eldbus_proxy_get(bus, "org.freedesktop.DBus.Peer") : nullptr;
    Eldbus_Message *ping = peer ? eldbus_proxy_method_call_new(peer, "Ping") : nullptr;
    // Each step yields null if the one before it failed, so a single check below reports them all.
    Eldbus_Message *pong = ping ? eldbus_proxy_send_and_block(peer, ping, 5000) : nullptr;
    const char *name = nullptr, *text = nullptr;
    if (!pong || eldbus_message_error_get(pong, &name, &text))
        fprintf(stderr, "fake_send_whole: the bus did not answer (%s %s)\n", name ? name : "", text ? text : "");
    // Released only after the report, because the error name and text point into this message.
    if (pong) eldbus_message_unref(pong);
    if (bus) eldbus_object_unref(bus);
}

// fill appends the arguments before the signal is sent; an empty function gives a signal without
// arguments.
void fake_emit(fake_service &svc, const char *member, const std::function<void(Eldbus_Message *)> &fill)
{
    Eldbus_Message *sig = eldbus_message_signal_new(svc.path.c_str(), svc.interface.c_str(), member);
    if (!sig) return;
    if (fill) fill(sig);
    eldbus_connection_send(svc.conn, sig, nullptr, nullptr, -1);
}

void fake_emit_args(fake_service &svc, const char *member, const char *signature, ...)
{
    Eldbus_Message *sig = eldbus_message_signal_new(svc.path.c_str(), svc.interface.c_str(), member);
    if (!sig) return;
    va_list ap;
    va_start(ap, signature);
    // The signature decides how the variable arguments are read, so their number and types must
    // match it exactly.
    eldbus_message_arguments_vappend(sig, signature, ap);
    va_end(ap);
    eldbus_connection_send(svc.conn, sig, nullptr, nullptr, -1);
}

// Returns copies in order of arrival, which stay valid when svc.calls is cleared or grows.
std::vector<recorded_call> fake_calls_of(const fake_service &svc, const std::string &member)
{
    std::vector<recorded_call> out;
    for (const auto &c : svc.calls)
        if (c.member == member) out.push_back(c);
    return out;
}

// The interface and the name are given up while the connection still exists, and the connection
// goes last. The cleared fields make a second call do nothing.
void fake_service_close(fake_service &svc)
{
    if (svc.iface) eldbus_service_interface_unregister(svc.iface);
    svc.iface = nullptr;
    if (svc.conn) {
        if (svc.owns_name) eldbus_name_release(svc.conn, svc.bus_name.c_str(), nullptr, nullptr);
        eldbus_connection_unref(svc.conn);
    }
    svc.conn = nullptr;
    svc.owns_name = false;
}

}  // namespace orvane::sim
