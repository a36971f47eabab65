// Requests to the printer service.
#pragma once

#include <cstdint>

#include <Eldbus.h>

#include "printer/print_data.h"
#include "core/dbus_util.h"
#include "printer/procedures.h"

namespace orvane {

Eldbus_Pending *procedure_start_simple(enum procedure_key proc_key);
// "startProcedure" for a procedure that works on one nozzle: the key and
// {"hotend": variant int32} (0: the left nozzle, 1: the right one).
Eldbus_Pending *procedure_start_hotend(enum procedure_key proc_key, int32_t hotend);
// "startProcedure" for PRINT with the job's name and address. job names the
// print it is sent for: a refusal, however late it comes, is reported with
// it, so that it can be told from the refusal of an earlier print.
Eldbus_Pending *procedure_print_start(print_data *print, unsigned job = 0);
Eldbus_Pending *procedure_target_set(enum procedure_key proc_key);
Eldbus_Pending *procedure_message(procedure_data *procedure, const procedure_msg *msg);
Eldbus_Pending *procedure_print_printer_cleaned();

}  // namespace orvane
