#include "fake_bus.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace orvane::sim {

namespace {

std::string quote(const char *s)
{
    std::string out = "\"";
    for (const char *p = s ? s : ""; *p; p++) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out + "\"";
}

void iter_to_text(Eldbus_Message_Iter *it, std::string &out);
void element_to_text(Eldbus_Message_Iter *it, std::string &out);

// One basic value as dbus_message_iter_get_basic() stores it.
union basic_value {
    uint32_t b;   // dbus_bool_t
    uint8_t y;
    int16_t n;
    uint16_t q;
    int32_t i;
    uint32_t u;
    int64_t x;
    uint64_t t;
    double d;
    const char *s;
};

std::string basic_to_text(char t, const basic_value &v)
{
    char buf[64];
    switch (t) {
    case 'b': return v.b ? "b:true" : "b:false";
    case 'y': snprintf(buf, sizeof buf, "y:%u", v.y); break;
    case 'n': snprintf(buf, sizeof buf, "n:%d", v.n); break;
    case 'q': snprintf(buf, sizeof buf, "q:%u", v.q); break;
    case 'i': snprintf(buf, sizeof buf, "i:%d", v.i); break;
    case 'u': snprintf(buf, sizeof buf, "u:%u", v.u); break;
    case 'x': snprintf(buf, sizeof buf, "x:%lld", static_cast<long long>(v.x)); break;
    case 't': snprintf(buf, sizeof buf, "t:%llu", static_cast<unsigned long long>(v.t)); break;
    case 'd': snprintf(buf, sizeof buf, "d:%g", v.d); break;
    default: return std::string(1, t) + ":" + quote(v.s);
    }
    return buf;
}

// Writes the elements of an array, space separated; elem is the element
// signature. Taken one by one with get_and_next, which stops at the end
// (an empty array has no element to look at).
void array_items_to_text(Eldbus_Message_Iter *sub, const char *elem, std::string &out)
{
    bool first = true;
    auto sep = [&] {
        if (!first) out += " ";
        first = false;
    };
    char t = elem[0];
    if (strchr("bynqiuxtdsog", t)) {
        basic_value v{};
        while (eldbus_message_iter_get_and_next(sub, t, &v)) {
            sep();
            out += basic_to_text(t, v);
            v = basic_value{};
        }
        return;
    }
    Eldbus_Message_Iter *child = nullptr;
    char code = t == '(' ? 'r' : t == '{' ? 'e' : t;
    while (eldbus_message_iter_get_and_next(sub, code, &child)) {
        sep();
        if (t == '(') {
            out += "(";
            iter_to_text(child, out);
            out += ")";
        } else if (t == 'v') {
            out += "v:";
            iter_to_text(child, out);
        } else if (t == 'a') {
            out += std::string(elem) + ":[";
            array_items_to_text(child, elem + 1, out);
            out += "]";
        } else {
            iter_to_text(child, out);
        }
    }
}

// Writes one dict entry as key:value; a text key is written quoted alone
// ("name":v:s:"cube"), any other key with its type (i:3:s:"x").
void dict_entry_to_text(Eldbus_Message_Iter *entry, std::string &out)
{
    char *sig = eldbus_message_iter_signature_get(entry);
    bool text_key = sig && (sig[0] == 's' || sig[0] == 'o' || sig[0] == 'g');
    free(sig);
    if (text_key) {
        const char *key = nullptr;
        eldbus_message_iter_basic_get(entry, &key);
        out += quote(key);
    } else {
        element_to_text(entry, out);
    }
    out += ":";
    if (eldbus_message_iter_next(entry)) element_to_text(entry, out);
}

// Writes the element the iterator is on.
void element_to_text(Eldbus_Message_Iter *it, std::string &out)
{
    char *sig = eldbus_message_iter_signature_get(it);
    if (!sig || !*sig) {
        free(sig);
        return;
    }
    char t = sig[0];
    char buf[64];
    switch (t) {
    case 'b': { Eina_Bool v; eldbus_message_iter_basic_get(it, &v); out += v ? "b:true" : "b:false"; break; }
    case 'y': { unsigned char v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "y:%u", v); out += buf; break; }
    case 'n': { int16_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "n:%d", v); out += buf; break; }
    case 'q': { uint16_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "q:%u", v); out += buf; break; }
    case 'i': { int32_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "i:%d", v); out += buf; break; }
    case 'u': { uint32_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "u:%u", v); out += buf; break; }
    case 'x': { int64_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "x:%lld", (long long)v); out += buf; break; }
    case 't': { uint64_t v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "t:%llu", (unsigned long long)v); out += buf; break; }
    case 'd': { double v; eldbus_message_iter_basic_get(it, &v); snprintf(buf, sizeof buf, "d:%g", v); out += buf; break; }
    case 's': case 'o': case 'g': {
        const char *v = nullptr;
        eldbus_message_iter_basic_get(it, &v);
        out += t;
        out += ':';
        out += quote(v);
        break;
    }
    case 'v': case 'a': case '(': case '{': case 'r': case 'e': {
        Eldbus_Message_Iter *sub = nullptr;
        // The container's own iterator walks its elements.
        eldbus_message_iter_arguments_get(it, sig, &sub);
        if (t == 'v') {
            out += "v:";
            iter_to_text(sub, out);
        } else if (t == 'a' && sig[1] == '{') {
            out += std::string(sig) + ":{";
            bool first = true;
            Eldbus_Message_Iter *entry;
            while (eldbus_message_iter_get_and_next(sub, 'e', &entry)) {
                if (!first) out += ",";
                first = false;
                dict_entry_to_text(entry, out);
            }
            out += "}";
        } else if (t == 'a') {
            out += std::string(sig) + ":[";
            array_items_to_text(sub, sig + 1, out);
            out += "]";
        } else {
            out += "(";
            std::string inner;
            iter_to_text(sub, inner);
            out += inner + ")";
        }
        break;
    }
    default:
        out += std::string("?") + t;
    }
    free(sig);
}

