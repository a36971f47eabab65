// Following the printer's procedures: start, steps and finish, stored into
// the procedure table and reported to the printer listener.
#pragma once

#include <Eldbus.h>

#include "printer/procedures.h"

namespace orvane {

void _on_get_available_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_get_active_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void _on_procedure_start_ret(void *data, const Eldbus_Message *msg);
void _on_procedure_next_step_ret(void *data, const Eldbus_Message *msg);
void _on_procedure_finished_ret(void *data, const Eldbus_Message *msg);
// Whether the printer service is on the bus, as far as the client knows.
bool printer_answering();
// The printer service left the bus, or the bus went: reported once.
void printer_service_gone();
// A printer service is there again (it is being asked for its state); the
// reply to that request ends what it no longer runs.
void printer_service_back();
// Logs the step a procedure entered and reports it.
void procedure_process_step(procedure_data *procedure);

}  // namespace orvane
