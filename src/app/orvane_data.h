// The application state: one record for the whole run. It extends what the
// screens are given with what only start-up and shutdown touch: the bus
// connection and the service proxies. No page's widgets live here: each
// page keeps its own in a record freed with the page.
#pragma once

#include <Eldbus.h>

#include "screens/screen_context.h"

namespace orvane {

enum proxy_idx { PRINTER = 0, NETWORK = 1, LED = 2, LAST = 3 };

struct dbus_data {
    Eldbus_Connection *conn;
    Eldbus_Proxy *proxy[LAST];
};

// A service just started may answer before it is ready; it is asked again
// after this many seconds, and each further try waits twice as long.
constexpr double SERVICE_NOT_READY_FIRST_DELAY = 0.5;

struct orvane_data : screen_context {
    dbus_data dbus;
    double not_ready_first_delay = SERVICE_NOT_READY_FIRST_DELAY;   // set by service_watch_not_ready_delay_set()
};

}  // namespace orvane
