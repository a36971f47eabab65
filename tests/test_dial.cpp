// The dial page on its own: texts, knob steps, the resend after the knob
// stops, the end-text refresh and the life of its handlers and timers. The
// record's send function is a recorder here; the bus side is in
// test_setting_dials, and so are the cases a dial must pass whichever way
// it was opened (DialWays, over this bare page and the settings row).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "harness.h"
#include "knob_page_fixture.h"
#include "ui/dial.h"
#include "ui/knob_accel.h"

using namespace orvane;
using namespace orvane::test;

namespace {

settings_dial_data *g_record;
std::vector<std::pair<procedure_key, double>> g_sent;

// Stands in for the printer request: keeps what would be sent.
Eldbus_Pending *record_send(procedure_key key)
{
    g_sent.emplace_back(key, g_record->value);
    return nullptr;
}

settings_dial_data test_record()
{
    return {"Fan speed", nullptr, 1, 0, 100, 40, -1, nullptr, nullptr, "%1.0f", " | %1.0f%s",
            "%", record_send, nullptr, PROC_FAN_SPEED};
}

struct DialPage : KnobPageFixture {
    settings_dial_data record = test_record();
    Evas_Object *page = nullptr;

    void SetUp() override
    {
        g_record = &record;
        g_sent.clear();
        short_dial_periods();
    }

    void open()
    {
        page = ui_widget_slider(navi, navi, &record);
        ASSERT_NE(page, nullptr);
        push(page);
    }

    Evas_Object *slider()
    {
        auto found = find_widgets(page, "Elm_Slider");
        return found.empty() ? nullptr : found.front();
    }

    Evas_Object *end_label() { return elm_object_part_content_get(slider(), "end"); }

    std::vector<double> sent_values()
    {
        std::vector<double> out;
        for (auto &[key, value] : g_sent) out.push_back(value);
        return out;
    }
};

}  // namespace

// The formats of the tables give whole texts, however long the unit.
struct TextCase {
    const char *name;
    const char *format;
    const char *format_end;
    const char *unit;
    double value;
    double value_end;
    const char *value_text;
    const char *end_text;
};

class DialTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DialTexts, WholeValueAndEndText)
{
    const TextCase &c = GetParam();
    settings_dial_data r{"x", nullptr, 1, 0, 1000, c.value, c.value_end, nullptr, nullptr,
                         c.format, c.format_end, c.unit, nullptr, nullptr, PROC_NONE};
    EXPECT_EQ(dial_value_text(&r, c.value), c.value_text);
    EXPECT_EQ(dial_end_text(&r), c.end_text);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DialTexts,
    ::testing::Values(
        TextCase{"retraction_speed", "%1.0f", " | %1.0f%s", " mm / s", 150, 150, "150",
                 " | 150 mm / s"},
        TextCase{"hotend_temperature", "%1.0f", " | %1.0f%s", " °C", 210, 209.6, "210",
                 " | 210 °C"},
        TextCase{"print_speed_wide", "%1.0f", " | %1.0f%s", "%", 1000, 1000, "1000", " | 1000%"},
        TextCase{"one_decimal", "%1.1f", " | %1.1f%s", " mm", 4.5, 4.46, "4.5", " | 4.5 mm"},
        TextCase{"none_known", "%1.0f", " | %1.0f%s", " mA", 10, -1, "10", " | -- mA"},
        TextCase{"not_a_number", "%1.0f", " | %1.0f%s", " °C", 10, NAN, "10", " | -- °C"},
        TextCase{"infinite", "%1.0f", " | %1.0f%s", " °C", 10, INFINITY, "10", " | -- °C"},
        TextCase{"zero_is_known", "%1.0f", " | %1.0f%s", "%", 0, 0, "0", " | 0%"},
        TextCase{"led_hue", "%1.0f", " | %1.0f%s", "%", 12.3, 25, "12", " | 25%"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST_F(DialPage, BuildsSliderEndTextAndButton)
{
    record.value_end = 38;
    open();
    Evas_Object *s = slider();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(text_of(s), "Fan speed");
    // Refuses the focus even when asked for it (focus_allow_get still says
    // yes: the slider counts its end content).
    elm_object_focus_set(s, EINA_TRUE);
    ui_settle();
    EXPECT_FALSE(elm_object_focus_get(s));
    EXPECT_NE(elm_object_focused_object_get(w.win), s);
    double min = -1, max = -1;
    elm_slider_min_max_get(s, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(elm_slider_step_get(s), 1);
    EXPECT_EQ(elm_slider_value_get(s), 40);
    EXPECT_TRUE(run_until([&] { return text_of(s, "elm.units") == "40"; }, 3.0))
        << text_of(s, "elm.units");
    ASSERT_NE(end_label(), nullptr);
    EXPECT_EQ(text_of(end_label()), " | 38%");
    EXPECT_EQ(ui_dial_record(slider()), &record) << "the end label shows the record the page edits";
    EXPECT_NE(find_by_text(page, "Click when done"), nullptr);
    EXPECT_NE(evas_object_data_get(navi, "event_inc"), nullptr);
    EXPECT_NE(evas_object_data_get(navi, "event_dec"), nullptr);
    EXPECT_TRUE(g_sent.empty());
}

// A long unit fits whole on the page too, not only in the formatter.
TEST_F(DialPage, LongUnitShownWhole)
{
    record.unit = " mm / s";
    record.value = 150;
    record.min = 1;
    record.max = 150;
    record.value_end = 150;
    open();
    EXPECT_EQ(text_of(end_label()), " | 150 mm / s");
    EXPECT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == "150"; }, 3.0));
}

TEST_F(DialPage, EachStepSendsOneValue)
{
    open();
    knob(1);
    EXPECT_EQ(sent_values(), std::vector<double>{41});
    EXPECT_EQ(record.value, 41);
    knob(1);
    knob(-1);
    knob(-1);
    knob(-1);
    EXPECT_EQ(sent_values(), (std::vector<double>{41, 42, 41, 40, 39}));
    EXPECT_EQ(g_sent.front().first, PROC_FAN_SPEED);
    // The knob walks the focus, never onto the slider.
    EXPECT_NE(elm_object_focused_object_get(w.win), slider());
    EXPECT_EQ(elm_object_focused_object_get(w.win), find_by_text(page, "Click when done"));
    EXPECT_EQ(elm_slider_value_get(slider()), 39);
    EXPECT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == "39"; }, 3.0));
}

// The send leaves inside the wheel callback: nothing of the loop (no
// render, no timer) runs between the detent and its request. The knob
// event the step posts for other listeners does not reach the dial again;
// one raised by other code does, once.
TEST_F(DialPage, DetentSendsInsideTheWheelCallback)
{
    open();
    Evas *e = evas_object_evas_get(w.win);
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    int posted = 0;
    Ecore_Event_Handler *seen = ecore_event_handler_add(
        INPUT_MOUSE_WHEEL_DOWN, [](void *data, int, void *) {
            ++*static_cast<int *>(data);
            return ECORE_CALLBACK_PASS_ON;
        }, &posted);
    evas_event_feed_mouse_wheel(e, 0, 1, 0, nullptr);
    EXPECT_EQ(sent_values(), std::vector<double>{41}) << "sent before the loop ran";
    EXPECT_EQ(posted, 0);
    ASSERT_TRUE(run_until([&] { return posted >= 1; }));
    ui_settle();
    EXPECT_EQ(posted, 1) << "the knob event is still raised for other listeners";
    EXPECT_EQ(sent_values(), std::vector<double>{41}) << "and does not step the dial twice";

    ecore_event_add(INPUT_MOUSE_WHEEL_DOWN, nullptr, nullptr, nullptr);
    ASSERT_TRUE(run_until([&] { return g_sent.size() >= 2; }));
    EXPECT_EQ(sent_values(), (std::vector<double>{41, 42}));
    ecore_event_handler_del(seen);
}

