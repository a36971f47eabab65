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
// The user chose the file at path on a file page: fills the job, asks the
// printer to print it and pushes the pre-print page. A job that cannot be
// made, or a start that cannot be sent, sends nothing and says so on a
// message page instead; false then.
bool print_flow_start(screen_context *ctx, const char *path);
// The printer did not start a print. Only the start of the print under way
// counts, and only while the printer has not reported that print running;
// a start the bus gave up waiting for says "No answer from the printer".
void print_flow_print_refused(void *data, const print_refusal *refusal);
// A procedure finished. For PRINT while its pages are up and no clean-up
// was asked for (the printer stopped it): the pages go and a page says
// "Print ended" or "Print aborted", OK back to the main menu.
void print_flow_finished(void *data, procedure_data *procedure);
// The user confirmed the abort: sends "ABORT" to PRINT while the print's
// pages are up, nothing once they are gone.
void print_flow_abort(screen_context *ctx);
// The printer refused a message; a refused ABORT of PRINT says "Could not
// abort the print", OK back to the print's page.
void print_flow_message_refused(void *data, procedure_data *procedure, const procedure_msg *msg,
                                const char *reason);
// The printer service went away: the pages following it say so.
void print_flow_service_gone(void *data);
// The printer service that came back does not run a procedure followed as
// running: the print ends ("Print ended", with the reason), the firmware
// update tells its outcome, a material wizard moves on as after a failure.
void print_flow_lost(void *data, procedure_data *procedure);
// The printer did not start a procedure other than the print: a page says
// so (a material wizard leads back to its first page).
void print_flow_start_refused(void *data, procedure_data *procedure, const char *reason);
// The printer reported an error to show.
void print_flow_error(void *data, unsigned code, const char *text);
// New metadata of a procedure: every page showing its record redraws.
void print_flow_metadata(void *data, procedure_data *procedure);

// The listener for the printer client, with ctx as its data. Also gives ctx
// the print road actions its pages call back through (start, abort).
printer_listener print_flow_listener(screen_context *ctx);

// The progress page's pop callback: the print it showed is over for the
// user, so the chosen job goes.
Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *eoi);

}  // namespace orvane
