#include "printer/lifecycle.h"

namespace orvane {

void _on_get_available_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    
}

void _on_get_active_procedures_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    
}

void _on_procedure_start_ret(void *data, const Eldbus_Message *msg)
{
    
}

void _on_procedure_next_step_ret(void *data, const Eldbus_Message *msg)
{
    
}

void _on_procedure_finished_ret(void *data, const Eldbus_Message *msg)
{
    
}

void procedure_process_step(procedure_data *procedure, orvane_data *orvane)
{
    
}

Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *eoi)
{
    return EINA_FALSE;
}

}  // namespace orvane
