/*
 * Fills the address table that service_proxy() in set-up indexes by service_idx, so its rows must
 * keep that enum's order.
 */
#include "app/services.h"

namespace orvane {

service_address orvane_services[SERVICE_LAST] = {
    {"org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager"},
    {"nl.quorvel.led", "/nl/quorvel/led", "nl.quorvel"},
    {"nl.quorvel.printer", "/nl/quorvel/printer", "nl.quorvel"},
    {"nl.quorvel.network", "/nl/quorvel/network", "nl.quorvel"},
};

}  // namespace orvane
