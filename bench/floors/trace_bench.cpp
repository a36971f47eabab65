// The cost of the heating dial's trace: one refresh of the build-plate
// temperature dial with its trace against the same page without it, in
// process with start-up's own wiring and real widgets. A refresh is what
// the page does for one answer of the printer: the answer reported (the
// trace takes its sample and draws itself again), the page's refresh (end
// text, legend) and the frame that shows it, rendered by the software
// engine. The printer is made silent so that only the benchmark's answers
// arrive; the value changes at every refresh, so both pages draw a new end
// text each time.
//   ORVANE_DATA_DIR=build/share/orvane trace_bench [REFRESHES]
// runs five rounds of REFRESHES refreshes of each page and prints
//   refreshes=N rounds=5 plain_us=P trace_us=T extra_us=E ratio=R
//   frame_pct=F plain_wall_us=PW trace_wall_us=TW
// plain_us, trace_us: the CPU time of one refresh without and with the
// trace (the median over the rounds of each round's median); extra_us:
// their difference; ratio: trace_us / plain_us; frame_pct: extra_us as a
// share of one 16 ms frame; *_wall_us: the same in wall time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <Elementary.h>

#include "bench_app.h"
#include "core/record_watch.h"
#include "screens/menus/dials.h"
#include "ui/dial.h"
#include "ui/ui_stack.h"

namespace orvane::bench {
namespace {

bench_app b;

double cpu_now()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct figures {
    double wall_us, cpu_us;   // medians of one refresh
};

// n refreshes of the dial page on top.
figures refreshes(int n)
{
    settings_dial_data &dial = dials[PROC_BED_HEATUP];
    Evas_Object *page = elm_object_item_content_get(elm_naviframe_top_item_get(b.state.navi));
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas_object_evas_get(b.win));
    std::vector<double> wall, cpu;
    for (int i = 0; i < n; i++) {
        double t0 = now(), c0 = cpu_now();
        // What the metadata handler does with an answer holding "current".
        dial.value_end = 20 + i % 40;
        dial.currents++;
        dial.answers++;
        record_changed(&dial);
        ecore_main_loop_iterate();
        ui_dial_refresh(page);
        ecore_evas_manual_render(ee);
        wall.push_back((now() - t0) * 1e6);
        cpu.push_back((cpu_now() - c0) * 1e6);
    }
    return {median(wall), median(cpu)};
}

// Opens the build-plate dial as its menu row does, with or without the
// trace, and lets it settle.
void open_dial(bool trace)
{
    dials[PROC_BED_HEATUP].trace = trace;
    _but_bed_heatup_cb(&b.state, nullptr, nullptr);
    run_for(1.0);
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    int n = argc > 1 ? atoi(argv[1]) : 2000;
    if (n <= 0) return 2;
    // The program's theme, as start-up loads it: the legend and the trace
    // sit in a part of its slider.
    const char *data_dir = getenv("ORVANE_DATA_DIR");
    if (!data_dir) {
        fprintf(stderr, "ORVANE_DATA_DIR names no data folder: no theme\n");
        return 2;
    }
    std::string theme = std::string(data_dir) + "/themes/default.edj";
    elm_theme_overlay_add(nullptr, theme.c_str());
    if (!bench_app_start(&b)) return 1;
    
    sim::fake_printer_meta_set(b.printer, "HEATUP_BED", "target", sim::fake_meta_value::dbl(60));
    sim::fake_printer_meta_set(b.printer, "HEATUP_BED", "current", sim::fake_meta_value::dbl(20));

    // Rounds of the page without the trace and with it, one after the
    // other, so that both see the same machine; each page starts from the
    // printer's answer, then the printer is silent.
    std::vector<double> plain_wall, plain_cpu, trace_wall, trace_cpu;
    for (int round = 0; round < 5; round++) {
        for (bool trace : {false, true}) {
            b.printer->svc.overrides.clear();
            open_dial(trace);
            b.printer->svc.overrides["getProcedureMetaData"] = [](const Eldbus_Message *) -> Eldbus_Message * {
                return nullptr;
            };
            figures f = refreshes(n);
            (trace ? trace_wall : plain_wall).push_back(f.wall_us);
            (trace ? trace_cpu : plain_cpu).push_back(f.cpu_us);
            ui_stack_pop(b.state.navi);
            run_for(0.6);
        }
    }
    double plain = median(plain_cpu), trace = median(trace_cpu);
    double extra = trace - plain;
    printf("refreshes=%d rounds=5 plain_us=%.1f trace_us=%.1f extra_us=%.1f ratio=%.3f frame_pct=%.2f "
           "plain_wall_us=%.1f trace_wall_us=%.1f\n",
           n, plain, trace, extra, plain > 0 ? trace / plain : 0.0, extra / 16000.0 * 100.0, median(plain_wall),
           median(trace_wall));
    fflush(stdout);
    _exit(0);
}
ELM_MAIN()
