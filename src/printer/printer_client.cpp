#include "printer/printer_client.h"

#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "printer/printer_errors.h"

namespace orvane {

namespace {

// Members of the printer interface this file speaks.
constexpr const char METHOD_GET_ERROR[] = "getError";
constexpr const char METHOD_GET_AVAILABLE[] = "getAvailableProcedures";
constexpr const char METHOD_GET_ACTIVE[] = "getActiveProcedures";
constexpr const char SIGNAL_ERROR[] = "onError";
constexpr const char SIGNAL_START[] = "onProcedureStart";
constexpr const char SIGNAL_NEXT_STEP[] = "onProcedureNextStep";
constexpr const char SIGNAL_FINISHED[] = "onProcedureFinished";

void ask_error(Eldbus_Proxy *printer)
{
    eldbus_proxy_call(printer, METHOD_GET_ERROR, _on_get_error_ret, nullptr, -1, "");
}

void ask_procedures(Eldbus_Proxy *printer)
{
    eldbus_proxy_call(printer, METHOD_GET_AVAILABLE, _on_get_available_procedures_ret, nullptr, -1, "");
    eldbus_proxy_call(printer, METHOD_GET_ACTIVE, _on_get_active_procedures_ret, nullptr, -1, "");
}

}  // namespace

procedure_data *printer_client_start(Eldbus_Proxy *printer)
{
    procedure_data *table = procedures_init(printer);
    // A call or subscription on an absent proxy would only be refused by
    // the bus library (with its own error lines); skip it instead.
    if (!printer) return table;
    printer_service_back();
    ask_error(printer);
    eldbus_proxy_signal_handler_add(printer, SIGNAL_ERROR, _on_error_ret, nullptr);
    ask_procedures(printer);
    eldbus_proxy_signal_handler_add(printer, SIGNAL_START, _on_procedure_start_ret, nullptr);
    eldbus_proxy_signal_handler_add(printer, SIGNAL_NEXT_STEP, _on_procedure_next_step_ret, nullptr);
    eldbus_proxy_signal_handler_add(printer, SIGNAL_FINISHED, _on_procedure_finished_ret, nullptr);
    procedure_metadata_ask(&table[PROC_PRINT]);
    return table;
}

void printer_request_state(Eldbus_Proxy *printer)
{
    if (!printer) return;
    // The reply to the active list ends what this instance does not run.
    printer_service_back();
    ask_error(printer);
    ask_procedures(printer);
    // The bound procedures, the print among them.
    procedure_meta_getall();
}

}  // namespace orvane
