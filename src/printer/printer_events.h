// How the printer client reports what the printer service told it. The
// client keeps its records (procedure table, steps, metadata) and calls the
// listener; whoever listens decides what the user sees.
#pragma once

#include "printer/procedures.h"

namespace orvane {

// A print start that came to nothing.
struct print_refusal {
    unsigned job;         // the job the start was sent for (see procedure_print_start)
    const char *reason;   // the printer's error text, or null; outside text
    bool no_answer;       // the printer did not answer before the bus gave up
};

struct printer_listener {
    // A procedure entered a step (a signal, or the start-up list of active
    // procedures); its step_active names the step.
    void (*step)(void *data, procedure_data *p);
    // A procedure finished; its step_active is null again.
    void (*finished)(void *data, procedure_data *p);
    // The printer reported an error to show (level 255 is never reported).
    void (*error)(void *data, unsigned code, const char *text);
    // The printer did not start the print asked for: it said no, answered
    // with an error, did not answer in time or could not be reached.
    void (*print_refused)(void *data, const print_refusal *refusal);
    // The printer refused a message to a procedure (it answered false or
    // with an error; reason: the error's text, or null).
    void (*message_refused)(void *data, procedure_data *p, const procedure_msg *msg,
                            const char *reason);
    void *data;
    // The printer service left the bus (or the bus went): what its
    // procedures do is not known until it is back.
    void (*service_gone)(void *data);
    // A procedure followed as running is not listed as active by the
    // printer service that came back: it ended without its clean-up. Its
    // step_active is null again, its status finished.
    void (*lost)(void *data, procedure_data *p);
    // The printer did not start a procedure asked for (it said no or
    // answered with an error; reason: the error's text, or null).
    void (*start_refused)(void *data, procedure_data *p, const char *reason);
    // New metadata of a procedure was stored into its bound record (see
    // procedure_dial, procedure_progress).
    void (*metadata)(void *data, procedure_data *p);
};

// Sets the listener (copied; null: nobody listens).
void printer_listener_set(const printer_listener *listener);

// Calls the listener, when one is set and has the function.
void printer_report_step(procedure_data *p);
void printer_report_finished(procedure_data *p);
void printer_report_error(unsigned code, const char *text);
void printer_report_print_refused(const print_refusal &refusal);
void printer_report_message_refused(procedure_data *p, const procedure_msg *msg, const char *reason);
void printer_report_service_gone();
void printer_report_lost(procedure_data *p);
void printer_report_start_refused(procedure_data *p, const char *reason);
void printer_report_metadata(procedure_data *p);

}  // namespace orvane
