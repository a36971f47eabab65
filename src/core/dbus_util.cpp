/*
 * Checks D-Bus messages for errors and body signatures before handlers read them, and tests or
 * repairs text as UTF-8. A reply check runs the plain error check, which logs, and then tells one
 * process-wide observer when the error name means the service is not ready yet. The text functions
 * step through their input with a single sequence decoder, so they agree on what is valid. The two
 * reply handlers at the end only log and keep nothing.
 */
#include "core/dbus_util.h"

#include <cstring>

#include "core/log.h"

namespace orvane {

namespace {

// One observer for the whole process: setting another replaces it, and a null callback turns the
// notice off.
dbus_not_ready_cb _not_ready_cb;
void *_not_ready_data;

// Errors of a service that owns its name but has not registered the object,
// interface or method asked for: one that has just started.
bool error_not_ready(const char *name)
{
    if (!name) return false;
    for (const char *n : {"org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownObject",
                          "org.freedesktop.DBus.Error.UnknownInterface"})
        if (strcmp(name, n) == 0) return true;
    return false;
}

}  // namespace

bool dbus_msg_is_error(const Eldbus_Message *msg)
{
    const char *name = nullptr, *text = nullptr;
    if (!eldbus_message_error_get(msg, &name, &text)) return false;
    ERR("%s %s", name ? name : "", text ? text : "");
    return true;
}

void dbus_not_ready_observer_set(dbus_not_ready_cb cb, void *data)
{
    _not_ready_cb = cb;
    _not_ready_data = data;
}

bool dbus_reply_is_error(const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (!dbus_msg_is_error(msg)) return false;
    const char *name = nullptr, *text = nullptr;
    // Asked for a second time because dbus_msg_is_error logs the name but hands back only a bool.
    eldbus_message_error_get(msg, &name, &text);
    if (pending && _not_ready_cb && error_not_ready(name)) {
        const char *destination = eldbus_pending_destination_get(pending);
        if (destination) _not_ready_cb(_not_ready_data, destination);
    }
    return true;
}

const char *dbus_msg_signature(const Eldbus_Message *msg)
{
    const char *sig = msg ? eldbus_message_signature_get(msg) : nullptr;
    return sig ? sig : "";
}

bool dbus_msg_signature_is(const Eldbus_Message *msg, const char *sig)
{
    // A null msg counts as an empty body here: it matches "" and no other signature.
    return strcmp(dbus_msg_signature(msg), sig) == 0;
}

size_t utf8_sequence_length(const unsigned char *s, size_t n)
{
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t len;
    uint32_t cp;
    // The lead byte gives the length and the top bits of the code point. E2 82 AC has length 3 and
    // starts with cp = 2, which grows to 0x82 and then 0x20AC.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // within n bytes.
    if (n < len) return 0;
    for (size_t i = 1; i < len; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool utf8_valid(std::string_view text)
{
    auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t len = utf8_sequence_length(s + i, n - i);
        // NUL is valid UTF-8 but is refused, since a D-Bus string ends at its first NUL.
        if (!len || (len == 1 && s[i] == 0)) return false;
        i += len;
    }
    return true;
}

std::string utf8_sanitize(std::string_view text)
{
    auto *s = reinterpret_cast<const unsigned char *>(text.data());
    std::string out;
    out.reserve(text.size());
    size_t i = 0, n = text.size();
    while (i < n) {
        size_t len = utf8_sequence_length(s + i, n - i);
        if (len && !(len == 1 && s[i] == 0)) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // Only one byte is passed over, so a good sequence right behind a bad byte survives:
            // FF 41 gives U+FFFD and "A", while a cut-off E2 82 gives two U+FFFD.
            out.append("\xEF\xBF\xBD");
            i++;
        }
    }
    return out;
}

std::string file_url_from_path(std::string_view path)
{
    if (!utf8_valid(path)) return "";
    return std::string("file://").append(path);
}

void on_method_generic_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *)
{
    dbus_msg_is_error(msg);
}

void on_method_generic_bool_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    Eina_Bool ran = EINA_FALSE;
    if (dbus_msg_is_error(msg)) return;
    if (!dbus_msg_signature_is(msg, "b") || !eldbus_message_arguments_get(msg, "b", &ran)) {
        ERR("Signature mismatch, \"b\".");
        return;
    }
    const char *name = data ? static_cast<const char *>(data) : "";
    if (ran) INF("Ran %s successfully.", name);
    else WRN("%s failed to run.", name);
}

}  // namespace orvane
