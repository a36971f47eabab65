// The questions about a print job: the abort confirmation, the clean-bed
// prompt and the ignore countdown, with the messages they send to the fake
// printer.
#include <gtest/gtest.h>

#include <cmath>

#include "screens/print/job_prompts.h"
#include "screens/print/print_screens.h"
#include "print_app.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

// One step of the ignore countdown in these tests: short, and still long
// enough that a click and a settle fit between two steps.
constexpr double IGNORE_STEP = 0.2;
// A countdown that has stopped has no event to wait for: a check that it
// stays still waits out this window, two steps and a bit.
constexpr double IGNORE_STOPPED_WINDOW = 2.5 * IGNORE_STEP;

// Adds to the print fixture what the prompt tests read: the messages sent to the printer, the
// values of the countdown bar and the positions of the buttons. It also shortens the countdown
// step for the length of each test.
struct PromptFixture : PrintFixture {
    // Builds a page that is only a caption, so a test can recognise it by its text when the stack
    // has been popped back to it.
    Evas_Object *label_page(const char *text)
    {
        Evas_Object *l = elm_label_add(navi);
        elm_object_text_set(l, text);
        evas_object_show(l);
        return l;
    }
    // Returns the arguments of every recorded messageProcedure call in order. Comparing the whole
    // vector catches a missing message, an extra one and a repeated one alike.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const recorded_call &c : calls("messageProcedure")) out.push_back(c.args);
        return out;
    }
    // Every value the bar is set to, in order, from the first set on.
    static void record_bar(Evas_Object *bar, std::vector<double> &values)
    {
        // The callback keeps the address of the caller's vector, so the vector has to live for as
        // long as the bar can still change.
        evas_object_smart_callback_add(bar, "changed", _bar_changed, &values);
    }
    static void _bar_changed(void *data, Evas_Object *bar, void *)
    {
        static_cast<std::vector<double> *>(data)->push_back(elm_progressbar_value_get(bar));
    }
    // The bar is fetched from the current view on each call, so the same helper follows a prompt
    // that was built again. It needs a prompt that is up, as the view holds no bar after the
    // prompt has gone.
    double bar_value() const { return elm_progressbar_value_get(print_ignore_view_get(&state).bar); }

    void SetUp() override
    {
        PrintFixture::SetUp();
        print_ignore_step_set(&state, IGNORE_STEP);
    }
    void TearDown() override
    {
        // The short step is taken back while the print state is still up, before the base fixture
        // tears down.
        print_ignore_step_set(&state, 0);
        PrintFixture::TearDown();
    }
    static double x_of(Evas_Object *o)
    {
        Evas_Coord x;
        evas_object_geometry_get(o, &x, nullptr, nullptr, nullptr);
        return x;
    }
};

}  // namespace

TEST_F(PromptFixture, AbortAsksWithYesLeftAndNoRightFocusedOnNo)
{
    Evas_Object *preprint = orvane_pre_print(navi, &state);
    push(preprint, PAGE_PRINTING);
    click(find_by_text(preprint, "ABORT"));
    settle();

    Evas_Object *confirm = top_content();
    // If no new page came up, the lookups below would search the pre-print page, so this has to
    // hold before they run.
    ASSERT_NE(confirm, preprint);
    EXPECT_NE(find_by_text(confirm, "<br>Abort the print?"), nullptr);
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING) << "it goes with the print's pages";
    Evas_Object *yes = find_by_text(confirm, "Yes");
    Evas_Object *no = find_by_text(confirm, "No");
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_LT(x_of(yes), x_of(no));
    // With the focus on "No", pressing the knob without turning it leaves the print alone.
    EXPECT_EQ(elm_object_focused_object_get(w->win), no);

    // The knob's click on the focused "No" goes back and sends nothing.
    feed_key(w->win, "Return");
    settle();
    EXPECT_EQ(top_content(), preprint);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PromptFixture, YesSendsAbortAndReturnsToTheAskingPage)
{
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    // The start event reaches the page through the main loop, so the test waits for the refresh to
    // begin instead of expecting it right after the call.
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).refreshing; }));
    settle();
    Evas_Object *progress = top_content();
    // Makes sure the page on top is the progress page. The later comparison with it would mean
    // little if another page had been remembered.
    ASSERT_NE(find_by_text(progress, "TUNE"), nullptr);

    click(find_by_text(progress, "ABORT"));
    settle();
    Evas_Object *yes = find_by_text(top_content(), "Yes");
    ASSERT_NE(yes, nullptr);
    click(yes);
    settle();

    // One message and no more: opening the confirmation sends nothing, only "Yes" does. The
    // confirmation goes away, but the progress page under it keeps refreshing.
    EXPECT_EQ(messages(), std::vector<std::string>{"s:\"PRINT\" s:\"ABORT\""});
    EXPECT_EQ(top_content(), progress);
    EXPECT_TRUE(print_progress_view_get(&state).refreshing) << "the print page stays until the printer says";
}

