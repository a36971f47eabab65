// The printer error page: the code and the printer's text (or the support
// address), with IGNORE to leave it.
#pragma once

#include "screens/screen_context.h"

namespace orvane {

// Error pages kept on the stack at most: a printer that keeps reporting
// errors must not grow it (and the memory behind it) without end. A report
// beyond them drops the oldest error page, and the log says so.
constexpr unsigned ERROR_PAGES_MAX = 8;

void orvane_generic_error(screen_context *orvane, unsigned int error_code, const char *error_msg);

}  // namespace orvane
