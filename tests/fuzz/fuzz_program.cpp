/*
 * Runs the program's interface headless inside the fuzzer, plays a user against it and judges an
 * input by what was logged. program_env comes first because elm_init, called in
 * program_toolkit_init, reads the variables it sets; program_start then builds the window on that
 * toolkit. From there user_action turns input bytes into events and pages_bound trims the page
 * stack. Meanwhile log_cb adds to g_refused, which input_done checks; nothing here sets that count
 * back to zero.
 */
#include "fuzz_program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <Ecore.h>
#include <Elementary.h>

#include "core/log.h"
#include "screens/main_menu.h"
#include "app/setup.h"
#include "fake_disks.h"
#include "printer/print_data.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "screens/material_wizards.h"

namespace orvane::fuzz {

bool g_trace = false;
bool g_expect_good = false;
int g_refused = 0;

namespace {

constexpr unsigned PAGES_MAX = 6;

// Counts refusals by the wording of the log text, so a reworded message in the program must be
// matched here too. Text beyond 2047 characters is cut before the search.
void log_cb(const Eina_Log_Domain *d, Eina_Log_Level level, const char *, const char *fnc, int, const char *fmt,
            void *, va_list args)
{
    // Formatting runs for every line, as it does on the printer.
    char buf[2048];
    va_list copy;
    va_copy(copy, args);
    vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    const char *domain = d && d->name ? d->name : "";
    if (g_trace) fprintf(stderr, "  [%s:%d] %s: %s\n", domain, static_cast<int>(level), fnc ? fnc : "", buf);
    // One line adds at most one, even when it holds several of the fragments.
    if (strcmp(domain, "orvane") == 0 &&
        (strstr(buf, "does not match") || strstr(buf, "mismatch") || strstr(buf, "Unable to decode")))
        g_refused++;
}

// Evas delivers wheel events to what lies under the pointer, so the pointer first goes to the
// middle of the 128 x 64 window.
void feed_wheel(Evas_Object *win, int z)
{
    Evas *e = evas_object_evas_get(win);
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    evas_event_feed_mouse_wheel(e, 0, z, 0, nullptr);
}

// Sends the release as well, so that no key is still held when the next action comes.
void feed_return(Evas_Object *win)
{
    Evas *e = evas_object_evas_get(win);
    evas_event_feed_key_down(e, "Return", "Return", "\r", nullptr, 0, nullptr);
    evas_event_feed_key_up(e, "Return", "Return", "\r", nullptr, 0, nullptr);
}

unsigned page_count(Evas_Object *navi)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    unsigned n = eina_list_count(items);
    // The list belongs to the caller, the items in it to the naviframe; only the list is freed.
    eina_list_free(items);
    return n;
}

}  // namespace

void trace(const char *fmt, ...)
{
    if (!g_trace) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    fputc('\n', stderr);
}

void program_env()
{
    // A last argument of 1 overrides the caller's environment, 0 keeps a value already set there,
    // as for the locale and the data directory.
    setenv("ELM_ENGINE", "buffer", 1);
    setenv("ECORE_NO_SYSTEM_MODULES", "1", 1);
    setenv("EINA_LOG_BACKTRACE", "0", 1);
    setenv("EINA_FREEQ_BYPASS", "1", 0);
    setenv("LC_ALL", "C.UTF-8", 0);
#ifdef ORVANE_FUZZ_DATA_DIR
    setenv("ORVANE_DATA_DIR", ORVANE_FUZZ_DATA_DIR, 0);
#endif
    // Only presence counts: ORVANE_FUZZ_TRACE=0 turns tracing on as well.
    g_trace = getenv("ORVANE_FUZZ_TRACE") != nullptr;
    g_expect_good = getenv("ORVANE_FUZZ_EXPECT_GOOD") != nullptr;
    // The program's debug lines on standard output are not wanted here.
    if (!g_trace) {
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    }
}

