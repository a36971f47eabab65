// Requests to the printer service.
#pragma once

#include <Eldbus.h>

#include "printer/print_data.h"
#include "core/dbus_util.h"
#include "printer/procedures.h"

namespace orvane {

Eldbus_Pending *procedure_start_simple(enum procedure_key proc_key);
Eldbus_Pending *procedure_print_start(print_data *print);
Eldbus_Pending *procedure_target_set(enum procedure_key proc_key);
Eldbus_Pending *procedure_message(procedure_data *procedure, const procedure_msg *msg);
Eldbus_Pending *procedure_print_printer_cleaned();

}  // namespace orvane
