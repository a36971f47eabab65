// The print tests' world: the application state wired to the private bus as
// start-up wires it (the lifecycle handlers subscribed, the buttons given the
// state, the progress records bound), the fake printer answering, and a
// window with a naviframe whose bottom page stands for the main menu.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/buttons.h"
#include "app/orvane_data.h"
#include "app/setup.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "harness.h"
#include "page_still.h"
#include "printer/print_data.h"
#include "printer/metadata.h"
#include "printer/procedures.h"
#include "ui/ui_stack.h"

namespace orvane::test {

// Started once per test binary: the bus subscriptions keep &state for the
// whole run, as they do in the program.
struct PrintWorld {
    sim::fake_printer *fp = nullptr;
    sim::fake_systemd *fs = nullptr;   // no mount units: no medium tracked
    orvane_data state{};
};

// Ends the world after the last test, before the harness shuts Elementary
// down: the connections start-up made, then the fake printer.
inline PrintWorld *&print_world_slot()
{
    static PrintWorld *world = nullptr;
    return world;
}

struct PrintWorldEnd : ::testing::Environment {
    void TearDown() override
    {
        PrintWorld *world = print_world_slot();
        if (!world) return;
        orvane_print_data_clear(&world->state.print);
        orvane_shutdown(&world->state);
        sim::fake_printer_stop(world->fp);
        sim::fake_systemd_stop(world->fs);
        bus_settle();
        delete world;
        print_world_slot() = nullptr;
    }
};

inline ::testing::Environment *const print_world_end =
    ::testing::AddGlobalTestEnvironment(new PrintWorldEnd);

inline PrintWorld &print_world()
{
    static PrintWorld *world = print_world_slot() = [] {
        auto *w = new PrintWorld;
        w->fp = sim::fake_printer_start();
        w->fs = sim::fake_systemd_start();
        if (w->fp) run_until([w] { return w->fp->svc.owns_name; });
        if (w->fs) run_until([w] { return w->fs->svc.owns_name; });
        w->state.printer.status = DISCONNECTED;
        orvane_setup(&w->state);
        // The start-up replies, and the requests they lead to.
        bus_settle();
        bus_settle();
        return w;
    }();
    return *world;
}

struct PrintFixture : ::testing::Test {
    PrintWorld &world = print_world();
    orvane_data &state = world.state;
    sim::fake_printer *fp = world.fp;
    TestWindow *w = nullptr;
    Evas_Object *navi = nullptr;
    mutable PageWatch pages;

    void SetUp() override
    {
        ASSERT_NE(fp, nullptr);
        ASSERT_TRUE(fp->svc.owns_name);
        w = new TestWindow;
        navi = elm_naviframe_add(w->win);
        elm_naviframe_prev_btn_auto_pushed_set(navi, EINA_FALSE);
        elm_naviframe_content_preserve_on_pop_set(navi, EINA_FALSE);
        evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
        elm_win_resize_object_add(w->win, navi);
        evas_object_show(navi);
        state.navi = navi;
        pages.watch(navi);
        Evas_Object *menu = elm_button_add(navi);
        elm_object_text_set(menu, "main menu");
        evas_object_show(menu);
        ui_stack_push(navi, menu, PAGE_BOTTOM);
        settle();
        fp->svc.calls.clear();
        fp->metadata.clear();
    }

    void TearDown() override
    {
        pages.unwatch();
        delete w;   // the pages go, and with them what hangs on them
        w = nullptr;
        state.navi = nullptr;
        orvane_print_data_clear(&state.print);
        for (procedure_key polled : {PROC_FIRMWARE_UPDATE, PROC_MATERIAL_UNLOAD, PROC_MATERIAL_LOAD})
            procedure_metadata_poll(&state.procedures[polled], false);
        for (int k = 0; k < PROC_LAST; k++) {
            state.procedures[k].status = PROC_READY;
            state.procedures[k].step_active = nullptr;
        }
        state.printer.status = DISCONNECTED;
        fp->svc.overrides.clear();
        bus_settle();
    }

    // Waits until what is under way on the bus has been handled and the top
    // page has ended its transition.
    bool settle() const { return orvane::test::settle(pages); }

    // Pushes content and waits for the naviframe's transition to end.
    Elm_Object_Item *push(Evas_Object *content, navi_page_state page_state = PAGE_NORMAL)
    {
        Elm_Object_Item *item = ui_stack_push(navi, content, page_state);
        settle();
        return item;
    }

    Elm_Object_Item *top() const { return elm_naviframe_top_item_get(navi); }
    Evas_Object *top_content() const { return navi_top_content(navi); }
    std::vector<navi_page_state> states() const { return navi_states(navi); }
    // Buttons of a page, in the order the widget tree holds them.
    static std::vector<std::string> button_texts(Evas_Object *page)
    {
        std::vector<std::string> out;
        for (Evas_Object *b : find_widgets(page, "Elm_Button")) out.push_back(text_of(b));
        return out;
    }
    // A mouse click at the middle of a widget, as a press of the knob on it.
    void click(Evas_Object *button) const
    {
        ASSERT_NE(button, nullptr);
        Evas_Coord x, y, bw, bh;
        evas_object_geometry_get(button, &x, &y, &bw, &bh);
        ASSERT_GT(bw, 0);
        ASSERT_GT(bh, 0);
        feed_click_on(w->win, button);
        settle();
    }
    std::vector<sim::recorded_call> calls(const char *member) const
    {
        return sim::fake_calls_of(fp->svc, member);
    }
};

}  // namespace orvane::test
