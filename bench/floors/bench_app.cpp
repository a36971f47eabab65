/*
 * Brings up fake services and the real window on one main loop, so waiting here means running that
 * loop until a timer quits it. bench_app_start needs the services to own their bus names before
 * bench_program_window builds anything that may call them. Later measurements use run_for to let
 * the same loop serve both sides for a set time.
 */
#include "bench_app.h"

#include <cstdlib>
#include <string>

#include <cstdio>
#include <ctime>

#include "core/log.h"
#include "screens/main_menu.h"
#include "app/setup.h"
#include "printer/print_data.h"
#include "printer/procedures.h"
#include "ui/ui_input.h"
#include "screens/material_wizards.h"

namespace orvane::bench {

namespace {

// The app whose names _timer_names_cb polls; it must be set before the loop runs, as the timer is
// given no data.
bench_app *g_waiting;

Eina_Bool _timer_quit_cb(void *)
{
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

// Follows all four service pointers unchecked, so call it only once each is known to be non-null.
bool names_owned(const bench_app *app)
{
    return app->printer->svc.owns_name && app->network->svc.owns_name && app->led->svc.owns_name &&
           app->systemd->svc.owns_name;
}

Eina_Bool _timer_names_cb(void *)
{
    if (!names_owned(g_waiting)) return ECORE_CALLBACK_RENEW;
    ecore_main_loop_quit();
    return ECORE_CALLBACK_CANCEL;
}

}  // namespace

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The one-shot timer quits whichever loop is running when it fires, so a leftover quit timer would
// cut this wait short.
void run_for(double seconds)
{
    ecore_timer_add(seconds, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
}

Evas_Object *bench_program_window(orvane_data *state)
{
    input_init();
    // The program's theme over the toolkit's and its toolkit settings, as
    // start-up sets them (the data folder from ORVANE_DATA_DIR, as there).
    if (const char *data = getenv("ORVANE_DATA_DIR"))
        elm_theme_overlay_add(nullptr, (std::string(data) + "/themes/default.edj").c_str());
    elm_config_accel_preference_set("accel");
    elm_config_focus_highlight_enabled_set(EINA_FALSE);
    elm_config_focus_highlight_animate_set(EINA_FALSE);
    elm_config_softcursor_mode_set(ELM_SOFTCURSOR_MODE_OFF);
    ui_init();
    Evas_Object *win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    orvane_setup(state);
    orvane_print_data_clear(&state->print);
    Evas_Object *navi = orvane_main_menu(win, state);
    if (!navi) return nullptr;
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);
    input_catcher_add(win);
    evas_object_show(win);
    return win;
}

bool bench_app_start(bench_app *app)
{
    log_init();
    elm_need_eldbus();

    app->printer = sim::fake_printer_start();
    app->network = sim::fake_network_start();
    app->led = sim::fake_led_start();
    app->systemd = sim::fake_systemd_start();
    if (!app->printer || !app->network || !app->led || !app->systemd) {
        fprintf(stderr, "bench: the services could not start (is DBUS_SYSTEM_BUS_ADDRESS set?)\n");
        return false;
    }
    // Entries without a key are skipped; the rest are marked available before the window exists to
    // ask for them.
    for (const procedure_data &p : procedures)
        if (p.key) app->printer->available.emplace_back(p.key, true);
    g_waiting = app;
    // Either timer ends the loop: the poll within about 5 ms of the last name, or the limit after
    // 5 s. names_owned then tells which happened.
    Ecore_Timer *poll = ecore_timer_add(0.005, _timer_names_cb, nullptr);
    Ecore_Timer *limit = ecore_timer_add(5.0, _timer_quit_cb, nullptr);
    ecore_main_loop_begin();
    // On a timeout the limit has already removed itself by returning cancel, so only the poll is
    // left to delete.
    if (!names_owned(app)) {
        ecore_timer_del(poll);
        fprintf(stderr, "bench: the services did not get their names\n");
        return false;
    }
    // Left alive, it would quit a later run_for: with names owned after 0.1 s, a 10 s measurement
    // would end about 4.9 s from here.
    ecore_timer_del(limit);

    app->win = bench_program_window(&app->state);
    if (!app->win) return false;
    run_for(1.0);
    return true;
}

}  // namespace orvane::bench
