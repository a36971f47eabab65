// What the printer client knows of the printer as a whole.
#pragma once

#include <cstdint>

namespace orvane {

enum printer_status {
    UNKNOWN = 0,
    DISCONNECTED,
    ERROR,
    FIRST_RUN_WIZZARD,
    IDLE,
    SLICING,
    HEATING,
    PRINTING,
    COOLING,
    WAIT_FOR_REMOVAL,
    PAUSED,
};

struct printer_data {
    enum printer_status status;
    uint_fast8_t hotend_count;
    double *hotend_temp;
    double *hotend_target_temp;
    double bed_temp;
    double bed_target_temp;
};

}  // namespace orvane
