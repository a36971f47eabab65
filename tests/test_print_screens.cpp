// The print pages: the time-left texts, the pre-print page, and the progress
// page refreshed from the PRINT metadata the fake printer reports.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "screens/print/print_flow.h"
#include "screens/print/print_screens.h"
#include "print_app.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

// One row pairs a count of seconds with the exact label text expected for it.
struct TimeCase {
    int32_t t;
    const char *text;   // null: nothing to show, the label keeps its text
};

// The rows sit on both sides of each unit change. A unit takes over only once t is greater than
// its length, so 60 is still "60 seconds" and 61 becomes "1 minute". Division drops the remainder:
// 119 / 60 gives 1 minute. A month counts as 28 days (2419200 s) and a year as 13 such months
// (31449600 s), so INT32_MAX / 31449600 gives 68 years. Among the negative values, -1 alone yields
// no text; 0 and the others read as unknown.
const TimeCase time_cases[] = {
    {-1, nullptr},
    {0, "Print time unknown"},
    {-2, "Print time unknown"},
    {-86400, "Print time unknown"},
    {1, "Time left: 1 second"},
    {2, "Time left: 2 seconds"},
    {60, "Time left: 60 seconds"},
    {61, "Time left: 1 minute"},
    {119, "Time left: 1 minute"},
    {120, "Time left: 2 minutes"},
    {3600, "Time left: 60 minutes"},
    {3601, "Time left: 1 hour"},
    {7199, "Time left: 1 hour"},
    {86400, "Time left: 24 hours"},
    {86401, "Time left: 1 day"},
    {604800, "Time left: 7 days"},
    {604801, "Time left: 1 week"},
    {2419200, "Time left: 4 weeks"},
    {2419201, "Time left: 1 month"},
    {31449600, "Time left: 13 months"},
    {31449601, "Time left: 1 year"},
    {62899200, "Time left: 2 years"},
    {INT32_MAX, "Time left: 68 years"},
};

}  // namespace

TEST(TimeLeft, TableOfTexts)
{
    // The trace adds the failing t to the message, since all rows share the same assertions.
    for (const TimeCase &c : time_cases) {
        SCOPED_TRACE(c.t);
        std::optional<std::string> text = print_time_left_text(c.t);
        if (!c.text) {
            EXPECT_FALSE(text.has_value());
        } else {
            // Reading an empty optional is undefined, so a missing text ends the whole test here
            // instead of reaching the comparison.
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        }
    }
}

namespace {

// The progress page's refresh in these tests: shorter than the program's,
// long enough for a request and its answer to fit between two ticks.
constexpr double REFRESH = 0.2;

struct ScreensFixture : PrintFixture {
    void SetUp() override
    {
        PrintFixture::SetUp();
        print_progress_refresh_set(&state, REFRESH);
    }
    void TearDown() override
    {
        print_progress_refresh_set(&state, 0);
        PrintFixture::TearDown();
    }
    print_data *record() { return procedure_progress(&state.procedures[PROC_PRINT]); }

    // Builds the progress page from the PRINT progress record and pushes it
    // as the procedure handling does.
    Elm_Object_Item *push_progress()
    {
        Evas_Object *page = orvane_print_progress(navi, &state, record());
        if (!page) return nullptr;
        return push(page, PAGE_PRINTING);
    }

    double bar_value() const { return elm_progressbar_value_get(print_progress_view_get(&state).progress); }

    int metadata_requests() const
    {
        int n = 0;
        for (const recorded_call &c : calls("getProcedureMetaData"))
            if (c.args == "s:\"PRINT\"") n++;
        return n;
    }
    // Waits for the page's next refresh tick: the request it sends, and its
    // answer handled.
    bool next_refresh()
    {
        int n = metadata_requests();
        bool ok = run_until([&] { return metadata_requests() > n; }, 3.0);
        return settle() && ok;
    }
};

}  // namespace

TEST_F(ScreensFixture, PrePrintPageSaysPreparingAndOffersOnlyAbort)
{
    Evas_Object *page = orvane_pre_print(navi, &state);
    ASSERT_NE(page, nullptr);
    push(page, PAGE_PRINTING);
    EXPECT_NE(find_by_text(page, "Preparing printer ..."), nullptr);
    EXPECT_EQ(button_texts(page), std::vector<std::string>{"ABORT"});
    EXPECT_FALSE(print_progress_view_get(&state).refreshing) << "the pre-print page has no refresh";
}

