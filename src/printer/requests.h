// Requests to the printer service, and the reply handlers shared with the
// network client.
#pragma once

#include <Eldbus.h>

#include "printer/print_data.h"
#include "printer/procedures.h"

namespace orvane {

Eldbus_Pending *procedure_start_simple(enum procedure_key proc_key);
Eldbus_Pending *procedure_print_start(print_data *print);
Eldbus_Pending *procedure_target_set(enum procedure_key proc_key);
Eldbus_Pending *procedure_message(procedure_data *procedure, const procedure_msg *msg);
Eldbus_Pending *procedure_print_printer_cleaned();

void on_method_generic_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_method_generic_bool_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);

}  // namespace orvane