TEST_F(PromptFixture, PrintRemovedSendsCleanedOnceAndPopsPastThePrintPages)
{
    // The stack grows to the bottom page, the file list, the pre-print page and the progress page,
    // which makes the four that the first wait looks for. The clean-bed prompt is the fifth.
    push(label_page("file list"), PAGE_NORMAL);
    push(orvane_pre_print(navi, &state), PAGE_PRINTING);
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
    settle();
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
    settle();
    // The pre-print and progress pages now count as PAGE_INVALID, while the prompt itself is
    // PAGE_NORMAL. Those two marked pages are the ones that later go together with the prompt,
    // which takes the stack from five to two.
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                      PAGE_INVALID, PAGE_NORMAL}));
    Evas_Object *prompt = top_content();
    EXPECT_NE(find_by_text(prompt, "Print finished!<br>Remove the print<br>for next<br>print job."),
              nullptr);

    Evas_Object *removed = find_by_text(prompt, "Print removed");
    ASSERT_NE(removed, nullptr);
    click(removed);
    // The second click follows with no wait in between, as a double press would. It must neither
    // send the message again nor pop the file list as well.
    click(removed);
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    settle();

    EXPECT_EQ(messages(), std::vector<std::string>{"s:\"PRINT\" s:\"PRINTER_CLEANED\""});
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL}));
    EXPECT_EQ(text_of(top_content()), "file list");
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    // The view's label pointers are cleared along with the pages, so no later refresh can reach
    // widgets that are gone.
    EXPECT_EQ(print_progress_view_get(&state).time, nullptr);
    EXPECT_EQ(print_progress_view_get(&state).progress, nullptr);
}

TEST_F(PromptFixture, IgnoreCountsDownTenSecondsThenClearsTheFlags)
{
    // The flags are raised by hand, so that both the button and the end of the countdown have
    // something to clear.
    state.print.block = state.print.block_active = true;
    Evas_Object *prompt = orvane_print_ignore(&state);
    ASSERT_NE(prompt, nullptr);
    ui_stack_push(navi, prompt, PAGE_NORMAL);
    Evas_Object *bar = print_ignore_view_get(&state).bar;
    ASSERT_NE(bar, nullptr);
    std::vector<double> steps;
    // Nothing waits between the push and this call, so the recording starts before the first tick
    // and the vector holds the whole countdown.
    record_bar(bar, steps);
    EXPECT_EQ(text_of(print_ignore_view_get(&state).label), "Receiving print file<br>10 seconds to<br>ignore this job.");
    // The bar shows hundredths for seconds: 10 seconds left is 0.10, and each tick takes 0.01
    // away.
    EXPECT_NEAR(elm_progressbar_value_get(bar), 0.10, 1e-9);
    ASSERT_NE(find_by_text(prompt, "IGNORE THIS JOB"), nullptr);

    ASSERT_TRUE(run_until([&] { return steps.size() >= 1; }, 5.0));
    EXPECT_NEAR(steps[0], 0.09, 1e-9);
    ASSERT_TRUE(run_until([&] { return steps.size() >= 3; }, 5.0));
    // The third recorded value is the one after three ticks: 10 - 3 = 7 seconds, or 0.07.
    EXPECT_NEAR(steps[2], 0.07, 1e-9);
    // IGNORE THIS JOB clears the flags at once; the count goes on.
    click(find_by_text(prompt, "IGNORE THIS JOB"));
    EXPECT_FALSE(state.print.block);
    EXPECT_FALSE(state.print.block_active);
    // Raised again after the click cleared them, so the checks after the countdown can only pass
    // if its end clears the flags too.
    state.print.block = state.print.block_active = true;
    EXPECT_TRUE(print_ignore_view_get(&state).counting);

    // Ten steps of 0.2 s take about 2 s, so the limit of 10 s is only reached when the countdown
    // hangs.
    ASSERT_TRUE(run_until([&] { return !print_ignore_view_get(&state).counting; }, 10.0));
    EXPECT_NEAR(elm_progressbar_value_get(bar), 0.0, 1e-9);
    EXPECT_FALSE(state.print.block);
    EXPECT_FALSE(state.print.block_active);
    // Ten steps, one hundredth each, from 0.10 down to nothing.
    ASSERT_EQ(steps.size(), 10u);
    // Entry i is the value after tick i + 1: entry 0 gives 9 / 100 = 0.09 and entry 9 gives 0.
    for (size_t i = 0; i < steps.size(); i++) EXPECT_NEAR(steps[i], (9 - static_cast<int>(i)) / 100.0, 1e-9) << i;
    run_for(IGNORE_STOPPED_WINDOW);
    EXPECT_NEAR(elm_progressbar_value_get(bar), 0.0, 1e-9) << "the countdown has stopped";
    EXPECT_EQ(steps.size(), 10u) << "the countdown has stopped";
    EXPECT_EQ(top_content(), prompt) << "the prompt stays";

    // A prompt built afterwards counts from 10 again.
    ASSERT_TRUE(ui_stack_pop(navi));
    settle();
    Evas_Object *again = orvane_print_ignore(&state);
    ASSERT_NE(again, nullptr);
    push(again, PAGE_NORMAL);
    // Its first tick, a step after it came up.
    EXPECT_TRUE(run_until([&] { return bar_value() < 0.095; }, 3.0));
    // The wait ends at 0.095, halfway between 0.10 and 0.09, so it returns on the first tick
    // whatever the rounding. The exact value is then read before the second tick can come.
    EXPECT_NEAR(bar_value(), 0.09, 1e-9);
}

