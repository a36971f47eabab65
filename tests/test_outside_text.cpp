// Whatever the services send, the window stays 128 x 64: printer error
// texts, network services, SSIDs, job names and host names of every length
// each reach the page that shows them, and the page fits.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "network/network.h"
#include "robust_world.h"
#include "screens/menus/version_page.h"
#include "screens/network/network_screens.h"
#include "screens/print/print_screens.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// n characters of text, a space every seventh when asked for.
std::string text_of_length(size_t n, bool spaces)
{
    std::string s;
    // The conditional covers the whole right side, so each pass adds exactly one character and the
    // length stays n: with spaces, n = 8 gives "abcdef h", the space standing in for the g.
    for (size_t i = 0; i < n; i++) s += spaces && i % 7 == 6 ? ' ' : char('a' + i % 26);
    return s;
}

struct OutsideText : RobustWorld {
    // The window's size and the least size its content asks for (what a
    // window manager would grow it to).
    std::string window_size() const
    {
        int ww = 0, wh = 0, mw = 0, mh = 0;
        evas_object_geometry_get(w->win, nullptr, nullptr, &ww, &wh);
        evas_object_size_hint_min_get(w->win, &mw, &mh);
        // The larger value wins on each axis separately: a page asking for 140 x 50 in a 128 x 64
        // window is reported as "140x64", so one axis too large is enough to fail a test.
        if (mw > ww) ww = mw;
        if (mh > wh) wh = mh;
        // The page itself: what it asks for is what the naviframe, and a
        // real window with it, grows to.
        evas_object_size_hint_min_get(navi, &mw, &mh);
        if (mw > ww) ww = mw;
        if (mh > wh) wh = mh;
        // With no page on top, the window and the naviframe alone decide the size.
        if (Evas_Object *page = top_content()) {
            evas_object_size_hint_min_get(page, &mw, &mh);
            if (mw > ww) ww = mw;
            if (mh > wh) wh = mh;
        }
        return std::to_string(ww) + "x" + std::to_string(wh);
    }
    // Pops back to the main menu.
    void back_to_bottom()
    {
        while (states().size() > 1 && ui_stack_pop(navi)) ui_settle();
        // Reached with one page left or after a pop that was refused, which ends the loop instead
        // of repeating it forever.
        ui_settle();
    }
};

}  // namespace

TEST_F(OutsideText, ErrorTexts)
{
    start_up();
    // Goes up with every message, 100 to 111 over the twelve rounds, so no error repeats the code
    // of an earlier one.
    uint16_t code = 100;
    for (size_t n : {1u, 33u, 120u, 249u, 1000u, 4096u}) {
        for (bool spaces : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (spaces ? " with spaces" : " without spaces"));
            fake_printer_emit_error(fp, 1, code++, text_of_length(n, spaces).c_str());
            // The page opens only once the main loop has handled the signal; measuring sooner
            // would measure the page before it.
            ASSERT_TRUE(run_until([&] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }));
            ui_settle();
            EXPECT_EQ(window_size(), "128x64");
            back_to_bottom();
            EXPECT_EQ(window_size(), "128x64") << "and after IGNORE";
        }
    }
}

TEST_F(OutsideText, NetworkServicesOnTheInformationPage)
{
    start_up();
    for (size_t count : {1u, 8u, 64u}) {
        SCOPED_TRACE(std::to_string(count) + " services");
        // Without this the services of the round before would add to the count the wait below
        // compares.
        fn->services.clear();
        for (size_t i = 0; i < count; i++) {
            fake_network_service s;
            s.obj_path = "/net/s" + std::to_string(i);
            s.tech = i % 2 ? "wifi" : "ethernet";
            s.ssid = "net" + std::to_string(i);
            s.ipv4 = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            fn->services.push_back(s);
        }
        std::string last = fn->services.back().obj_path;
        fake_network_emit_info_changed(fn);
        ASSERT_TRUE(run_until([&] {
            const network_data *n = network_current();
            size_t k = 0;
            while (n && n[k].obj_path) k++;
            // The array ends at the entry without a path. While there is no data k stays 0, which
            // no count here equals, so the last entry is not read through a null pointer.
            return k == count && last == n[count - 1].obj_path;
        }));
        _but_network_info_cb(static_cast<screen_context *>(&state), nullptr, nullptr);
        ui_settle();
        EXPECT_EQ(states().size(), 2u);
        EXPECT_EQ(window_size(), "128x64");
        back_to_bottom();
    }
}

TEST_F(OutsideText, SsidsOnTheWifiListAndTheConnectPage)
{
    start_up();
    // 32 bytes is the longest SSID that Wi-Fi allows.
    for (size_t n : {1u, 16u, 31u, 32u}) {
        SCOPED_TRACE(std::to_string(n) + "-byte SSID");
        fn->services.clear();
        fake_network_service s;
        // Each round has one service, so only a path of its own lets the wait below tell the new
        // data from the last round's.
        s.obj_path = "/net/wifi" + std::to_string(n);
        s.tech = "wifi";
        s.ssid = text_of_length(n, false);
        fn->services.push_back(s);
        fake_network_emit_info_changed(fn);
        ASSERT_TRUE(run_until([&] { return network_current() && s.obj_path == network_current()[0].obj_path; }));
        _network_wifi_manage_cb(static_cast<screen_context *>(&state), nullptr, nullptr);
        ui_settle();
        EXPECT_EQ(window_size(), "128x64") << "the list";
        Evas_Object *row = find_by_text(top_content(), s.ssid);
        ASSERT_NE(row, nullptr);
        // Sends the row the signal a click gives, which opens the connect page as the third on the
        // stack, above the main menu and the list.
        evas_object_smart_callback_call(row, "clicked", nullptr);
        ui_settle();
        EXPECT_EQ(states().size(), 3u);
        EXPECT_EQ(window_size(), "128x64") << "the connect page";
        back_to_bottom();
    }
}

TEST_F(OutsideText, JobNamesOnTheProgressPage)
{
    start_up();
    for (size_t n : {1u, 40u, 255u, 4096u}) {
        SCOPED_TRACE(std::to_string(n) + "-character job name");
        // The even lengths, 40 and 4096, get spaces; 1 and 255 are one unbroken word.
        fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text(text_of_length(n, n % 2 == 0)));
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).refreshing; }));
        // Refreshing alone does not show that the name has arrived. The lengths rise from round to
        // round, so a label holding just the previous, shorter name does not end this wait.
        ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).name).size() >= n; }));
        ui_settle();
        EXPECT_EQ(window_size(), "128x64");
        ui_stack_page_invalidate(navi, PAGE_PRINTING);
        back_to_bottom();
    }
}

TEST_F(OutsideText, HostNamesOnTheVersionPage)
{
    // 63 characters is the longest single label a DNS name may have.
    for (size_t n : {1u, 30u, 63u}) {
        SCOPED_TRACE(std::to_string(n) + "-character host name");
        std::string name = text_of_length(n, false);
        // The page is built and pushed directly, with the name as an argument, so the host's real
        // name plays no part.
        ui_stack_push(navi, software_version_page(static_cast<screen_context *>(&state), name.c_str()), PAGE_NORMAL);
        ui_settle();
        EXPECT_EQ(window_size(), "128x64");
        back_to_bottom();
    }
}
