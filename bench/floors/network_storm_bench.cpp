// The cost of a storm of "networkServiceInfoChanged" signals, in process:
// start-up's own wiring (orvane_setup, the main menu) against the simulated
// network service holding 50 services. Each signal makes the program ask
// "getNetworkServicesInfo" again; the next signal leaves when the program has
// taken the reply (its network array was replaced), so the signals never
// pile up and each one is a full round: signal, request, reply, new array.
//   network_storm_bench [SIGNALS] [SERVICES]
// Prints
//   storm_signals=N storm_services=S storm_cpu_us_per_signal=C
//   storm_wall_us_per_signal=W heap_before_kib=A heap_after_kib=B
//   lists_alive=L requests=R
// CPU time is the process's (the program and the service, both in it);
// heap_* are mallinfo2's bytes in use after 100 warm-up signals and after
// the N of the storm; requests: the list requests the service received
// during the storm (one per signal is the goal).
// Under callgrind, the instructions of one signal are the difference of a
// run with N and one with 2N signals, divided by N; with --toggle-collect on
// the program's two handlers, only the program's own part counts.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <Elementary.h>

#include "bench_app.h"
#include "network/network.h"

namespace orvane::bench {
namespace {

struct storm_run {
    bench_app app;
    long target = 0;
    long done = 0;
    size_t requests = 0;
    const network_data *seen = nullptr;
    Ecore_Idle_Enterer *watch = nullptr;
};

storm_run s;

double cpu_us()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

size_t heap_in_use()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Before the loop sleeps: when the program has replaced its network array,
// the round is done and the next signal leaves.
Eina_Bool _idle_watch_cb(void *)
{
    if (network_current() == s.seen) return ECORE_CALLBACK_RENEW;
    s.seen = network_current();
    // The service's record of calls is emptied as the storm goes, so that
    // it does not count as the program's memory.
    s.requests += sim::fake_calls_of(s.app.network->svc, "getNetworkServicesInfo").size();
    s.app.network->svc.calls.clear();
    if (++s.done >= s.target) {
        s.watch = nullptr;
        ecore_main_loop_quit();
        return ECORE_CALLBACK_CANCEL;
    }
    sim::fake_network_emit_info_changed(s.app.network);
    return ECORE_CALLBACK_RENEW;
}

Eina_Bool _timer_quit_cb(void *)
{
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

// n signals, each answered before the next; false when the program stopped
// answering within the time limit.
bool storm(long n)
{
    s.target = n;
    s.done = 0;
    s.requests = 0;
    s.seen = network_current();
    s.watch = ecore_idle_enterer_add(_idle_watch_cb, nullptr);
    sim::fake_network_emit_info_changed(s.app.network);
    Ecore_Timer *limit = ecore_timer_add(600.0, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
    ecore_timer_del(limit);
    if (s.watch) {
        ecore_idle_enterer_del(s.watch);
        s.watch = nullptr;
    }
    return s.done >= n;
}

std::vector<sim::fake_network_service> many_services(int n)
{
    std::vector<sim::fake_network_service> out = sim::fake_network_default_services();
    out.resize(1);   // the Ethernet cable
    char name[64];
    for (int i = 1; i < n; i++) {
        sim::fake_network_service w;
        snprintf(name, sizeof name, "/net/connman/service/wifi_0011223344_%06d_managed_psk", i);
        w.obj_path = name;
        snprintf(name, sizeof name, "network %02d", i);
        w.ssid = name;
        w.tech = "wifi";
        w.state = i == 1 ? "online" : "idle";
        w.strength = static_cast<uint8_t>(20 + i % 80);
        w.security = {"psk"};
        if (i == 1) w.ipv4 = "10.0.0.5";
        out.push_back(w);
    }
    return out;
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    long signals = argc > 1 ? atol(argv[1]) : 10000;
    int services = argc > 2 ? atoi(argv[2]) : 50;
    if (signals < 1 || services < 1) return 2;

    if (!bench_app_start(&s.app)) return 1;
    s.app.network->services = many_services(services);

    // Warm-up: the first arrays of 50 entries, the bus's buffers, the
    // allocator's pools.
    if (!storm(100) || !network_current()) {
        fprintf(stderr, "network_storm_bench: the program did not take the list replies\n");
        return 1;
    }
    size_t listed = 0;
    while (network_current()[listed].obj_path) listed++;
    if (listed != static_cast<size_t>(services)) {
        fprintf(stderr, "network_storm_bench: the program holds %zu of %d services\n", listed, services);
        return 1;
    }

    size_t heap_before = heap_in_use();
    double cpu0 = cpu_us(), wall0 = now();
    if (!storm(signals)) {
        fprintf(stderr, "network_storm_bench: %ld of %ld signals answered\n", s.done, signals);
        return 1;
    }
    double cpu = cpu_us() - cpu0, wall = (now() - wall0) * 1e6;
    size_t requests = s.requests;
    size_t heap_after = heap_in_use();
    printf("storm_signals=%ld storm_services=%d storm_cpu_us_per_signal=%.1f storm_wall_us_per_signal=%.1f"
           " heap_before_kib=%zu heap_after_kib=%zu lists_alive=%zu requests=%zu\n",
           signals, services, cpu / signals, wall / signals, heap_before / 1024, heap_after / 1024,
           network_list_alive(), requests);
    fflush(stdout);
    // The figures are out; tearing the toolkit down is not measured.
    _exit(0);
}
ELM_MAIN()
