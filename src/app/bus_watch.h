// Follows the system bus connection itself. A bus that does not answer at
// start-up is tried again quietly with a growing delay, and start-up's
// connection phase runs once it answers. When it is lost (the bus
// daemon stopped or restarted), that is logged once; the services' side of
// the program is released at once, so that nothing keeps calling into a
// dead connection, and the bus is tried again quietly with a growing delay.
// When it answers again, start-up's connection phase runs again: proxies,
// subscriptions and start-up questions to every service.
#pragma once

#include <Eldbus.h>

namespace orvane {

// What the watch calls on: the connection phase that sets up the services'
// side (and watches the connection it made), and its release.
struct bus_watch_listener {
    void (*connect)(void *data);
    void (*release)(void *data);
    void *data;
};

// The shared system bus connection, or null. The bus library's own error
// lines for a bus that cannot be reached are held back: the caller logs
// the failure once.
Eldbus_Connection *bus_watch_connect();

// Watches the connection start-up made (conn); with none, tries to reach
// the bus again after BUS_RETRY_FIRST seconds. The listener is copied.
void bus_watch_start(Eldbus_Connection *conn, const bus_watch_listener &listener);
// Stops watching and retrying (before the connection goes at exit).
void bus_watch_stop();

// Seconds until the next attempt to reach a lost bus; 0 while connected.
double bus_watch_retry_delay();

// Delays between attempts: the first, and the most it grows to.
constexpr double BUS_RETRY_FIRST = 1.0;
constexpr double BUS_RETRY_MAX = 30.0;

}  // namespace orvane
