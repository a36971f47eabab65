// The program's refresh rates, in process: start-up's own wiring
// (orvane_setup, the main menu, the knob catcher) against the simulated
// services on the benchmark's private bus, real widgets under the buffer
// engine. Requests per second and wakeups per second while the start page,
// the build-plate temperature dial and the print progress page each stand
// for SECONDS. (Knob to request is knob_bench's: measured at the request's
// sendmsg, with the services in another process.)
//   dial_bench [STEPS] [SECONDS]   (STEPS is read and not used)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <Elementary.h>

#include "bench_app.h"
#include "screens/menus/dials.h"

namespace orvane::bench {
namespace {

long wakeups()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_nvcsw;
}

struct dial_run {
    bench_app app;
};

dial_run b;

size_t calls_of(const char *member, const char *key)
{
    std::string arg = std::string("s:\"") + key + "\"";
    size_t n = 0;
    for (const auto &c : sim::fake_calls_of(b.app.printer->svc, member)) n += c.args == arg;
    return n;
}

// Requests of key per second and wakeups per second over seconds.
void measure_refresh(const char *name, const char *key, double seconds)
{
    b.app.printer->svc.calls.clear();
    long before = wakeups();
    run_for(seconds);
    long after = wakeups();
    printf("%s_requests_per_s=%.2f\n", name, calls_of("getProcedureMetaData", key) / seconds);
    printf("%s_wakeups_per_s=%.2f\n", name, (after - before) / seconds);
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    double seconds = argc > 2 ? atof(argv[2]) : 10.0;
    if (seconds <= 0.0) return 2;

    if (!bench_app_start(&b.app)) return 1;

    // The start page (the wizard over the main menu), for comparison.
    measure_refresh("start_page", "HEATUP_BED", seconds);

    // The build-plate temperature dial, as its menu row opens it.
    _but_bed_heatup_cb(&b.app.state, nullptr, nullptr);
    run_for(1.0);
    measure_refresh("dial_page", "HEATUP_BED", seconds);

    // A print reaching its printing step pushes the progress page.
    sim::fake_printer_emit_start(b.app.printer, "PRINT", "PRINTING");
    run_for(1.0);
    measure_refresh("progress_page", "PRINT", seconds);
    fflush(stdout);
    // The figures are out; tearing the toolkit down is not measured.
    _exit(0);
}
ELM_MAIN()
