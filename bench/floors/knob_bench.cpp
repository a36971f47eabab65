// Knob to request: the time from a wheel detent fed to the canvas to the
// sendmsg() that writes its "startProcedure" to the bus (timed by
// liborvane_sendmsg_shim.so, which must be preloaded). The services run in
// another process (bench_services) on the bus of DBUS_SYSTEM_BUS_ADDRESS.
//   knob_bench program [STEPS]  the program's own start-up wiring (setup,
//                               main menu, knob catcher) and the build-plate
//                               temperature dial, as its menu row opens it
//   knob_bench floor [STEPS]    the one-hop floor: a bare window whose
//                               wheel callback sends the same request with
//                               Eldbus, and nothing else
// Steps are fed 20 ms apart, back and forth; the loop runs freely between
// them (replies, renders, the dial's timers). Prints min, median, p99 and
// max in microseconds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

#include <Elementary.h>

#include "app/orvane_data.h"
#include "app/setup.h"
#include "core/log.h"
#include "printer/print_data.h"
#include "screens/main_menu.h"
#include "screens/material_wizards.h"
#include "screens/menus/dials.h"
#include "ui/ui_input.h"

namespace orvane {
namespace {

constexpr double STEP_INTERVAL = 0.020;

long long (*shim_last_ns)();
long (*shim_count)();

struct knob_run {
    Evas_Object *win = nullptr;
    int steps = 0;
    int done = 0;
    int direction = 1;
    long long fed_ns = 0;
    long count_before = 0;
    std::vector<double> us;
    int missing = 0;
    // The floor's own request.
    Eldbus_Connection *conn = nullptr;
    Eldbus_Proxy *proxy = nullptr;
    double target = 40;
};

knob_run r;

long long now_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

Eina_Bool _timer_quit_cb(void *)
{
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

void run_for(double seconds)
{
    ecore_timer_add(seconds, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
}

// Takes the previous step's figure, then feeds the next detent.
Eina_Bool _timer_step_cb(void *)
{
    if (r.fed_ns) {
        long sent = shim_count() - r.count_before;
        if (sent >= 1) r.us.push_back((shim_last_ns() - r.fed_ns) / 1e3);
        else r.missing++;
        if (++r.done == r.steps) {
            ecore_main_loop_quit();
            return ECORE_CALLBACK_CANCEL;
        }
    }
    Evas *e = evas_object_evas_get(r.win);
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    r.count_before = shim_count();
    r.fed_ns = now_ns();
    evas_event_feed_mouse_wheel(e, 0, r.direction, 0, nullptr);
    r.direction = -r.direction;
    return ECORE_CALLBACK_RENEW;
}

void _on_floor_reply(void *, const Eldbus_Message *, Eldbus_Pending *)
{
}

// The floor's wheel callback: one "startProcedure" with the new target,
// built as the program builds it, and sent.
void _cb_floor_wheel(void *, Evas *, Evas_Object *, void *event_info)
{
    auto *ev = static_cast<Evas_Event_Mouse_Wheel *>(event_info);
    r.target += ev->z > 0 ? 1 : -1;
    Eldbus_Message *msg = eldbus_proxy_method_call_new(r.proxy, "startProcedure");
    Eldbus_Message_Iter *iter = eldbus_message_iter_get(msg);
    eldbus_message_iter_basic_append(iter, 's', "HEATUP_BED");
    Eldbus_Message_Iter *array = nullptr, *entry = nullptr, *var = nullptr;
    eldbus_message_iter_arguments_append(iter, "a{sv}", &array);
    eldbus_message_iter_arguments_append(array, "{sv}", &entry);
    eldbus_message_iter_basic_append(entry, 's', "target");
    var = eldbus_message_iter_container_new(entry, 'v', "d");
    eldbus_message_iter_basic_append(var, 'd', r.target);
    eldbus_message_iter_container_close(entry, var);
    eldbus_message_iter_container_close(array, entry);
    eldbus_message_iter_container_close(iter, array);
    // With a reply handler, as the program sends it (Eldbus then keeps a
    // pending call and its timeout).
    eldbus_proxy_send(r.proxy, msg, _on_floor_reply, nullptr, -1);
}

Evas_Object *window_add()
{
    Evas_Object *win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    return win;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace
}  // namespace orvane

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    bool program = argc > 1 && !strcmp(argv[1], "program");
    bool floor = argc > 1 && !strcmp(argv[1], "floor");
    r.steps = argc > 2 ? atoi(argv[2]) : 200;
    if ((!program && !floor) || r.steps < 1) {
        fprintf(stderr, "usage: %s program|floor [STEPS]\n", argv[0]);
        return 2;
    }
    shim_last_ns = reinterpret_cast<long long (*)()>(dlsym(RTLD_DEFAULT, "sendmsg_shim_last_ns"));
    shim_count = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "sendmsg_shim_count"));
    if (!shim_last_ns || !shim_count) {
        fprintf(stderr, "knob_bench: liborvane_sendmsg_shim.so is not preloaded\n");
        return 2;
    }
    log_init();
    elm_need_eldbus();

    orvane_data state{};
    if (program) {
        input_init();
        ui_init();
        r.win = window_add();
        orvane_setup(&state);
        orvane_print_data_clear(&state.print);
        Evas_Object *navi = orvane_main_menu(r.win, &state);
        if (!navi) return 1;
        evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(r.win, navi);
        evas_object_show(navi);
        input_catcher_add(r.win);
        evas_object_show(r.win);
        run_for(1.0);
        _but_bed_heatup_cb(&state, nullptr, nullptr);
    } else {
        r.win = window_add();
        r.conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        if (!r.conn) return 1;
        Eldbus_Object *obj = eldbus_object_get(r.conn, "nl.quorvel.printer", "/nl/quorvel/printer");
        r.proxy = eldbus_proxy_get(obj, "nl.quorvel");
        Evas_Object *knob = evas_object_rectangle_add(evas_object_evas_get(r.win));
        evas_object_size_hint_weight_set(knob, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        evas_object_color_set(knob, 0, 0, 0, 0);
        evas_object_event_callback_add(knob, EVAS_CALLBACK_MOUSE_WHEEL, _cb_floor_wheel, nullptr);
        evas_object_show(knob);
        elm_win_resize_object_add(r.win, knob);
        evas_object_show(r.win);
    }
    // The page in place, its first refreshes and replies done.
    run_for(1.0);
    long before = shim_count();
    Ecore_Timer *steps = ecore_timer_add(STEP_INTERVAL, _timer_step_cb, nullptr);
    Ecore_Timer *limit = ecore_timer_add(60.0, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
    ecore_timer_del(limit);
    if (r.done < r.steps) ecore_timer_del(steps);
    if (r.us.empty()) {
        fprintf(stderr, "knob_bench: no request reached sendmsg (%ld sends in all)\n", shim_count() - before);
        return 1;
    }
    printf("steps=%zu\n", r.us.size());
    printf("missing=%d\n", r.missing);
    printf("min_us=%.1f\n", percentile(r.us, 0.0));
    printf("median_us=%.1f\n", percentile(r.us, 0.5));
    printf("p99_us=%.1f\n", percentile(r.us, 0.99));
    printf("max_us=%.1f\n", percentile(r.us, 1.0));
    fflush(stdout);
    _exit(0);
}
ELM_MAIN()
