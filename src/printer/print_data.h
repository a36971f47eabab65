// The print job record and the progress records the printer's metadata fills.
#pragma once

#include <cstdint>

#include <Eldbus.h>

#include "printer/procedures.h"

namespace orvane {

struct settings_dial_data;

struct print_data {
    const char *title;
    const char *status;
    char *jobname;
    char *url;
    int32_t time;
    int32_t total_time;
    double value;
    const char *flags;
    double material;
    bool block;
    bool block_active;
    Eldbus_Pending *(*method_set)(settings_dial_data *dial);
    Eldbus_Pending *(*method_get)(procedure_data *procedure);
    enum procedure_key proc_key;
    char *path;   // the chosen file as the file system names it (a job only)
};

// Indexed by procedure_key from PROC_NONE to PROC_MATERIAL_LOAD.
extern print_data progressbars[PROC_MATERIAL_LOAD + 1];

void print_clear(print_data *print);
// Fills the job from the chosen file: name and "file://" address. Returns
// false, and keeps the previous job, when it could not be made.
bool orvane_print_data_set(print_data *job, const char *path);
// Drops the job and the PRINT progress record's name, time and progress.
void orvane_print_data_clear(print_data *job);

}  // namespace orvane
