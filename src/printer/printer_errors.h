// Printer errors: logged, and reported to the printer listener unless
// level 255.
#pragma once

#include <Eldbus.h>

namespace orvane {

void _on_get_error_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_error_ret(void *data, const Eldbus_Message *msg);

}  // namespace orvane
