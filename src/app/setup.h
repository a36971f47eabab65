// Service connections, service start-up requests and the one-time wiring of
// the static tables to the application state.
#pragma once

#include "app/orvane_data.h"
#include "menus/menu_def.h"

namespace orvane {

bool orvane_dbus_init(orvane_data *state);
void orvane_setup(orvane_data *state);
int _dbus_members_map(Eldbus_Proxy *proxy, menu_entry_def *entry);
// Releases what start-up connected, in shutdown order.
void orvane_shutdown(orvane_data *state);

}  // namespace orvane
