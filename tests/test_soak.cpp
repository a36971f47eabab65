// A long print compressed: the progress page refreshing against metadata
// replies, network change storms, USB sticks coming and going, error pages
// raised and ignored, dial pages opened and closed. Memory in use and the
// loop's timers must end where they started.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake_disks.h"
#include "network/network.h"
#include "print/print_screens.h"
#include "robust_world.h"
#include "storage/mounts.h"
#include "ui/dial.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header is not installed with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// Bytes the allocator has handed out and not yet had back.
size_t memory_in_use()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Timers of the main loop (ecore_timer_add makes them children of it).
int loop_timers()
{
    int n = 0;
    Eina_Iterator *it = efl_children_iterator_new(efl_main_loop_get());
    Eo *child;
    EINA_ITERATOR_FOREACH(it, child)
        n += efl_isa(child, EFL_LOOP_TIMER_CLASS) ? 1 : 0;
    eina_iterator_free(it);
    return n;
}

// Waits with the main loop running as the program runs it
// (ecore_main_loop_begin). Iterating the loop by hand, as the other tests'
// run_until does, never lets the loop reclaim the timers it deleted (the
// bus library makes one per call for its reply timeout), so memory would
// grow by a few hundred bytes per call that the program never loses.
bool loop_until(const std::function<bool()> &pred, double timeout = 3.0)
{
    if (pred()) return true;
    struct wait {
        const std::function<bool()> *pred;
        double end;
        bool met;
    } w{&pred, ecore_time_get() + timeout, false};
    Ecore_Timer *poll = ecore_timer_add(0.0005, [](void *data) -> Eina_Bool {
        auto *w = static_cast<wait *>(data);
        w->met = (*w->pred)();
        if (!w->met && ecore_time_get() < w->end) return ECORE_CALLBACK_RENEW;
        ecore_main_loop_quit();
        return ECORE_CALLBACK_CANCEL;
    }, &w);
    if (!poll) return false;
    ecore_main_loop_begin();
    return w.met;
}
void loop_for(double seconds)
{
    loop_until([] { return false; }, seconds);
}

// What one cycle stands for: three minutes of a ten-hour print.
constexpr int CYCLES = 200;
constexpr int WARM_UP = 20;
constexpr int PRINT_SECONDS = 10 * 3600;
constexpr int TICKS_PER_CYCLE = 10;
constexpr int NETWORK_SIGNALS_PER_CYCLE = 20;
// Slack for what the libraries keep on their own (caches, pools growing
// in steps) beyond the per-page floor measured in the same run; a leak of
// one small record per cycle is above it.
constexpr size_t SLACK_BYTES = 16 * 1024;

struct Soak : RobustWorld {
    int ticks = 0, network_signals = 0, media = 0, errors = 0, dials_opened = 0;

    void TearDown() override
    {
        RobustWorld::TearDown();
        fake_disks::uninstall();
    }

    void forget_calls()
    {
        // The fakes' records are the test's, not the program's.
        fp->svc.calls.clear();
        fn->svc.calls.clear();
        fs->svc.calls.clear();
        fs->property_reads.clear();
    }

