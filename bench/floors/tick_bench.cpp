// The cost of one refresh tick of a page that refreshes itself every 0.5 s,
// in process: start-up's own wiring (orvane_setup, the main menu) against
// the simulated services, real widgets under the buffer engine.
//   tick_bench dial|progress SECONDS
// opens the build-plate temperature dial (as its menu row does) or the print
// progress page (pushed by an "onProcedureStart" "PRINT"/"PRINTING" signal),
// lets it stand for a second, then for SECONDS, and prints
//   page=P seconds=S ticks=T cpu_ms=C
// ticks: the page's metadata requests the printer service received in
// those SECONDS (one per tick); cpu_ms: the process's CPU time then (the
// program, the services and the rendering, all in it).
// Under callgrind with --toggle-collect=tick_bench_window, only the measured
// SECONDS count (everything the loop does then: the program, the services,
// the rendering), and a tick costs the total over the ticks. With
// --toggle-collect on the page's refresh timer and the metadata reply
// handler, only the program's own part counts; that is taken as the
// difference of two runs (SECONDS and 2 x SECONDS) over the difference of
// their ticks (see scripts/bench).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <Elementary.h>

#include "bench_app.h"
#include "screens/menus/dials.h"

namespace {

double cpu_ms()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

// The measured window, a function of its own for callgrind's toggle.
extern "C" __attribute__((noinline)) void tick_bench_window(double seconds)
{
    orvane::bench::run_for(seconds);
}

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    if (argc != 3 || (strcmp(argv[1], "dial") != 0 && strcmp(argv[1], "progress") != 0)) {
        fprintf(stderr, "usage: %s dial|progress SECONDS\n", argv[0]);
        return 2;
    }
    bool dial = strcmp(argv[1], "dial") == 0;
    double seconds = atof(argv[2]);
    if (seconds <= 0.0) return 2;

    static bench_app app;
    if (!bench_app_start(&app)) return 1;
    const char *key = dial ? "HEATUP_BED" : "PRINT";
    if (dial)
        _but_bed_heatup_cb(&app.state, nullptr, nullptr);
    else
        sim::fake_printer_emit_start(app.printer, "PRINT", "PRINTING");
    run_for(1.0);

    app.printer->svc.calls.clear();
    double cpu0 = cpu_ms();
    tick_bench_window(seconds);
    double cpu = cpu_ms() - cpu0;
    std::string arg = std::string("s:\"") + key + "\"";
    size_t ticks = 0;
    for (const auto &c : sim::fake_calls_of(app.printer->svc, "getProcedureMetaData")) ticks += c.args == arg;
    printf("page=%s seconds=%g ticks=%zu cpu_ms=%.2f\n", argv[1], seconds, ticks, cpu);
    fflush(stdout);
    // The figures are out; tearing the toolkit down is not measured.
    _exit(0);
}
ELM_MAIN()
