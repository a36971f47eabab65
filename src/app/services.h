// Where the outside services live on the bus: the table the connection
// phase reaches them by and the service watch follows their names in.
#pragma once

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

}  // namespace orvane
