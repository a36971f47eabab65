/*
 * Defines the progressbars array, whose last valid index is PROC_FIRMWARE_UPDATE, and resets
 * single records in place.
 */
#include "print/print_data.h"

#include <cstdlib>

#include "app/orvane_data.h"

namespace orvane {

print_data progressbars[PROC_FIRMWARE_UPDATE + 1];

void print_clear(print_data *print)
{
    if (!print) return;
    // jobname must be null or heap memory owned by the record; nulling it next makes a repeated
    // clear harmless.
    free(print->jobname);
    print->jobname = nullptr;
    print->time = 0;
    print->total_time = 0;
    print->value = 0.0;
}

void orvane_print_data_set(orvane_data *, const char *)
{
}

void orvane_print_data_clear(orvane_data *)
{
}

}  // namespace orvane
