// The road of a print, and of the other procedures that have pages of their
// own, as the printer reports it: which step pushes which page, and which
// steps invalidate which pages. The printer client's listener.
#pragma once

#include <Elementary.h>

#include "printer/printer_events.h"
#include "screens/screen_context.h"

namespace orvane {

// A procedure entered a step.
void print_flow_step(void *data, procedure_data *procedure);
// The printer reported an error to show.
void print_flow_error(void *data, unsigned code, const char *text);

// The listener for the printer client, with ctx as its data.
printer_listener print_flow_listener(screen_context *ctx);

// The progress page's pop callback: the print it showed is over for the
// user, so the chosen job goes.
Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *eoi);

}  // namespace orvane
