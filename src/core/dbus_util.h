// Checks every D-Bus reply and signal handler makes before reading a body,
// and text helpers for what goes onto the bus.
#pragma once

#include <string>
#include <string_view>

#include <Eldbus.h>

namespace orvane {

// True when msg is an error reply; logs error "%s %s" (name, text) then.
bool dbus_msg_is_error(const Eldbus_Message *msg);

// dbus_msg_is_error for the reply to a call. An error that says the
// service is on the bus but not ready for the call (an unknown method,
// interface or object, as right after it took its name) is also told to
// the not-ready observer, with the bus name the call went to.
bool dbus_reply_is_error(const Eldbus_Message *msg, Eldbus_Pending *pending);
using dbus_not_ready_cb = void (*)(void *data, const char *bus);
void dbus_not_ready_observer_set(dbus_not_ready_cb cb, void *data);

// True when the body's signature is exactly sig ("" for an empty body).
// Eldbus itself accepts bodies with extra trailing arguments.
bool dbus_msg_signature_is(const Eldbus_Message *msg, const char *sig);

// The signature of msg, never null.
const char *dbus_msg_signature(const Eldbus_Message *msg);

// Length of the valid UTF-8 sequence at s[0..n) (n > 0), or 0 when it is
// not one (overlong forms, surrogates and values past U+10FFFF included).
size_t utf8_sequence_length(const unsigned char *s, size_t n);
// True when text is valid UTF-8 (libdbus aborts on anything else).
bool utf8_valid(std::string_view text);
// text with every invalid byte sequence replaced by U+FFFD.
std::string utf8_sanitize(std::string_view text);

// "file://" and the path as it is: the address the printer is given, which
// it reads as a plain path. A path that is not valid UTF-8 (a name in a
// legacy encoding) has none and gives the empty text: the bus takes only
// UTF-8, and any rewriting of such a name (percent-encoding its bytes,
// replacing them) is also the plain address of another file that may lie
// beside it.
std::string file_url_from_path(std::string_view path);

// Reply handlers for calls whose reply is only checked (an error is
// logged) or is one boolean (logged with the name given as data).
void on_method_generic_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_method_generic_bool_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);

}  // namespace orvane