// One decimal steps: the slider moves by 0.1 and sends the moved value.
TEST_F(DialPage, TenthSteps)
{
    record = {"Retraction length", nullptr, 0.1, 3, 20, 4.5, -1, nullptr, nullptr, "%1.1f",
              " | %1.1f%s", " mm", record_send, nullptr, PROC_RETRACTION_LENGTH};
    open();
    knob(1);
    knob(1);
    knob(-1);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_NEAR(g_sent[0].second, 4.6, 1e-9);
    EXPECT_NEAR(g_sent[1].second, 4.7, 1e-9);
    EXPECT_NEAR(g_sent[2].second, 4.6, 1e-9);
    EXPECT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == "4.6"; }, 3.0))
        << text_of(slider(), "elm.units");
}

// A pop removes the knob handlers of the pages it takes at once, while the
// page's widgets live on until the naviframe's transition ends: a resend
// falling in between is dropped too. The handlers are removed here as the
// pop removes them, before the toolkit's transition.
TEST_F(DialPage, ResendDroppedOnceHandlersAreRemoved)
{
    open();
    knob(1);
    ui_knob_handlers_pop(navi, elm_naviframe_bottom_item_get(navi));
    EXPECT_FALSE(ui_knob_handlers_active(slider()));
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    run_for(DIAL_QUIET_WINDOW);   // no resend once its handlers are gone
    ASSERT_NE(slider(), nullptr);   // the page is still there
    EXPECT_EQ(sent_values(), std::vector<double>{41});
    EXPECT_FALSE(ui_dial_resend_pending(slider()));
}

// The end text follows the record twice a second; with no procedure the
// page asks nothing, and a record without send function sends nothing.
TEST_F(DialPage, EndTextFollowsRecordAndNothingSentWithoutSend)
{
    record.method_set = nullptr;
    record.proc_key = PROC_NONE;
    open();
    EXPECT_EQ(text_of(end_label()), " | --%");
    record.value_end = 57;
    EXPECT_TRUE(run_until([&] { return text_of(end_label()) == " | 57%"; }, 1.2));
    record.value_end = -1;
    EXPECT_TRUE(run_until([&] { return text_of(end_label()) == " | --%"; }, 1.2));
    knob(1);
    EXPECT_EQ(record.value, 41);
    run_for(DIAL_QUIET_WINDOW);   // no resend either
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(elm_slider_value_get(slider()), 41);
}

// The resend after the last step and the end-text refresh come at the
// periods set on the naviframe before the page opened; without any, at the
// program's own. (The one test of the program's periods against the clock;
// a late timer on a loaded machine only lengthens what is measured.)
TEST(DialPeriods, ResendAndRefreshComeAtThePeriodsSet)
{
    struct period_case {
        const char *name;
        bool set;
        double resend, refresh;
    } cases[] = {
        {"the program's periods", false, DIAL_RESEND_DELAY, DIAL_REFRESH_PERIOD},
        {"short periods set", true, 0.05, 0.1},
    };
    for (const period_case &c : cases) {
        SCOPED_TRACE(c.name);
        KnobWindow f;
        if (c.set) ui_dial_periods_set(f.navi, c.resend, c.refresh);
        settings_dial_data record = test_record();
        g_record = &record;
        g_sent.clear();
        Evas_Object *page = ui_widget_slider(f.navi, f.navi, &record);
        ASSERT_NE(page, nullptr);
        f.push(page);
        Evas_Object *slider = find_widgets(page, "Elm_Slider").front();
        Evas_Object *end = elm_object_part_content_get(slider, "end");

        double step = ecore_time_get();
        f.knob(1);
        ASSERT_TRUE(run_until([&] { return g_sent.size() >= 2; }, 3.0));
        double resent = ecore_time_get() - step;
        EXPECT_GE(resent, c.resend - 0.04);
        EXPECT_LT(resent, c.resend + 0.35);

        // One refresh shows a change; the one after it shows the next.
        record.value_end = 57;
        ASSERT_TRUE(run_until([&] { return text_of(end) == " | 57%"; }, 3.0));
        double first = ecore_time_get();
        record.value_end = 58;
        ASSERT_TRUE(run_until([&] { return text_of(end) == " | 58%"; }, 3.0));
        double period = ecore_time_get() - first;
        EXPECT_GE(period, c.refresh - 0.04);
        EXPECT_LT(period, c.refresh + 0.35);
    }
}

