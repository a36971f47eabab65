// Procedure metadata: fetched from the printer service and stored into the
// record bound to each procedure.
#pragma once

#include <Eldbus.h>

#include "printer/procedures.h"

namespace orvane {

Eldbus_Pending *procedure_metadata_get(procedure_data *procedure);
Eldbus_Pending *procedure_metadata_key_get(enum procedure_key proc_key);
// How long the procedure's metadata requests from now on wait for their
// answer, in milliseconds (0: the program's 5 s).
void procedure_metadata_timeout_set(procedure_data *procedure, double ms);
// Asks once for the procedure's metadata, beside any request under way and
// with the bus's own timeout (start-up's first look at the print).
Eldbus_Pending *procedure_metadata_ask(procedure_data *procedure);
// Drops the metadata request of the procedure of proc_key that request
// stands for, if it is still under way: its answer then changes nothing
// (the page or job that asked is gone). It keeps its place until then, so
// a service that does not answer is still asked once at a time.
void procedure_metadata_key_drop(enum procedure_key proc_key, Eldbus_Pending *request);
void procedure_meta_getall();
void on_method_get_procedure_metadata_ret(void *data, const Eldbus_Message *msg,
                                          Eldbus_Pending *pending);
void on_signal_procedure_metadata_changed_ret(void *data, const Eldbus_Message *msg);
void procedure_metadata_poll(procedure_data *procedure, bool polling);
// The period of the procedure's metadata polling from its next start on
// (0: never polled).
void procedure_metadata_poll_period_set(procedure_data *procedure, double seconds);

}  // namespace orvane