TEST_F(ScreensFixture, ProgressPageStartsWithPlaceholdersAndTuneLeftOfAbort)
{
    record()->jobname = strdup("cube <b>&");
    record()->value = 0.25;
    Evas_Object *page = orvane_print_progress(navi, &state, record());
    ASSERT_NE(page, nullptr);
    // Until the first tick, a period after the page is built.
    ASSERT_TRUE(print_progress_view_get(&state).refreshing);
    EXPECT_EQ(text_of(print_progress_view_get(&state).time), "Calculating time ...");
    EXPECT_EQ(text_of(print_progress_view_get(&state).status), "Unknown print status");
    // The job name is outside text: shown, never read as markup.
    EXPECT_EQ(text_of(print_progress_view_get(&state).name), "cube &lt;b&gt;&amp;");
    EXPECT_DOUBLE_EQ(bar_value(), 0.25);
    push(page, PAGE_PRINTING);

    std::vector<Evas_Object *> buttons = find_widgets(page, "Elm_Button");
    ASSERT_EQ(buttons.size(), 2u);
    Evas_Object *tune = find_by_text(page, "TUNE");
    Evas_Object *abort = find_by_text(page, "ABORT");
    ASSERT_NE(tune, nullptr);
    ASSERT_NE(abort, nullptr);
    Evas_Coord tx, ax;
    evas_object_geometry_get(tune, &tx, nullptr, nullptr, nullptr);
    evas_object_geometry_get(abort, &ax, nullptr, nullptr, nullptr);
    EXPECT_LT(tx, ax);
}

TEST_F(ScreensFixture, RefreshShowsTheMetadataAndTheStep)
{
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("benchy <v2>"));
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(125));
    fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(900));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.42));
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).refreshing; }));
    settle();
    ASSERT_NE(print_progress_view_get(&state).time, nullptr);

    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == "Time left: 2 minutes"; }))
        << text_of(print_progress_view_get(&state).time);
    EXPECT_EQ(text_of(print_progress_view_get(&state).status), "PRINTING");
    EXPECT_NEAR(bar_value(), 0.42, 1e-9);
    EXPECT_EQ(text_of(print_progress_view_get(&state).name), "benchy &lt;v2&gt;");
    EXPECT_GE(metadata_requests(), 1);

    // The printer reports progress; the page follows at the next ticks.
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(59));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.97));
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == "Time left: 59 seconds"; }));
    EXPECT_NEAR(bar_value(), 0.97, 1e-9);

    // -1: nothing to show; the label keeps its last text through ticks.
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(-1));
    ASSERT_TRUE(run_until([&] { return record()->time == -1; }));
    // Two ticks of the page with it.
    ASSERT_TRUE(next_refresh());
    ASSERT_TRUE(next_refresh());
    EXPECT_EQ(text_of(print_progress_view_get(&state).time), "Time left: 59 seconds");

    // A later step shows up on the status line.
    fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "POST_PRINT"; }));
}

TEST_F(ScreensFixture, SameTimeShowsSameTextOnEveryTick)
{
    record()->time = 3601;
    ASSERT_NE(push_progress(), nullptr);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(next_refresh());
        EXPECT_EQ(text_of(print_progress_view_get(&state).time), "Time left: 1 hour");
    }
}

TEST_F(ScreensFixture, CoolingInvertsTheBar)
{
    ASSERT_NE(push_progress(), nullptr);
    ASSERT_TRUE(next_refresh());
    EXPECT_FALSE(elm_progressbar_inverted_get(print_progress_view_get(&state).progress));
    state.printer.status = COOLING;
    ASSERT_TRUE(next_refresh());
    EXPECT_TRUE(elm_progressbar_inverted_get(print_progress_view_get(&state).progress));
    state.printer.status = PRINTING;
    ASSERT_TRUE(next_refresh());
    EXPECT_TRUE(elm_progressbar_inverted_get(print_progress_view_get(&state).progress)) << "never turned back";
}

TEST_F(ScreensFixture, PagePassedOverAsInvalidTakesItsTimerAlong)
{
    ASSERT_NE(push_progress(), nullptr);
    ASSERT_TRUE(print_progress_view_get(&state).refreshing);
    Evas_Object *cover = elm_label_add(navi);
    evas_object_show(cover);
    push(cover, PAGE_NORMAL);
    ui_stack_page_invalidate(navi, PAGE_PRINTING);
    ASSERT_TRUE(ui_stack_pop(navi));
    ASSERT_TRUE(run_until([&] { return states() == std::vector<navi_page_state>{PAGE_BOTTOM}; }));
    settle();
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    EXPECT_EQ(print_progress_view_get(&state).time, nullptr);
    EXPECT_EQ(print_progress_view_get(&state).status, nullptr);
    EXPECT_EQ(print_progress_view_get(&state).name, nullptr);
    EXPECT_EQ(print_progress_view_get(&state).progress, nullptr);
    int before = metadata_requests();
    wait_refresh_window(REFRESH);
    EXPECT_EQ(metadata_requests(), before) << "no refresh runs after the page is gone";
}

TEST_F(ScreensFixture, SecondPageTakesOverTheOneRefreshTimer)
{
    ASSERT_NE(push_progress(), nullptr);
    Evas_Object *first = print_progress_view_get(&state).time;
    ASSERT_NE(push_progress(), nullptr);
    ASSERT_TRUE(print_progress_view_get(&state).refreshing);
    EXPECT_NE(print_progress_view_get(&state).time, first);
    // One timer asks about once a period; two would ask twice as often.
    int before = metadata_requests();
    run_for(4 * REFRESH);
    int asked = metadata_requests() - before;
    EXPECT_GE(asked, 3);
    EXPECT_LE(asked, 5);
    // The first page is gone from the slots: popping the second leaves none.
    ASSERT_TRUE(ui_stack_pop(navi));
    settle();
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    EXPECT_EQ(print_progress_view_get(&state).time, nullptr);
}

