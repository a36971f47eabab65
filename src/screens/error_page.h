// The printer error page: the code and the printer's text (or the support
// address), with IGNORE to leave it.
#pragma once

#include "screens/screen_context.h"

namespace orvane {

void orvane_generic_error(screen_context *orvane, unsigned int error_code, const char *error_msg);

}  // namespace orvane
