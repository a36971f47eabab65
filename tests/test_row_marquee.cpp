// A long name in a focused list row: it waits, moves a character at a
// time until its end shows, rests and starts over; a name that fits never
// moves; losing the focus shows the whole name again and stops the timer.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "ui/item_list.h"
#include "ui/row_marquee.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct Marquee : ::testing::Test {
    TestWindow w;
    Evas_Object *list = nullptr;
    Evas_Object *long_row = nullptr, *short_row = nullptr;
    const std::string long_name = "a_very_long_network_name_of_32_b";   // 32 characters
    const std::string short_name = "home";

    void SetUp() override
    {
        list = orvane_item_list_add(w.win);
        evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(w.win, list);
        short_row = orvane_item_list_append(list, nullptr, short_name.c_str(), nullptr, nullptr, nullptr);
        long_row = orvane_item_list_append(list, nullptr, long_name.c_str(), nullptr, nullptr, nullptr);
        ui_row_marquee_set(short_row, short_name.c_str());
        ui_row_marquee_set(long_row, long_name.c_str());
        orvane_item_list_go(list);
        evas_object_show(list);
        window_focus_in(w.win);
        run_for(0.2);
    }
};

}  // namespace

TEST_F(Marquee, LongNameScrollsThenStartsOver)
{
    elm_object_focus_set(long_row, EINA_TRUE);
    run_for(MARQUEE_WAIT - 0.15);
    EXPECT_EQ(text_of(long_row), long_name) << "waits first";
    run_for(0.3);
    EXPECT_EQ(text_of(long_row), long_name.substr(1));
    run_for(MARQUEE_STEP);
    EXPECT_EQ(text_of(long_row), long_name.substr(2));

    // Moves a character per step until the end of the name shows, rests
    // there, and starts over: every text seen on the way is the one before
    // less its first character.
    std::string shown = text_of(long_row), end;
    bool back = false;
    for (int i = 0; i < 1000 && !back; i++) {
        run_for(0.02);
        std::string now = text_of(long_row);
        if (now == shown) continue;
        if (now == long_name) {
            back = true;
            end = shown;
            break;
        }
        EXPECT_EQ(now, shown.substr(1)) << "one character a step";
        shown = now;
    }
    ASSERT_TRUE(back) << "it starts over";
    EXPECT_LE(end.size(), size_t(128 / MARQUEE_CELL));
    EXPECT_GT(end.size(), size_t(128 / MARQUEE_CELL) - 4) << "the row is full at the end";
    EXPECT_EQ(long_name.substr(long_name.size() - end.size()), end) << "the end of the name";

}

TEST_F(Marquee, NameThatFitsNeverMoves)
{
    elm_object_focus_set(short_row, EINA_TRUE);
    run_for(MARQUEE_WAIT + 4 * MARQUEE_STEP);
    EXPECT_EQ(text_of(short_row), short_name);
}

TEST_F(Marquee, FocusLeavingShowsTheWholeNameAndStops)
{
    elm_object_focus_set(long_row, EINA_TRUE);
    run_for(MARQUEE_WAIT + 2 * MARQUEE_STEP + 0.05);
    ASSERT_NE(text_of(long_row), long_name);
    elm_object_focus_set(short_row, EINA_TRUE);
    run_for(0.05);
    EXPECT_EQ(text_of(long_row), long_name);
    run_for(MARQUEE_WAIT + 2 * MARQUEE_STEP);
    EXPECT_EQ(text_of(long_row), long_name) << "no timer left running";

    // Deleted while it moves: its timer goes with it (the sanitized build
    // sees a tick on a freed row).
    elm_object_focus_set(long_row, EINA_TRUE);
    run_for(MARQUEE_WAIT + MARQUEE_STEP);
    evas_object_del(long_row);
    long_row = nullptr;
    run_for(2 * MARQUEE_STEP);
}