TEST_F(ScreensFixture, PopCallbackClearsAndDeletionFindsNothingLeft)
{
    record()->jobname = strdup("cube");
    Elm_Object_Item *item = push_progress();
    ASSERT_NE(item, nullptr);
    _print_progress_cleanup(static_cast<screen_context *>(&state), item);   // the page's pop callback
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    EXPECT_EQ(record()->jobname, nullptr);
    ASSERT_TRUE(ui_stack_pop(navi));
    settle();
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
}

// The status line shows the hot end's and the build plate's temperatures
// once the printer gives them, asked for at the page's tick and no faster,
// and drops a figure the printer no longer gives.
TEST_F(ScreensFixture, StatusLineShowsTheTemperaturesTheyAreGiven)
{
    auto asks = [&](const char *key) {
        int n = 0;
        for (const recorded_call &c : calls("getProcedureMetaData")) n += c.args == std::string("s:\"") + key + "\"";
        return n;
    };
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).refreshing; }));
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "PRINTING"; }));
    // Two ticks: their answers held no temperatures.
    ASSERT_TRUE(next_refresh());
    ASSERT_TRUE(next_refresh());
    EXPECT_EQ(text_of(print_progress_view_get(&state).status), "PRINTING") << "none given: the step alone";

    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(209.4));
    fake_printer_meta_set(fp, "HEATUP_BED", "current", fake_meta_value::dbl(59.6));
    EXPECT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "E209° B60°  PRINTING"; }, 3.0))
        << text_of(print_progress_view_get(&state).status);

    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(NAN));
    EXPECT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "B60°  PRINTING"; }, 3.0))
        << text_of(print_progress_view_get(&state).status);
    fp->svc.overrides["getProcedureMetaData"] = [](const Eldbus_Message *call) {
        return eldbus_message_error_new(call, "org.freedesktop.DBus.Error.Failed", "busy");
    };
    EXPECT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "PRINTING"; }, 3.0))
        << text_of(print_progress_view_get(&state).status);
    fp->svc.overrides.clear();

    // No faster than the page's tick: at most one request a period each.
    fp->svc.calls.clear();
    double t0 = ecore_time_get();
    run_for(4 * REFRESH);
    double seconds = ecore_time_get() - t0;
    for (const char *key : {"PRINT", "HEATUP_HOTEND_0", "HEATUP_BED"}) {
        EXPECT_GE(asks(key), 3) << key;
        EXPECT_LE(asks(key), seconds / REFRESH + 1) << key;
    }
}

// Each context keeps its own newest progress page, and a context that goes
// before its page takes the page's refresh along: neither the page's timer
// nor its deletion reaches the context any more (a sanitized run reads a
// freed context as a fault).
TEST_F(ScreensFixture, ContextGoingFirstTakesItsPageRefreshAlong)
{
    auto other = std::make_unique<orvane_data>();
    other->navi = navi;
    other->procedures = state.procedures;
    Evas_Object *page = orvane_print_progress(navi, other.get(), record());
    ASSERT_NE(page, nullptr);
    Elm_Object_Item *item = push(page, PAGE_PRINTING);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(print_progress_view_get(other.get()).refreshing);
    EXPECT_FALSE(print_progress_view_get(&state).refreshing) << "kept by the context it was built on";

    other.reset();
    // The fixture's own page asks at its first tick, after the old page's
    // next tick would have come.
    ASSERT_NE(push_progress(), nullptr);
    int before = metadata_requests();
    ASSERT_TRUE(run_until([&] { return metadata_requests() > before; }));
    elm_object_item_del(item);
    EXPECT_TRUE(print_progress_view_get(&state).refreshing);
    EXPECT_NE(print_progress_view_get(&state).time, nullptr);
}

// The road a context keeps goes with it: a page the road followed, deleted
// after the context, no longer reaches the freed road (a sanitized run reads
// it as a fault).
TEST_F(ScreensFixture, ContextGoingFirstLetsItsRoadPagesGo)
{
    auto other = std::make_unique<orvane_data>();
    other->navi = navi;
    other->procedures = state.procedures;
    procedure_data *print = &state.procedures[PROC_PRINT];
    const procedure_step cleanup{"WAIT_FOR_CLEANUP", PROC_WAIT_FOR_CLEANUP};
    print->step_active = &cleanup;
    size_t pages = states().size();
    print_flow_step(other.get(), print);
    print->step_active = nullptr;
    ASSERT_EQ(states().size(), pages + 1) << "the clean-bed prompt is up";
    ASSERT_NE(other->road, nullptr);

    other.reset();
    elm_object_item_del(elm_naviframe_top_item_get(navi));
    EXPECT_EQ(states().size(), pages);
}
