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
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <Elementary.h>

#include "app/log.h"
#include "app/main_menu.h"
#include "app/orvane_data.h"
#include "app/setup.h"
#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "menus/dials.h"
#include "print/print_data.h"
#include "printer/procedures.h"
#include "ui/ui_input.h"
#include "ui/wizards.h"

namespace orvane {
namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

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

// Runs the main loop for seconds.
void run_for(double seconds)
{
    ecore_timer_add(seconds, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
}

bool names_owned();

// Ends the loop once the services own their names.
Eina_Bool _timer_names_cb(void *)
{
    if (!names_owned()) return ECORE_CALLBACK_RENEW;
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

struct bench {
    orvane_data state{};
    Evas_Object *win = nullptr;
    sim::fake_printer *printer = nullptr;
    sim::fake_network *network = nullptr;
    sim::fake_led *led = nullptr;
    sim::fake_systemd *systemd = nullptr;
    int steps = 0;
    int arrived = 0;
    int direction = 1;
    double fed_at = 0.0;
    std::vector<double> latencies_us;
};

bench b;

bool names_owned()
{
    return b.printer->svc.owns_name && b.network->svc.owns_name && b.led->svc.owns_name &&
           b.systemd->svc.owns_name;
}

// One detent of the knob, as the canvas receives it.
void _job_step_cb(void *)
{
    Evas *e = evas_object_evas_get(b.win);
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
    for (const auto &c : sim::fake_calls_of(b.printer->svc, member)) n += c.args == arg;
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
    b.printer->svc.calls.clear();
    long before = wakeups();
    run_for(seconds);
    long after = wakeups();
    printf("%s_requests_per_s=%.2f\n", name, calls_of("getProcedureMetaData", key) / seconds);
    printf("%s_wakeups_per_s=%.2f\n", name, (after - before) / seconds);
}

}  // namespace
}  // namespace orvane

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    b.steps = argc > 1 ? atoi(argv[1]) : 200;
    double seconds = argc > 2 ? atof(argv[2]) : 10.0;
    if (b.steps < 1 || seconds <= 0.0) return 2;
    log_init();
    elm_need_eldbus();

    b.printer = sim::fake_printer_start();
    b.network = sim::fake_network_start();
    b.led = sim::fake_led_start();
    b.systemd = sim::fake_systemd_start();
    if (!b.printer || !b.network || !b.led || !b.systemd) {
        fprintf(stderr, "dial_bench: the services could not start (is DBUS_SYSTEM_BUS_ADDRESS set?)\n");
        return 1;
    }
    for (const procedure_data &p : procedures)
        if (p.key) b.printer->available.emplace_back(p.key, true);
    Ecore_Timer *poll = ecore_timer_add(0.005, _timer_names_cb, nullptr);
    Ecore_Timer *limit = ecore_timer_add(5.0, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
    if (!names_owned()) {
        ecore_timer_del(poll);
        fprintf(stderr, "dial_bench: the services did not get their names\n");
        return 1;
    }
    ecore_timer_del(limit);

    // Start-up as the program does it, in its order.
    input_init();
    ui_init();
    b.win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(b.win, 128, 64);
    Evas_Object *bg = elm_bg_add(b.win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(b.win, bg);
    evas_object_show(bg);
    orvane_setup(&b.state);
    orvane_print_data_clear(&b.state);
    Evas_Object *navi = orvane_main_menu(b.win, &b.state);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(b.win, navi);
    evas_object_show(navi);
    Evas_Object *knob = evas_object_rectangle_add(evas_object_evas_get(b.win));
    evas_object_size_hint_weight_set(knob, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_color_set(knob, 0, 0, 0, 0);
    evas_object_repeat_events_set(knob, EINA_TRUE);
    evas_object_event_callback_add(knob, EVAS_CALLBACK_MOUSE_WHEEL, input_mouse_wheel_cb, b.win);
    evas_object_show(knob);
    elm_win_resize_object_add(b.win, knob);
    evas_object_show(b.win);
    run_for(1.0);

    // The start page (the wizard over the main menu), for comparison.
    measure_refresh("start_page", "HEATUP_BED", seconds);

    // The build-plate temperature dial, as its menu row opens it.
    _but_bed_heatup_cb(&b.state, nullptr, nullptr);
    run_for(1.0);
    b.printer->svc.overrides["startProcedure"] = start_arrived;
    limit = ecore_timer_add(30.0, _timer_quit_cb, nullptr);
    ecore_job_add(_job_step_cb, nullptr);
    ecore_main_loop_begin();
    if (b.arrived < b.steps) {
        fprintf(stderr, "dial_bench: %d of %d knob steps reached the service\n", b.arrived, b.steps);
        return 1;
    }
    ecore_timer_del(limit);
    b.printer->svc.overrides.erase("startProcedure");
    printf("knob_steps=%d\n", b.arrived);
    printf("knob_to_bus_min_us=%.1f\n", percentile(b.latencies_us, 0.0));
    printf("knob_to_bus_median_us=%.1f\n", percentile(b.latencies_us, 0.5));
    printf("knob_to_bus_p99_us=%.1f\n", percentile(b.latencies_us, 0.99));
    printf("knob_to_bus_max_us=%.1f\n", percentile(b.latencies_us, 1.0));

    run_for(1.0);   // the resend after the last step
    measure_refresh("dial_page", "HEATUP_BED", seconds);

    // A print reaching its printing step pushes the progress page.
    sim::fake_printer_emit_start(b.printer, "PRINT", "PRINTING");
    run_for(1.0);
    measure_refresh("progress_page", "PRINT", seconds);
    fflush(stdout);
    // The figures are out; tearing the toolkit down is not measured.
    _exit(0);
}
ELM_MAIN()
