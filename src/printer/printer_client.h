// The printer client as a whole: what it subscribes to and asks for when
// the printer service is first seen, and what it asks a service that came
// back.
#pragma once

#include <Eldbus.h>

#include "printer/procedures.h"

namespace orvane {

// Keeps the proxy (see procedures_init) and, when there is one, follows
// the printer's errors and procedures: the current error, the available and
// the active procedures and the print's metadata are asked for, and the
// error and procedure signals followed. Returns the procedure table.
procedure_data *printer_client_start(Eldbus_Proxy *printer);
// Asks a printer service that is there again for its state: its error, its
// procedures (the reply to the active list ends what it no longer runs) and
// the metadata of every bound procedure. A null proxy asks nothing.
void printer_request_state(Eldbus_Proxy *printer);

}  // namespace orvane
