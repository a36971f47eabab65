// The program's knob and refresh costs, in process: start-up's own wiring
// (orvane_setup, the main menu, the knob catcher) against the simulated
// services on the benchmark's private bus, real widgets under the buffer
// engine.
//   knob to bus   a wheel event fed to the canvas on the build-plate
//                 temperature dial, until its "startProcedure" reaches the
//                 printer service; the next step is fed when it has arrived
//   refresh       requests per second and wakeups per second while the dial
//                 page, then the print progress page, stand for SECONDS
//   dial_bench [STEPS] [SECONDS]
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

Eina_Bool _timer_quit_cb(void *)
{
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

struct knob_run {
    bench_app app;
    int steps = 0;
    int arrived = 0;
    int direction = 1;
    double fed_at = 0.0;
    std::vector<double> latencies_us;
};

knob_run b;

// One detent of the knob, as the canvas receives it.
void _job_step_cb(void *)
{
    Evas *e = evas_object_evas_get(b.app.win);
    b.fed_at = now();
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    evas_event_feed_mouse_wheel(e, 0, b.direction, 0, nullptr);
    // Back and forth, so that the value stays inside the dial's range.
    b.direction = -b.direction;
}

Eldbus_Message *start_arrived(const Eldbus_Message *call)
{
    // Only the steps fed here count; the page's own resend after the last
    // step arrives after the loop has ended.
    if (b.fed_at > 0.0) {
        b.latencies_us.push_back((now() - b.fed_at) * 1e6);
        b.fed_at = 0.0;
        if (++b.arrived < b.steps) ecore_job_add(_job_step_cb, nullptr);
        else ecore_main_loop_quit();
    }
    Eldbus_Message *reply = eldbus_message_method_return_new(call);
    eldbus_message_arguments_append(reply, "b", EINA_TRUE);
    return reply;
}

size_t calls_of(const char *member, const char *key)
{
    std::string arg = std::string("s:\"") + key + "\"";
    size_t n = 0;
    for (const auto &c : sim::fake_calls_of(b.app.printer->svc, member)) n += c.args == arg;
    return n;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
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
    b.steps = argc > 1 ? atoi(argv[1]) : 200;
    double seconds = argc > 2 ? atof(argv[2]) : 10.0;
    if (b.steps < 1 || seconds <= 0.0) return 2;

    if (!bench_app_start(&b.app)) return 1;

    // The start page (the wizard over the main menu), for comparison.
    measure_refresh("start_page", "HEATUP_BED", seconds);

    // The build-plate temperature dial, as its menu row opens it.
    _but_bed_heatup_cb(&b.app.state, nullptr, nullptr);
    run_for(1.0);
    b.app.printer->svc.overrides["startProcedure"] = start_arrived;
    Ecore_Timer *limit = ecore_timer_add(30.0, _timer_quit_cb, nullptr);
    ecore_job_add(_job_step_cb, nullptr);
    ecore_main_loop_begin();
    if (b.arrived < b.steps) {
        fprintf(stderr, "dial_bench: %d of %d knob steps reached the service\n", b.arrived, b.steps);
        return 1;
    }
    ecore_timer_del(limit);
    b.app.printer->svc.overrides.erase("startProcedure");
    printf("knob_steps=%d\n", b.arrived);
    printf("knob_to_bus_min_us=%.1f\n", percentile(b.latencies_us, 0.0));
    printf("knob_to_bus_median_us=%.1f\n", percentile(b.latencies_us, 0.5));
    printf("knob_to_bus_p99_us=%.1f\n", percentile(b.latencies_us, 0.99));
    printf("knob_to_bus_max_us=%.1f\n", percentile(b.latencies_us, 1.0));
    // Where the slowest steps fell (step number: microseconds), to tell a
    // cold first step from a slow one amid the run.
    std::vector<size_t> order(b.latencies_us.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(), [](size_t x, size_t y) { return b.latencies_us[x] > b.latencies_us[y]; });
    printf("knob_slowest_steps=");
    for (size_t i = 0; i < order.size() && i < 5; i++)
        printf("%s%zu:%.0f", i ? "," : "", order[i], b.latencies_us[order[i]]);
    printf("\n");

    run_for(1.0);   // the resend after the last step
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
