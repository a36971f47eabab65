// Service connections, service start-up requests and the one-time wiring of
// the static tables to the application state.
#pragma once

#include "app/orvane_data.h"
#include "app/services.h"
#include "screens/menu_def.h"

namespace orvane {

bool orvane_dbus_init(orvane_data *state);
void orvane_setup(orvane_data *state);
int _dbus_members_map(Eldbus_Proxy *proxy, menu_entry_def *entry);
// Releases what start-up connected, in shutdown order.
void orvane_shutdown(orvane_data *state);
// The services' side alone: watches, clients, proxies and the connection
// (at exit, and when the bus is lost; orvane_setup makes it again).
void orvane_bus_release(orvane_data *state);

}  // namespace orvane
