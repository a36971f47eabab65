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
    int event;            // event type posted after new metadata was stored
};

struct procedure_data;

// Stores one metadata entry (key, variant) into the procedure's bound record.
using procedure_parser_cb = void (*)(procedure_data *procedure, const char *key,
                                     Eldbus_Message_Iter *var);

struct procedure_data {
    const char *key;
    enum procedure_status status;
    bool wizard;
    const char *sig;
    const char *para;
    bool available;
    bool executable;
    procedure_parser_cb parser;
    enum meta_type type;
    void *meta;
    const procedure_msg *msgs;
    const procedure_step *_steps;
    const procedure_step *step_active;
    poll_data poll;
};

// Keeps the printer proxy (the reference passes to the registry) and gives
// every row its own event type, made once per run: a page built before the
// bus was regained still listens to the type its procedure posts. Returns
// the table.
procedure_data *procedures_init(Eldbus_Proxy *proxy);
void procedures_shutdown();
Eldbus_Proxy *procedures_proxy_get();

procedure_data *procedure_get(const char *key);
const procedure_step *procedure_step_get(const procedure_data *procedure, const char *key);
const procedure_msg *procedure_msg_get(const procedure_data *procedure, enum msgs msg);
// Whether step is the last entry of the procedure's step table.
bool procedure_step_is_last(const procedure_data *procedure, const procedure_step *step);

void procedure_meta_set(procedure_data *procedure, enum meta_type type, void *data);
enum meta_type procedure_meta_type_get(const procedure_data *procedure);
void *procedure_meta_data_get(const procedure_data *procedure);

// The table itself, indexed by procedure_key.
extern procedure_data procedures[PROC_LAST];

}  // namespace orvane
