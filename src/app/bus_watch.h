// Follows the system bus connection itself. When it is lost (the bus
// daemon stopped or restarted), that is logged once; the services' side of
// the program is released at once, so that nothing keeps calling into a
// dead connection, and the bus is tried again quietly with a growing delay.
// When it answers again, start-up's connection phase runs again: proxies,
// subscriptions and start-up questions to every service.
#pragma once

#include "app/orvane_data.h"

namespace orvane {

// Watches the connection start-up made (state->dbus.conn).
void bus_watch_start(orvane_data *state);
// Stops watching and retrying (before the connection goes at exit).
void bus_watch_stop();

// Seconds until the next attempt to reach a lost bus; 0 while connected.
double bus_watch_retry_delay();

// Delays between attempts: the first, and the most it grows to.
constexpr double BUS_RETRY_FIRST = 0.5;
constexpr double BUS_RETRY_MAX = 30.0;

}  // namespace orvane
