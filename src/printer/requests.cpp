#include "printer/requests.h"

namespace orvane {

Eldbus_Pending * procedure_start_simple(enum procedure_key proc_key)
{
    return nullptr;
}

Eldbus_Pending * procedure_print_start(print_data *print)
{
    return nullptr;
}

Eldbus_Pending * procedure_target_set(enum procedure_key proc_key)
{
    return nullptr;
}

Eldbus_Pending * procedure_message(procedure_data *procedure, const procedure_msg *msg)
{
    return nullptr;
}

Eldbus_Pending * procedure_print_printer_cleaned()
{
    return nullptr;
}

void on_method_generic_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    
}

void on_method_generic_bool_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    
}

}  // namespace orvane
