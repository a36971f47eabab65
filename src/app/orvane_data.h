// The application state: one record for the whole run, the callback data of
// nearly every button, row and D-Bus handler.
#pragma once

#include <cstdint>

#include <Ecore.h>
#include <Eina.h>
#include <Eldbus.h>
#include <Evas.h>

#include "network/network_data.h"
#include "printer/print_data.h"
#include "printer/procedures.h"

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
    char **file_handlers;
    uint_fast8_t hotend_count;
    double *hotend_temp;
    double *hotend_target_temp;
    double bed_temp;
    double bed_target_temp;
};

enum proxy_idx { PRINTER = 0, NETWORK = 1, LED = 2, LAST = 3 };

struct dbus_data {
    Eldbus_Connection *conn;
    Eldbus_Pending *pending;
    Eldbus_Proxy *proxy[LAST];
};

struct orvane_data {
    Evas_Object *navi;
    Evas_Object *time;
    Evas_Object *name;
    Evas_Object *status;
    Evas_Object *progress;
    Ecore_Timer *progress_data_refresh;
    Evas_Object *footer;
    printer_data printer;
    print_data print;
    dbus_data dbus;
    Eina_List *mounts;
    void *data;
    network_data *networks;
    procedure_data *procedures;
};

}  // namespace orvane