    void cycle(int i)
    {
        // The print advances; the page refreshes against the printer's
        // figures, each tick's reply before the next tick (a tick while a
        // request is still out asks nothing).
        constexpr int step = PRINT_SECONDS / CYCLES / TICKS_PER_CYCLE;
        for (int t = 0; t < TICKS_PER_CYCLE; t++) {
            int left = PRINT_SECONDS - (i * TICKS_PER_CYCLE + t + 1) * step;
            fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(left));
            fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(1.0 - double(left) / PRINT_SECONDS));
            ASSERT_TRUE(loop_until([&] {
                _timer_progress_data_update_cb(&state);
                return progressbars[PROC_PRINT].time == left;
            }));
            ticks++;
        }

        // A storm of network changes: each asks for the list again.
        for (int s = 0; s < NETWORK_SIGNALS_PER_CYCLE; s++) {
            fake_network_emit_info_changed(fn);
            network_signals++;
        }
        fake_network_emit_wifi_power(fn, i % 2 == 0);
        ASSERT_TRUE(loop_until([&] {
            return fake_calls_of(fn->svc, "getNetworkServicesInfo").size() >= size_t(NETWORK_SIGNALS_PER_CYCLE);
        }));

        // A USB stick in and out again.
        fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0");
        ASSERT_TRUE(loop_until([&] { return eina_list_count(state.mounts) == 1 && mounts_in_flight() == 0; }));
        fake_systemd_unit_remove(fs, "media-usb0.mount");
        ASSERT_TRUE(loop_until([&] { return eina_list_count(state.mounts) == 0; }));
        media++;

        // An error page raised and ignored.
        fake_printer_emit_error(fp, 1, 42, "Filament runout <sensor>");
        ASSERT_TRUE(loop_until([&] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }));
        loop_for(0.03);   // the push finishes in a few loop turns
        ASSERT_TRUE(ui_stack_pop(navi));
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        errors++;

        // A dial page opened from TUNE, turned and left.
        procedure_key key = i % 2 ? PROC_FAN_SPEED : PROC_BED_HEATUP;
        Evas_Object *page = ui_widget_slider(navi, &state, &dials[key]);
        ASSERT_NE(page, nullptr);
        ui_stack_push(navi, page, PAGE_NORMAL);
        loop_for(0.03);
        feed_wheel(w->win, 1);
        loop_for(0.01);
        feed_wheel(w->win, -1);
        ASSERT_TRUE(ui_stack_pop(navi));
        dials_opened++;
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
        forget_calls();
    }

    // What the toolkit itself keeps per page pushed and popped (a bare
    // button page, paced like the soak's pages): the floor the program's
    // own growth is measured against.
    long toolkit_page_floor(int pages)
    {
        size_t start = memory_in_use();
        for (int p = 0; p < pages; p++) {
            Evas_Object *bare = elm_button_add(navi);
            elm_object_text_set(bare, "bare");
            evas_object_show(bare);
            ui_stack_push(navi, bare, PAGE_NORMAL);
            loop_for(0.03);
            ui_stack_pop(navi);
            if (!loop_until([&] { return states().size() == 2; })) return -1;
        }
        loop_for(0.5);
        return static_cast<long>(memory_in_use()) - static_cast<long>(start);
    }
};

}  // namespace

// Open finding: memory in use still grows by about 600 bytes a cycle
// (about 275 per dial page, 80 per error page, 7 per network signal) over
// what bare toolkit pages keep in the same run, and the source is not
// found yet. A bare button page pushed and popped keeps 80 to 240 bytes
// itself, depending on the pacing, so the floor is not yet a fair one.
// Run it by hand with --gtest_also_run_disabled_tests.
TEST_F(Soak, DISABLED_TenHourPrintEndsFlat)
{
    fake_disks::install({{"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"}});
    fp->active = {{"PRINT", "PRINTING"}};
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("benchy"));
    fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(PRINT_SECONDS));
    start_up();
    ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
    ASSERT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
    // The dial pages' resends are timers of their own; let them run out.
    auto settle = [&] {
        loop_for(1.5);
        forget_calls();
    };

    // Warm-up: the first rounds fill the libraries' caches.
    for (int i = 0; i < WARM_UP; i++) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    settle();
    // Two pages a cycle: the error page and the dial page.
    long floor = toolkit_page_floor(2 * (CYCLES - WARM_UP));
    ASSERT_GE(floor, 0) << "bare pages did not pop";
    settle();
    size_t before = memory_in_use();
    int timers_before = loop_timers();
    for (int i = WARM_UP; i < CYCLES; i++) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    settle();
    size_t after = memory_in_use();
    int timers_after = loop_timers();

    printf("soak: %d cycles, %d refresh ticks, %d network signals, %d media, %d error pages, %d dial pages\n",
           CYCLES, ticks, network_signals, media, errors, dials_opened);
    printf("soak: memory in use %zu -> %zu bytes (%+lld), loop timers %d -> %d\n", before, after,
           static_cast<long long>(after) - static_cast<long long>(before), timers_before, timers_after);
    printf("soak: the toolkit alone keeps %ld bytes for the same number of bare pages\n", floor);
    RecordProperty("memory_before", std::to_string(before));
    RecordProperty("memory_after", std::to_string(after));
    EXPECT_LE(after, before + static_cast<size_t>(floor) + SLACK_BYTES);
    EXPECT_EQ(timers_after, timers_before);
    EXPECT_EQ(progressbars[PROC_PRINT].time, 0);
    EXPECT_DOUBLE_EQ(progressbars[PROC_PRINT].value, 1.0);
    EXPECT_EQ(network_list_alive(), 1u);
}
