// Every simulated service in one process on the benchmark's private bus, so
// that the real program starts as it would on the printer: the printer
// service offers all the procedures the program knows, the network service
// its default entries (with --networks N: one Ethernet entry and N - 1
// Wi-Fi networks). Prints "ready" once every bus name is owned and runs
// until it is sent SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Ecore.h>
#include <Eldbus.h>

#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "printer/procedures.h"

namespace orvane {
namespace {

struct bench_services {
    sim::fake_printer *printer = nullptr;
    sim::fake_network *network = nullptr;
    sim::fake_led *led = nullptr;
    sim::fake_systemd *systemd = nullptr;
    bool announced = false;
};

bool all_owned(const bench_services &s)
{
    return s.printer->svc.owns_name && s.network->svc.owns_name && s.led->svc.owns_name &&
           s.systemd->svc.owns_name;
}

Eina_Bool _timer_ready_cb(void *data)
{
    auto *s = static_cast<bench_services *>(data);
    if (!all_owned(*s)) return ECORE_CALLBACK_RENEW;
    printf("ready\n");
    fflush(stdout);
    s->announced = true;
    return ECORE_CALLBACK_CANCEL;
}

Eina_Bool _cb_signal_exit(void *, int, void *)
{
    ecore_main_loop_quit();
    return ECORE_CALLBACK_PASS_ON;
}

}  // namespace
}  // namespace orvane

int main(int argc, char **argv)
{
    using namespace orvane;
    long networks = 0;
    if (argc == 3 && !strcmp(argv[1], "--networks")) networks = atol(argv[2]);
    else if (argc != 1) {
        fprintf(stderr, "usage: %s [--networks N]\n", argv[0]);
        return 2;
    }
    ecore_init();
    eldbus_init();

    bench_services s;
    s.printer = sim::fake_printer_start();
    s.network = sim::fake_network_start();
    s.led = sim::fake_led_start();
    s.systemd = sim::fake_systemd_start();
    if (!s.printer || !s.network || !s.led || !s.systemd) {
        fprintf(stderr, "bench_services: a service could not start (is DBUS_SYSTEM_BUS_ADDRESS set?)\n");
        return 1;
    }
    for (const procedure_data &p : procedures)
        if (p.key) s.printer->available.emplace_back(p.key, true);
    if (networks > 0) {
        s.network->services.resize(1);   // the Ethernet entry
        for (long i = 1; i < networks; i++) {
            sim::fake_network_service w;
            w.obj_path = "/net/connman/service/wifi_" + std::to_string(i) + "_managed_psk";
            w.ssid = "network-" + std::to_string(i);
            w.tech = "wifi";
            w.strength = static_cast<uint8_t>(i % 100);
            w.security = {"psk"};
            s.network->services.push_back(w);
        }
    }

    // Polled only until the names are owned, before anything is measured.
    Ecore_Timer *ready = ecore_timer_add(0.01, _timer_ready_cb, &s);
    Ecore_Event_Handler *exit_handler = ecore_event_handler_add(ECORE_EVENT_SIGNAL_EXIT, _cb_signal_exit, nullptr);
    ecore_main_loop_begin();
    if (!s.announced) ecore_timer_del(ready);
    ecore_event_handler_del(exit_handler);

    sim::fake_systemd_stop(s.systemd);
    sim::fake_led_stop(s.led);
    sim::fake_network_stop(s.network);
    sim::fake_printer_stop(s.printer);
    eldbus_shutdown();
    ecore_shutdown();
    return 0;
}