TEST_F(PromptFixture, IgnorePromptTakenAwayStopsItsCountdown)
{
    Evas_Object *prompt = orvane_print_ignore(&state);
    ASSERT_NE(prompt, nullptr);
    push(prompt, PAGE_NORMAL);
    // Taken away once the countdown is under way: after its first tick.
    ASSERT_TRUE(run_until([&] { return bar_value() < 0.095; }, 3.0));
    // The countdown must be running at this point, otherwise its being stopped after the pop would
    // prove nothing.
    ASSERT_TRUE(print_ignore_view_get(&state).counting);
    ASSERT_TRUE(ui_stack_pop(navi));
    settle();
    EXPECT_FALSE(print_ignore_view_get(&state).counting);
    // The view forgets its widgets when the prompt goes, so a null bar here means that no prompt
    // is up.
    EXPECT_EQ(print_ignore_view_get(&state).bar, nullptr);
    EXPECT_EQ(print_ignore_view_get(&state).label, nullptr);
    run_for(IGNORE_STOPPED_WINDOW);   // a stray tick would touch the deleted bar

    Evas_Object *again = orvane_print_ignore(&state);
    ASSERT_NE(again, nullptr);
    push(again, PAGE_NORMAL);
    // Read before the first tick of the new prompt. A count carried on from the one taken away
    // would show 0.09 or less.
    EXPECT_NEAR(bar_value(), 0.10, 1e-9) << "starts at 10 again";
    EXPECT_TRUE(run_until([&] { return bar_value() < 0.095; }, 3.0));
    EXPECT_NEAR(bar_value(), 0.09, 1e-9) << "starts at 10 again";
}

TEST_F(PromptFixture, IgnorePromptRefusedWhileAPrintPageRefreshes)
{
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).refreshing; }));
    // Kept for the comparison at the end: a refused prompt must not have touched the view of the
    // running page.
    Evas_Object *time_label = print_progress_view_get(&state).time;
    // The capture is set up before the call so that it is there when the refusal is logged.
    LogCapture log;
    EXPECT_EQ(orvane_print_ignore(&state), nullptr);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Print page refresh running, not showing the ignore prompt"));
    EXPECT_TRUE(print_progress_view_get(&state).refreshing) << "the page keeps its refresh";
    EXPECT_EQ(print_progress_view_get(&state).time, time_label);
}
