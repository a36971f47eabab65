// The whole program's bus side as start-up makes it, against every fake
// service, with a window and a naviframe whose bottom page stands for the
// main menu. Used by the robustness tests: bad bodies, restarts, hung
// services and long runs.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/orvane_data.h"
#include "app/setup.h"
#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "harness.h"
#include "page_still.h"
#include "network/network.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "screens/message_page.h"
#include "printer/print_data.h"
#include "printer/metadata.h"
#include "printer/procedures.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane::test {

// The network switch rows of the settings table, by their label.
inline list_item &network_switch(const char *label)
{
    for (menu_entry_def *row = menu_settings_network.entry; row && row->label; row++)
        if (strcmp(row->label, label) == 0) return row->item;
    static list_item none{};
    ADD_FAILURE() << "no network row " << label;
    return none;
}

// The application state lives for the whole test binary: the bus library
// keeps subscriptions with its address until the connection goes.
inline orvane_data &world_state()
{
    static orvane_data state{};
    return state;
}

struct RobustWorld : ::testing::Test {
    sim::fake_printer *fp = nullptr;
    sim::fake_network *fn = nullptr;
    sim::fake_led *fl = nullptr;
    sim::fake_systemd *fs = nullptr;
    orvane_data &state = world_state();
    TestWindow *w = nullptr;
    Evas_Object *navi = nullptr;
    mutable PageWatch pages;
    procedure_data saved[PROC_LAST];

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved), procedures, sizeof saved);
        state = orvane_data{};
        state.printer.status = DISCONNECTED;
        fs = sim::fake_systemd_start();
        fl = sim::fake_led_start();
        fp = sim::fake_printer_start();
        fn = sim::fake_network_start();
        ASSERT_TRUE(run_until([&] {
            return fs->svc.owns_name && fl->svc.owns_name && fp->svc.owns_name && fn->svc.owns_name;
        }));
        fn->services = sim::fake_network_default_services();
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
        // The knob catcher start-up lays over the window.
        input_catcher_add(w->win);
        // The buffer engine has no window manager: a focus out and in gives
        // the window the focus one would.
        window_focus_in(w->win);
        settle();
    }

    // Start-up against the fakes; waits for its replies.
    void start_up()
    {
        orvane_setup(&state);
        ASSERT_TRUE(run_until([&] {
            return fp->svc.calls.size() >= 4 + 19 && fn->svc.calls.size() >= 4 && network_current();
        }));
        settle();
    }

    void TearDown() override
    {
        pages.unwatch();
        delete w;   // the pages go, and with them what hangs on them
        w = nullptr;
        state.navi = nullptr;
        orvane_print_data_clear(&state.print);
        procedure_metadata_poll(&procedures[PROC_FIRMWARE_UPDATE], false);
        orvane_shutdown(&state);
        bus_settle();
        if (fp) sim::fake_printer_stop(fp);
        if (fn) sim::fake_network_stop(fn);
        sim::fake_led_stop(fl);
        sim::fake_systemd_stop(fs);
        bus_settle();
        memcpy(static_cast<void *>(procedures), saved, sizeof saved);
    }

    Elm_Object_Item *top() const { return elm_naviframe_top_item_get(navi); }
    Evas_Object *top_content() const { return navi_top_content(navi); }
    std::vector<navi_page_state> states() const { return navi_states(navi); }
    // Waits until what is under way on the bus has been handled and the top
    // page has ended its transition.
    bool settle() const { return orvane::test::settle(pages); }
    // A mouse click at the middle of a widget, as a press of the knob on it.
    void click(Evas_Object *button) const
    {
        ASSERT_NE(button, nullptr);
        feed_click_on(w->win, button);
        settle();
    }
    // The text of the message page on top, "" when there is none.
    std::string top_text() const
    {
        Evas_Object *label = message_page_view_get(top_content()).label;
        return label ? text_of(label) : std::string();
    }
    // How often the printer was asked for the metadata of procedure key.
    int asks(const char *key) const
    {
        int n = 0;
        for (const sim::recorded_call &c : sim::fake_calls_of(fp->svc, "getProcedureMetaData"))
            if (c.args == std::string("s:\"") + key + "\"") n++;
        return n;
    }
    // Waits until the log holds a line with fragment.
    static bool wait_log(const LogCapture &log, const std::string &fragment, double timeout = 3.0)
    {
        return run_until([&] { return log.contains(fragment); }, timeout);
    }
};

}  // namespace orvane::test