// Metadata replies change the record, not the slider's position.
TEST_F(DialPage, LaterRecordValueDoesNotMoveSlider)
{
    open();
    record.value = 77;
    run_for(DIAL_QUIET_WINDOW);   // past a refresh
    EXPECT_EQ(elm_slider_value_get(slider()), 40);
    knob(1);
    EXPECT_EQ(sent_values(), std::vector<double>{41});
}

// A page deleted without a pop of the stack takes its handlers along.
TEST_F(DialPage, PageDeletedWithoutPopTakesHandlers)
{
    open();
    elm_naviframe_item_pop(navi);
    EXPECT_TRUE(run_until([&] { return page_count() == 1 && find_widgets(navi, "Elm_Slider").empty(); },
                          1.5));
    ui_settle();
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    EXPECT_EQ(evas_object_data_get(navi, "event_dec"), nullptr);
    knob(1);
    ui_settle();
    EXPECT_TRUE(g_sent.empty());
}

// A dial opened right after another was left keeps its handlers when the
// old page's widgets are deleted later.
TEST_F(DialPage, NextPageKeepsHandlersWhenOldPageDies)
{
    open();
    Evas_Object *old_page = page;
    ASSERT_TRUE(ui_stack_pop(navi));
    page = ui_widget_slider(navi, navi, &record);   // value is 40 still
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, old_page);
    push(page);
    ui_settle();
    ASSERT_EQ(page_count(), 2);
    knob(1);
    EXPECT_EQ(sent_values(), std::vector<double>{41});
}

// Every page of the test left its timers and handlers with it: a window
// closed under an open dial page leaves nothing that fires later.
TEST(DialWindow, ClosingWindowEndsPage)
{
    g_sent.clear();
    settings_dial_data record = test_record();
    g_record = &record;
    LogCapture log;
    {
        KnobWindow f;
        f.short_dial_periods();
        f.push(ui_widget_slider(f.navi, f.navi, &record));
        f.knob(1);
        EXPECT_EQ(g_sent.size(), 1u);
    }
    log.clear();
    ecore_event_add(INPUT_MOUSE_WHEEL_DOWN, nullptr, nullptr, nullptr);
    ecore_event_add(INPUT_MOUSE_WHEEL_UP, nullptr, nullptr, nullptr);
    run_for(DIAL_QUIET_WINDOW);   // past a resend and a refresh
    EXPECT_EQ(g_sent.size(), 1u);
    // A handler left behind would reach the deleted slider.
    EXPECT_FALSE(log.contains("is not a valid object")) << log.dump();
}

// Knob acceleration from the detent timings alone: gaps (seconds between a
// detent and the one before it, the first gap ignored), the direction of
// each detent, and the multiplier each one gets.
struct AccelCase {
    const char *name;
    std::vector<double> gaps;
    std::vector<int> directions;   // empty: all clockwise
    std::vector<int> multipliers;
};

class KnobAccel : public ::testing::TestWithParam<AccelCase> {};

