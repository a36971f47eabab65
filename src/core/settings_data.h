// A numeric setting edited with the knob on a dial or knob-move page.
#pragma once

#include <Eldbus.h>

#include "core/procedure_key.h"

namespace orvane {

struct settings_dial_data {
    const char *label;
    const char *help;
    double step;
    double min, max;
    double value;       // wanted value; the printer's "target"
    double value_end;   // printer's "current"; negative: none known
    char *(*indicator_func)(double value);
    void (*free_func)(char *str);
    const char *format;
    const char *format_end;
    const char *unit;
    Eldbus_Pending *(*method_set)(enum procedure_key key);
    Eldbus_Pending *(*method_get)(enum procedure_key key);
    enum procedure_key proc_key;
    // Metadata replies applied to the record so far (counted by the
    // metadata handler): an open dial waits for the next one.
    unsigned answers = 0;
    // Metadata requests for the record's procedure that failed so far (an
    // error reply, a timeout, no printer service): an open dial says so.
    unsigned failures = 0;
    // Finite "current" values the printer gave so far: a page tells a
    // fresh reading from what the record held.
    unsigned currents = 0;
    // A setting that heats: its page draws the last minute of the current
    // value.
    bool trace = false;
};

}  // namespace orvane
