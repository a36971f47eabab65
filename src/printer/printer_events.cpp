/*
 * Passes each printer report to one file-wide listener within the caller's own call, so a record
 * must be up to date before it is reported.
 */
#include "printer/printer_events.h"

namespace orvane {

namespace {

// Zeroed at start-up, so a report made before a listener is set finds a null function and does
// nothing.
printer_listener _listener;

}  // namespace

void printer_listener_set(const printer_listener *listener)
{
    // Replaces the whole record, data included: functions the new listener leaves null are not
    // inherited.
    _listener = listener ? *listener : printer_listener{};
}

void printer_report_step(procedure_data *p)
{
    if (_listener.step) _listener.step(_listener.data, p);
}

void printer_report_finished(procedure_data *p)
{
    if (_listener.finished) _listener.finished(_listener.data, p);
}

void printer_report_error(unsigned code, const char *text)
{
    if (_listener.error) _listener.error(_listener.data, code, text);
}

void printer_report_print_refused(const print_refusal &refusal)
{
    // Points at the caller's object; a listener that needs it later must copy it.
    if (_listener.print_refused) _listener.print_refused(_listener.data, &refusal);
}

void printer_report_message_refused(procedure_data *p, const procedure_msg *msg, const char *reason)
{
    if (_listener.message_refused) _listener.message_refused(_listener.data, p, msg, reason);
}

void printer_report_service_gone()
{
    if (_listener.service_gone) _listener.service_gone(_listener.data);
}

void printer_report_lost(procedure_data *p)
{
    // The active-list reply clears step_active first, so the step p was in can't be read here.
    if (_listener.lost) _listener.lost(_listener.data, p);
}

void printer_report_start_refused(procedure_data *p, const char *reason)
{
    if (_listener.start_refused) _listener.start_refused(_listener.data, p, reason);
}

void printer_report_metadata(procedure_data *p)
{
    if (_listener.metadata) _listener.metadata(_listener.data, p);
}

}  // namespace orvane
