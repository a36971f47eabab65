/*
 * Decodes the printer's error reports, logs those it can read and passes them to the listener; a
 * call's reply and a signal share one decoder.
 */
#include "printer/printer_errors.h"

#include "core/dbus_util.h"
#include "core/log.h"
#include "printer/printer_events.h"

namespace orvane {

void _on_get_error_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) return;
    unsigned char level = 0;
    uint16_t code = 0;
    const char *text = nullptr;
    if (!dbus_msg_signature_is(msg, "yqs") || !eldbus_message_arguments_get(msg, "yqs", &level, &code, &text)) {
        ERR("Message content does not match expected \"yqs\" signature. (%s)", dbus_msg_signature(msg));
        return;
    }
    ERR("Printer Error %u '%s' received (level %u)", static_cast<unsigned>(code), text ? text : "",
        static_cast<unsigned>(level));
    // Code 7 at level 255 ends here with its log line; at level 254 it goes on to the listener.
    if (level == 255) return;
    printer_report_error(code, text);
}

void _on_error_ret(void *data, const Eldbus_Message *msg)
{
    _on_get_error_ret(data, msg, nullptr);
}

}  // namespace orvane