TEST_P(KnobAccel, MultiplierPerDetent)
{
    const AccelCase &c = GetParam();
    knob_accel accel{};
    double now = 1000.0;
    std::vector<int> got;
    for (size_t i = 0; i < c.gaps.size(); i++) {
        now += c.gaps[i];
        int direction = c.directions.empty() ? 1 : c.directions[i];
        got.push_back(knob_accel_detent(&accel, now, direction));
    }
    EXPECT_EQ(got, c.multipliers);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, KnobAccel,
    ::testing::Values(
        AccelCase{"slow_turn", {0, 0.2, 0.15, 0.1, 0.2, 0.3}, {}, {1, 1, 1, 1, 1, 1}},
        AccelCase{"just_slower_than_thirty_a_second", {0, 0.04, 0.04, 0.04, 0.04}, {}, {1, 1, 1, 1, 1}},
        AccelCase{"forty_a_second", {0, 0.025, 0.025, 0.025, 0.025, 0.025}, {}, {1, 1, 1, 10, 10, 10}},
        AccelCase{"hundred_a_second", {0, 0.01, 0.01, 0.01, 0.01, 0.01}, {}, {1, 1, 1, 100, 100, 100}},
        AccelCase{"speeding_up", {0, 0.03, 0.03, 0.03, 0.01, 0.01, 0.01}, {}, {1, 1, 1, 10, 10, 10, 100}},
        AccelCase{"burst_then_slow", {0, 0.01, 0.01, 0.01, 0.01, 0.2, 0.01, 0.01}, {}, {1, 1, 1, 100, 100, 1, 1, 1}},
        AccelCase{"one_late_detent_in_a_burst", {0, 0.01, 0.01, 0.01, 0.05, 0.01, 0.01, 0.01}, {},
                  {1, 1, 1, 100, 1, 1, 1, 100}},
        AccelCase{"reversal_starts_again", {0, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01}, {1, 1, 1, 1, -1, -1, -1},
                  {1, 1, 1, 100, 1, 1, 1}},
        AccelCase{"clock_going_back", {0, 0.01, 0.01, -0.5, 0.01}, {}, {1, 1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<AccelCase> &info) { return std::string(info.param.name); });

// What one detent changes on the dials of the tables: a step, ten, a
// hundred, but never more than a tenth of the range in whole steps.
TEST(KnobAccelChange, CappedToATenthOfTheRange)
{
    struct row {
        const char *name;
        double step, min, max;
        int multiplier;
        double change;
    };
    const row rows[] = {
        {"hotend_slow", 1, 0, 300, 1, 1},
        {"hotend_x10", 1, 0, 300, 10, 10},
        {"hotend_x100_capped", 1, 0, 300, 100, 30},
        {"buildplate_x10_capped", 1, 0, 60, 10, 6},
        {"print_speed_x10_capped", 15, 10, 1000, 10, 90},
        {"fan_x100_capped", 1, 0, 100, 100, 10},
        {"retraction_tenths_x10", 0.1, 3, 20, 10, 1.0},
        {"retraction_tenths_x100_capped", 0.1, 3, 20, 100, 1.7},
        {"range_narrower_than_ten_steps", 1, 0, 5, 10, 1},
        {"no_range", 1, 1, 1, 10, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(knob_accel_change(r.step, r.min, r.max, r.multiplier), r.change, 1e-9);
    }
}

// On the page, with the real clock: detents close together (fed one after
// the other) grow to ten steps after the fourth, a pause brings back one
// step, the limit holds, and every detent still sends exactly one value,
// the last once more after the knob stops.
TEST_F(DialPage, FastTurnTakesBiggerStepsAndSlowsBack)
{
    struct turn {
        int detents;
        double gap;   // seconds between detents; 0: one right after the other
        std::vector<double> sent;
    };
    const turn turns[] = {
        {3, 0.12, {41, 42, 43}},
        {8, 0, {44, 45, 46, 56, 66, 76, 86, 96}},
        {2, 0.12, {97, 98}},
        {6, 0, {99, 100, 100, 100, 100, 100}},
        {5, 0, {99, 98, 97, 87, 77}},   // counter-clockwise below
    };
    // The program's periods: the resend must not come in the pauses of the
    // turn, which are the user's.
    ui_dial_periods_set(navi, DIAL_RESEND_DELAY, DIAL_REFRESH_PERIOD);
    open();
    std::vector<double> wanted;
    int turn_no = 0;
    for (const turn &t : turns) {
        run_for(0.2);   // the user pauses between turns
        int z = turn_no++ == 4 ? -1 : 1;
        for (int i = 0; i < t.detents; i++) {
            knob(z);
            if (t.gap > 0) run_for(t.gap);
        }
        wanted.insert(wanted.end(), t.sent.begin(), t.sent.end());
        EXPECT_EQ(sent_values(), wanted) << "turn " << turn_no;
    }
    ASSERT_TRUE(run_until([&] { return g_sent.size() == wanted.size() + 1; }, 1.0));
    EXPECT_EQ(g_sent.back().second, 77);
    run_for(dial_quiet_window(DIAL_RESEND_DELAY, DIAL_REFRESH_PERIOD));   // no second resend
    EXPECT_EQ(g_sent.size(), wanted.size() + 1);
}
