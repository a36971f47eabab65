// Service connections, service start-up requests and the one-time wiring of
// the static tables to the application state.
#pragma once

#include "app/orvane_data.h"
#include "screens/menu_def.h"

namespace orvane {

// Where one outside service lives on the bus.
struct service_address {
    const char *bus;
    const char *path;
    const char *interface;
};

enum service_idx { SERVICE_SYSTEMD = 0, SERVICE_LED, SERVICE_PRINTER, SERVICE_NETWORK, SERVICE_LAST };

// The services the connection phase reaches, in its order. Writable so that
// a test can point one at an address the bus library refuses.
extern service_address orvane_services[SERVICE_LAST];

bool orvane_dbus_init(orvane_data *state);
void orvane_setup(orvane_data *state);
int _dbus_members_map(Eldbus_Proxy *proxy, menu_entry_def *entry);
// Releases what start-up connected, in shutdown order.
void orvane_shutdown(orvane_data *state);
// The services' side alone: watches, clients, proxies and the connection
// (at exit, and when the bus is lost; orvane_setup makes it again).
void orvane_bus_release(orvane_data *state);

}  // namespace orvane
