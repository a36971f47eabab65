// A long name in a focused list row: it waits, moves a character at a
// time until its end shows, rests and starts over; a name that fits never
// moves; losing the focus shows the whole name again and stops the timer.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "ui/item_list.h"
#include "ui/row_marquee.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A quick pace for the tests that follow the order of the steps; the real
// pace is checked against the clock once (WaitsThenStepsAtItsPace).
constexpr marquee_periods QUICK{0.05, 0.02, 0.05};
// A check that nothing moves waits out the wait and a few steps.
constexpr double QUICK_QUIET_WINDOW = QUICK.wait + 4 * QUICK.step;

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
        ASSERT_TRUE(ui_settle());
    }
    void quick()
    {
        ui_row_marquee_periods_set(short_row, QUICK);
        ui_row_marquee_periods_set(long_row, QUICK);
    }
    // Waits for the long row to show text; false when it does not in time.
    bool shows(const std::string &text, double limit_s = 2.0)
    {
        return run_until([&] { return text_of(long_row) == text; }, limit_s);
    }
};

}  // namespace

// The real pace: the text waits, then moves a character a step.
TEST_F(Marquee, WaitsThenStepsAtItsPace)
{
    elm_object_focus_set(long_row, EINA_TRUE);
    run_for(MARQUEE_WAIT - 0.15);
    EXPECT_EQ(text_of(long_row), long_name) << "waits first";
    run_for(0.3);
    EXPECT_EQ(text_of(long_row), long_name.substr(1));
    run_for(MARQUEE_STEP);
    EXPECT_EQ(text_of(long_row), long_name.substr(2));
}

TEST_F(Marquee, LongNameScrollsThenStartsOver)
{
    quick();
    elm_object_focus_set(long_row, EINA_TRUE);

    // Moves a character per step until the end of the name shows, rests
    // there, and starts over: every text seen on the way is the one before
    // less its first character.
    std::string shown = long_name, end;
    bool back = false;
    size_t steps = 0;
    while (!back) {
        ASSERT_TRUE(run_until([&] { return text_of(long_row) != shown; }, 2.0)) << "after " << steps << " steps";
        std::string now = text_of(long_row);
        if (now == long_name) {
            back = true;
            end = shown;
            break;
        }
        EXPECT_EQ(now, shown.substr(1)) << "one character a step";
        ASSERT_LT(++steps, long_name.size()) << "the end shows before the name runs out";
        shown = now;
    }
    ASSERT_TRUE(back) << "it starts over";
    EXPECT_GE(steps, 2u);
    EXPECT_LE(end.size(), size_t(128 / MARQUEE_CELL));
    EXPECT_GT(end.size(), size_t(128 / MARQUEE_CELL) - 4) << "the row is full at the end";
    EXPECT_EQ(long_name.substr(long_name.size() - end.size()), end) << "the end of the name";

    // And round again, the same way.
    ASSERT_TRUE(shows(long_name.substr(1)));
}

TEST_F(Marquee, NameThatFitsNeverMoves)
{
    quick();
    elm_object_focus_set(short_row, EINA_TRUE);
    run_for(QUICK_QUIET_WINDOW);
    EXPECT_EQ(text_of(short_row), short_name);
}

TEST_F(Marquee, FocusLeavingShowsTheWholeNameAndStops)
{
    quick();
    elm_object_focus_set(long_row, EINA_TRUE);
    ASSERT_TRUE(shows(long_name.substr(2)));
    elm_object_focus_set(short_row, EINA_TRUE);
    EXPECT_TRUE(shows(long_name, 1.0)) << "the whole name again";
    run_for(QUICK_QUIET_WINDOW);
    EXPECT_EQ(text_of(long_row), long_name) << "no timer left running";

    // Deleted while it moves: its timer goes with it (the sanitized build
    // sees a tick on a freed row).
    elm_object_focus_set(long_row, EINA_TRUE);
    ASSERT_TRUE(shows(long_name.substr(1)));
    evas_object_del(long_row);
    long_row = nullptr;
    run_for(QUICK_QUIET_WINDOW);
}

// A pace given with a period that is not positive keeps that period as it
// was (a zero step would tick on every loop); the others are taken.
TEST(MarqueePeriods, NotPositiveKeepsTheOneItHad)
{
    const marquee_periods had{0.5, 0.3, 1.0};
    struct {
        const char *name;
        marquee_periods given, then;
    } cases[] = {
        {"all taken", {0.05, 0.02, 0.07}, {0.05, 0.02, 0.07}},
        {"zero wait", {0, 0.02, 0.07}, {0.5, 0.02, 0.07}},
        {"negative step", {0.05, -1, 0.07}, {0.05, 0.3, 0.07}},
        {"zero rest", {0.05, 0.02, 0}, {0.05, 0.02, 1.0}},
        {"none", {0, 0, -0.1}, {0.5, 0.3, 1.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        marquee_periods got = marquee_periods_checked(c.given, had);
        EXPECT_EQ(got.wait, c.then.wait);
        EXPECT_EQ(got.step, c.then.step);
        EXPECT_EQ(got.rest, c.then.rest);
    }
}
