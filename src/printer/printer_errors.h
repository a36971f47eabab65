// Printer errors: logged, and shown on an error page unless level 255.
#pragma once

#include <Eldbus.h>

#include "app/orvane_data.h"

namespace orvane {

void _on_get_error_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_error_ret(void *data, const Eldbus_Message *msg);
void orvane_generic_error(orvane_data *orvane, unsigned int error_code, const char *error_msg);

}  // namespace orvane