// Writes every element from the iterator's position on, separated by
// spaces.
void iter_to_text(Eldbus_Message_Iter *it, std::string &out)
{
    if (!it) return;
    bool first = true;
    do {
        char *sig = eldbus_message_iter_signature_get(it);
        bool empty = !sig || !*sig;
        free(sig);
        if (empty) break;
        if (!first) out += " ";
        first = false;
        element_to_text(it, out);
    } while (eldbus_message_iter_next(it));
}

}  // namespace

std::string message_to_text(const Eldbus_Message *msg)
{
    std::string out;
    if (!msg) return out;
    Eldbus_Message_Iter *it = eldbus_message_iter_get(msg);
    iter_to_text(it, out);
    return out;
}

Eldbus_Connection *fake_connection_open()
{
    return eldbus_private_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
}

bool fake_record(fake_service &svc, const Eldbus_Message *call)
{
    const char *member = eldbus_message_member_get(call);
    const char *sig = eldbus_message_signature_get(call);
    svc.calls.push_back({member ? member : "", sig ? sig : "", message_to_text(call)});
    auto o = svc.overrides.find(member ? member : "");
    if (o == svc.overrides.end()) return false;
    Eldbus_Message *reply = o->second(call);
    if (reply) eldbus_connection_send(svc.conn, reply, nullptr, nullptr, -1);
    return true;
}

namespace {
void name_cb(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *svc = static_cast<fake_service *>(data);
    unsigned int reply = 0;
    if (!eldbus_message_error_get(msg, nullptr, nullptr) && eldbus_message_arguments_get(msg, "u", &reply))
        svc->owns_name = reply == ELDBUS_NAME_REQUEST_REPLY_PRIMARY_OWNER ||
                         reply == ELDBUS_NAME_REQUEST_REPLY_ALREADY_OWNER;
}
}  // namespace

void fake_name_request(fake_service &svc)
{
    eldbus_name_request(svc.conn, svc.bus_name.c_str(), ELDBUS_NAME_REQUEST_FLAG_DO_NOT_QUEUE, name_cb, &svc);
}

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
    eldbus_message_arguments_vappend(sig, signature, ap);
    va_end(ap);
    eldbus_connection_send(svc.conn, sig, nullptr, nullptr, -1);
}

std::vector<recorded_call> fake_calls_of(const fake_service &svc, const std::string &member)
{
    std::vector<recorded_call> out;
    for (const auto &c : svc.calls)
        if (c.member == member) out.push_back(c);
    return out;
}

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
