/*
 * Puts a service with an empty method table on the bus: start opens its connection, registers the
 * object and requests the name, and stop releases all of these and frees the struct.
 */
#include "fake_led.h"

namespace orvane::sim {

namespace {

// The single all-null entry is the end marker of the table.
const Eldbus_Method methods[] = {{nullptr, nullptr, nullptr, nullptr, 0}};
const Eldbus_Service_Interface_Desc desc = {"nl.quorvel", methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

fake_led *fake_led_start()
{
    auto *fl = new fake_led;
    fl->svc.bus_name = "nl.quorvel.led";
    fl->svc.path = "/nl/quorvel/led";
    fl->svc.interface = "nl.quorvel";
    fl->svc.conn = fake_connection_open();
    if (!fl->svc.conn) {
        delete fl;
        return nullptr;
    }
    fl->svc.iface = eldbus_service_interface_register(fl->svc.conn, fl->svc.path.c_str(), &desc);
    fake_name_request(fl->svc);
    return fl;
}

void fake_led_stop(fake_led *fl)
{
    if (!fl) return;
    fake_service_close(fl->svc);
    delete fl;
}

}  // namespace orvane::sim
