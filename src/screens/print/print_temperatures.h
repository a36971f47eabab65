// The hot end's and the build plate's temperatures on the print progress
// page's status line, from the metadata the heating dials read.
#pragma once

#include <string>

#include "printer/procedures.h"

namespace orvane {

// What one page knows of the two readings.
struct print_temperatures {
    unsigned currents[2] = {};   // the records' counts at the last tick
    unsigned answers[2] = {};
    unsigned failures[2] = {};
    bool known[2] = {};          // the last request brought a reading
};

// Takes the records' counts as they are when the page is built: only
// readings that come after count.
void print_temperatures_start(print_temperatures *t, procedure_data *procedures);

// One refresh tick: asks for both procedures' metadata (a request still
// under way stands for a new one, so no faster than the page's tick) and
// gives the text of what the printer gave since the last tick, for example
// "E209° B60°"; "" when it gave neither.
std::string print_temperatures_tick(print_temperatures *t, procedure_data *procedures);

}  // namespace orvane