void program_toolkit_init(int *argc, char ***argv)
{
    elm_init(*argc, *argv);
    log_init();
    eina_log_print_cb_set(log_cb, nullptr);
    // Lets debug lines through to log_cb, so their formatting is exercised even when nothing is
    // printed.
    eina_log_domain_level_set("orvane", EINA_LOG_LEVEL_DBG);
    elm_need_eldbus();
    input_init();
    elm_app_info_set(nullptr, "orvane", nullptr);
    // elm_app_data_dir_get depends on what elm_app_info_set was told, so the theme path is built
    // after that call.
    std::string theme = std::string(elm_app_data_dir_get()) + "/themes/default.edj";
    elm_theme_overlay_add(nullptr, theme.c_str());
    elm_config_focus_highlight_enabled_set(EINA_FALSE);
    elm_config_focus_highlight_animate_set(EINA_FALSE);
    elm_config_softcursor_mode_set(ELM_SOFTCURSOR_MODE_OFF);
    ui_init();

    test::fake_disks::install({
        {"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"},
        {"/media/card", EEZE_DISK_TYPE_FLASH, "/dev/mmcblk1p1"},
        {"/media/internal", EEZE_DISK_TYPE_FLASH, "/dev/mmcblk0p3"},
        {"/", EEZE_DISK_TYPE_INTERNAL, "/dev/vda1"},
    });
}

Evas_Object *program_start(orvane_data *state, const char *who)
{
    state->printer.status = DISCONNECTED;
    Evas_Object *win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    elm_win_title_set(win, "orvane");
    evas_object_repeat_events_set(win, EINA_TRUE);
    elm_win_focus_highlight_enabled_set(win, EINA_FALSE);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    orvane_setup(state);
    orvane_print_data_clear(&state->print);
    Evas_Object *navi = orvane_main_menu(win, state);
    // Without a bus connection no handler could be reached, so the run ends here instead of
    // fuzzing nothing.
    if (!navi || !state->dbus.conn) {
        fprintf(stderr, "%s: start-up failed\n", who);
        abort();
    }
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);
    input_catcher_add(win);
    evas_object_show(win);
    return win;
}

// Takes two bytes whatever the action, though only the wait uses the second to choose anything.
// Bytes 9 and 45 give 9 % 5 = 4, the wait, for 45 % 20 = 5 ms.
void user_action(orvane_data *state, Evas_Object *win, fuzz_input &in, void (*idle)())
{
    uint8_t which = in.byte() % 5;
    uint8_t arg = in.byte();
    trace("user %d %d", which, arg);
    switch (which) {
    case 0: ui_stack_pop(state->navi); break;
    case 1: feed_wheel(win, 1); break;
    case 2: feed_wheel(win, -1); break;
    case 3: feed_return(win); break;
    default: {
        // An arg that is a multiple of 20 gives a wait of zero, leaving just the single iteration
        // after the switch.
        double end = ecore_time_get() + (arg % 20) / 1000.0;
        while (ecore_time_get() < end) {
            if (idle) idle();
            ecore_main_loop_iterate();
        }
        break;
    }
    }
    ecore_main_loop_iterate();
}

void pages_bound(orvane_data *state)
{
    for (unsigned n = page_count(state->navi); n > PAGES_MAX;) {
        ui_stack_pop(state->navi);
        ecore_main_loop_iterate();
        unsigned after = page_count(state->navi);
        // A pop need not lower the count; without this exit a page that stays, or one that is
        // replaced at once, would loop forever. From 8 pages the normal path is 8, 7, 6, then
        // stop.
        if (after >= n) break;
        n = after;
    }
}

void input_done(const char *who)
{
    // Random input may well be refused, so this counts as a failure only when the caller has
    // declared its inputs good.
    if (g_expect_good && g_refused) {
        fprintf(stderr, "%s: %d body(ies) of a seed were refused\n", who, g_refused);
        abort();
    }
}

}  // namespace orvane::fuzz
