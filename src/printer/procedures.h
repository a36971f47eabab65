// The procedure registry: every procedure of the printer service the client
// knows, with its step table, metadata parser, bound record and polling data.
#pragma once

#include <Ecore.h>
#include <Eldbus.h>

#include "core/procedure_key.h"

namespace orvane {

enum procedure_status { PROC_READY = 0, PROC_ACTIVE = 1, PROC_FINISHED = 2 };

enum steps {
    PROC_RUN_PRE_PRINT_SETUP = 0,
    STEP_PRINTING,
    PROC_POST_PRINT,
    PROC_WAIT_FOR_CLEANUP,
    STEP_HEATING,
    STEP_MOVING,
    STEP_SPEEDING,
    STEP_FLOWING,
    STEP_HOMEING,
    STEP_LENGTHENING,
    STEP_HOPPING,
    STEP_RAISING,
    STEP_AUTOMATIC_BED_LEVELING,
    STEP_CURRENTING,
    STEP_JERKING,
    STEP_WAITING,
    STEP_SWITCHING,
    STEP_FIRMWARE_UPDATE_CHECKING,
    STEP_FIRMWARE_UPDATE_WRITING,
    STEP_FIRMWARE_UPDATE_VERIFYING,
};

// One entry of a step table; a table ends with an entry whose key is null.
struct procedure_step {
    const char *key;
    const enum steps step;
};

enum msgs { PROC_MSG_PRINTER_CLEANED = 0, PROC_MSG_ABORT = 1 };

// One entry of a message table; a table ends with an entry whose key is null.
struct procedure_msg {
    const char *key;
    const enum msgs msg;
};

enum meta_type {
    PROC_META_NONE = 0,
    PROC_META_PROGRESS = 1,
    PROC_META_SLIDER = 2,
    PROC_META_SPINNER = 3,
};

struct poll_data {
    double in;            // seconds between two polls; 0 = never polled
    Ecore_Timer *timer;   // running polling timer, or null
};

// How the metadata of a procedure is read into its bound record.
enum meta_parser {
    META_PARSER_NONE = 0,
    META_PARSER_CUR_TAR,    // "target" and "current" into a dial record
    META_PARSER_PROGRESS,   // "jobname", "time", "time_total", "progress" into a progress record
};

struct settings_dial_data;
struct print_data;

// A metadata request gives up after 5 s (in milliseconds, as the bus library
// counts; its own default is 25 s): the pages ask again on their next tick.
constexpr double PROCEDURE_METADATA_TIMEOUT_MS = 5000.0;

struct procedure_data {
    const char *key;
    enum procedure_status status;
    bool wizard;
    const char *sig;
    const char *para;
    bool available;
    bool executable;
    enum meta_parser parser;
    // The bound record: read and set through the procedure_meta_ functions,
    // which keep the type and the record together.
    enum meta_type type;
    settings_dial_data *_dial;    // PROC_META_SLIDER, PROC_META_SPINNER
    print_data *_progress;        // PROC_META_PROGRESS
    const procedure_msg *msgs;
    const procedure_step *_steps;
    const procedure_step *step_active;
    poll_data poll;
    // The metadata request under way, or null: a page refreshing a
    // procedure whose service does not answer asks once, not once per
    // tick; the reply (or its timeout) frees it.
    Eldbus_Pending *metadata_pending;
    // Repeats of the unchanged step, counted until the step changes.
    unsigned step_repeats;
    // How long a metadata request waits for its answer, in milliseconds.
    double metadata_timeout_ms = PROCEDURE_METADATA_TIMEOUT_MS;
};

// Keeps the printer proxy (the reference passes to the registry). Returns
// the table.
procedure_data *procedures_init(Eldbus_Proxy *proxy);
void procedures_shutdown();
Eldbus_Proxy *procedures_proxy_get();

procedure_data *procedure_get(const char *key);
const procedure_step *procedure_step_get(const procedure_data *procedure, const char *key);
const procedure_msg *procedure_msg_get(const procedure_data *procedure, enum msgs msg);
// Whether step is the last entry of the procedure's step table.
bool procedure_step_is_last(const procedure_data *procedure, const procedure_step *step);

// Binds a dial record (type PROC_META_SLIDER or PROC_META_SPINNER) or,
// with PROC_META_NONE, unbinds the procedure. Another type unbinds it too.
void procedure_meta_set(procedure_data *procedure, enum meta_type type, settings_dial_data *dial);
// Binds a progress record (PROC_META_PROGRESS; null unbinds).
void procedure_meta_set(procedure_data *procedure, print_data *progress);
enum meta_type procedure_meta_type_get(const procedure_data *procedure);
// The bound record whatever its type, or null: for telling records apart.
const void *procedure_meta_data_get(const procedure_data *procedure);
// The bound dial record (a slider's or a spinner's), or null.
settings_dial_data *procedure_dial(const procedure_data *procedure);
// The bound progress record, or null.
print_data *procedure_progress(const procedure_data *procedure);

// The table itself, indexed by procedure_key.
extern procedure_data procedures[PROC_LAST];

}  // namespace orvane
