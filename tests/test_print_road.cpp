// The road of a print, walked with the knob and the click: PRINT on the main
// menu, a G-code file chosen from internal storage, the start request, the
// pre-print and progress pages fed by the fake printer, the clean-bed prompt
// and back to the file list.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/pooled_list.h"
#include "screens/print/print_again.h"
#include "screens/print/print_screens.h"
#include "screens/main_menu.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "print_app.h"
#include "screens/files/file_browser.h"
#include "screens/message_page.h"
#include "screens/print/print_flow.h"
#include "ui/ui_input.h"
#include "road_fixture.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

TEST_F(RoadFixture, FromChoiceToCleanPlate)
{
    ASSERT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
    ASSERT_EQ(state.mounts, nullptr) << "no medium is tracked";

    // PRINT opens internal storage: Return, directories, then G-code files.
    click(find_by_text(top_content(), "PRINT"));
    settle();
    Evas_Object *files = top_content();
    ASSERT_NE(find_by_text(files, "Internal storage"), nullptr);
    Evas_Object *list = file_list(files);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Return", "models", "a_cube.gcode", "b_part.gcode", "Sort: A-Z"}));

    // Three knob steps down to b_part.gcode, then the click.
    for (int i = 0; i < 3; i++) {
        feed_wheel(w->win, 1);
        settle();
    }
    ASSERT_EQ(focused_row(list), "b_part.gcode");
    feed_key(w->win, "Return");
    ASSERT_TRUE(run_until([&] { return !fake_calls_of(fp->svc, "startProcedure").empty(); }));
    std::vector<recorded_call> starts = fake_calls_of(fp->svc, "startProcedure");
    ASSERT_EQ(starts.size(), 1u);
    std::string url = "file://" + folder.path + "/b_part.gcode";
    EXPECT_EQ(starts[0].args, "s:\"PRINT\" a{sv}:{\"name\":v:s:\"b_part\",\"url\":v:s:\"" + url + "\"}");
    EXPECT_EQ(fp->print_name, "b_part");
    EXPECT_EQ(fp->print_url, url);

    settle();
    Evas_Object *preprint = top_content();
    EXPECT_NE(find_by_text(preprint, "Preparing printer ..."), nullptr);
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_PRINTING}));

    // The printer prepares, then prints: the progress page follows its
    // metadata.
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("b_part"));
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(5400));
    fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(7200));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.25));
    fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
    settle();
    EXPECT_EQ(top_content(), preprint);
    fake_printer_emit_next_step(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
    EXPECT_EQ(states().back(), PAGE_PRINTING);
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == "Time left: 1 hour"; })) << text_of(print_progress_view_get(&state).time);
    EXPECT_EQ(text_of(print_progress_view_get(&state).name), "b_part");
    EXPECT_EQ(text_of(print_progress_view_get(&state).status), "PRINTING");
    EXPECT_NEAR(elm_progressbar_value_get(print_progress_view_get(&state).progress), 0.25, 1e-9);

    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(30));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.99));
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == "Time left: 30 seconds"; }));
    EXPECT_NEAR(elm_progressbar_value_get(print_progress_view_get(&state).progress), 0.99, 1e-9);

    // Done: the print pages give way to the clean-bed prompt.
    fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
    settle();
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                      PAGE_INVALID, PAGE_NORMAL}));
    Evas_Object *removed = find_by_text(top_content(), "Print removed");
    ASSERT_NE(removed, nullptr);

    click(removed);
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    settle();
    std::vector<recorded_call> messages = fake_calls_of(fp->svc, "messageProcedure");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args, "s:\"PRINT\" s:\"PRINTER_CLEANED\"");
    EXPECT_EQ(top_content(), files) << "back on the file list the print was chosen from";
    // The finished job is dropped with its pages: the next print starts
    // from nothing of this one.
    EXPECT_EQ(state.print.jobname, nullptr);
    EXPECT_EQ(state.print.url, nullptr);
    EXPECT_EQ(progressbars[PROC_PRINT].jobname, nullptr);
    EXPECT_EQ(progressbars[PROC_PRINT].time, 0);
    EXPECT_DOUBLE_EQ(progressbars[PROC_PRINT].value, 0.0);

    // The refresh ended with its page.
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    EXPECT_EQ(print_progress_view_get(&state).time, nullptr);
    EXPECT_EQ(print_progress_view_get(&state).progress, nullptr);
    int asked = print_metadata_requests();
    wait_refresh_window(REFRESH);
    EXPECT_EQ(print_metadata_requests(), asked);
}


// A print the printer does not start: the user is told, with the reason
// when one came, and OK leads back to the file page it was chosen from.
TEST_F(RoadFixture, PrintThatDoesNotStartLeadsBackToTheFilePage)
{
    std::string long_text(400, 'x');
    struct start_case {
        const char *name;
        start_reply reply;
        std::string shown;   // the message page's text
        const char *logged = nullptr;   // an error line the reply leaves
    } cases[] = {
        {"refused", start_bool(false), "Could not start the print"},
        {"error reply", start_error("org.freedesktop.DBus.Error.Failed", "Printer busy"),
         "Could not start the print<br>Printer busy"},
        {"no printer service",
         start_error("org.freedesktop.DBus.Error.ServiceUnknown",
                     "The name nl.quorvel.printer was not provided"),
         "Could not start the print<br>The name nl.quorvel.printer was not provided"},
        {"reason with markup", start_error("org.freedesktop.DBus.Error.Failed", "<b>hot</b> & cold"),
         "Could not start the print<br>&lt;b&gt;hot&lt;/b&gt; &amp; cold"},
        {"long reason", start_error("org.freedesktop.DBus.Error.UnknownMethod", long_text),
         "Could not start the print<br>" + std::string(96, 'x')},
        // Neither a boolean nor an error: nothing says the print started.
        {"text instead of a boolean", start_body("s", "yes"), "Could not start the print",
         "Signature mistmatch, \"b\"."},
        {"a boolean and more", start_body("bs", "started"), "Could not start the print",
         "Signature mistmatch, \"b\"."},
        {"empty body", start_body("", nullptr), "Could not start the print", "Signature mistmatch, \"b\"."},
    };

    click(find_by_text(top_content(), "PRINT"));
    settle();
    Evas_Object *files = top_content();
    Evas_Object *list = file_list(files);
    for (int i = 0; i < 2; i++) {
        feed_wheel(w->win, 1);
        settle();
    }
    ASSERT_EQ(focused_row(list), "a_cube.gcode");

    for (const start_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        fp->svc.overrides["startProcedure"] = c.reply;

        LogCapture log;
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 4; })) << states().size();
        settle();
        if (c.logged) {
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, c.logged)) << log.dump();
        }
        EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                          PAGE_NORMAL}));
        message_page_view view = message_page_view_get(top_content());
        ASSERT_NE(view.ok, nullptr);
        EXPECT_EQ(text_of(view.label), c.shown);
        EXPECT_EQ(text_of(view.ok), "OK");
        EXPECT_EQ(elm_object_focused_object_get(w->win), view.ok) << "the click lands on OK";
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
        EXPECT_TRUE(fake_calls_of(fp->svc, "messageProcedure").empty());
        EXPECT_EQ(state.print.jobname, nullptr) << "the job that did not start is dropped";

        // The knob's click on OK: back on the file page, the row still
        // focused, and nothing left running.
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
        settle();
        EXPECT_EQ(top_content(), files);
        EXPECT_EQ(focused_row(list), "a_cube.gcode");
        EXPECT_FALSE(print_progress_view_get(&state).refreshing);
        int asked = print_metadata_requests();
        wait_refresh_window(REFRESH);
        EXPECT_EQ(print_metadata_requests(), asked);
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
    }
    fp->svc.overrides.clear();

    // A start the printer accepts keeps the pre-print page.
    feed_key(w->win, "Return");
    ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
    settle();
    EXPECT_EQ(states().back(), PAGE_PRINTING);
    EXPECT_NE(find_by_text(top_content(), "Preparing printer ..."), nullptr);
}

// A print the printer ends without asking for the plate to be cleared: the
// print pages go with their refresh, and a page says how the print ended,
// with OK back to the main menu.
TEST_F(RoadFixture, PrintEndedWithoutCleanUpLeadsToTheMainMenu)
{
    struct end_case {
        const char *name;
        std::vector<const char *> steps;   // after the start; "ABORT": the user aborts
        const char *shown;
        bool progress_page;                // the progress page was up
    } cases[] = {
        {"stopped while preparing", {}, "Print aborted", false},
        {"stopped while printing", {"PRINTING"}, "Print aborted", true},
        {"ended after printing", {"PRINTING", "POST_PRINT"}, "Print ended", true},
        {"aborted by the user", {"PRINTING", "ABORT", "POST_PRINT"}, "Print aborted", true},
    };
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
        settle();
        size_t pages = 3;
        for (const char *step : c.steps) {
            if (std::string(step) == "ABORT") {
                click(find_by_text(top_content(), "ABORT"));
                settle();
                click(find_by_text(top_content(), "Yes"));
                settle();
                continue;
            }
            fake_printer_emit_next_step(fp, "PRINT", step);
            if (std::string(step) == "PRINTING") {
                ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
                pages = 4;
            }
            settle();
        }
        EXPECT_EQ(print_progress_view_get(&state).refreshing, c.progress_page);

        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(run_until([&] { return states().size() == pages + 1; }));
        settle();
        std::vector<navi_page_state> expected{PAGE_BOTTOM, PAGE_NORMAL};
        expected.resize(pages, PAGE_INVALID);
        expected.push_back(PAGE_NORMAL);
        EXPECT_EQ(states(), expected);
        message_page_view view = message_page_view_get(top_content());
        ASSERT_NE(view.ok, nullptr);
        EXPECT_EQ(text_of(view.label), c.shown);
        EXPECT_FALSE(print_progress_view_get(&state).refreshing) << "the refresh stops with the print";
        int asked = print_metadata_requests();
        wait_refresh_window(REFRESH);
        EXPECT_EQ(print_metadata_requests(), asked);
        EXPECT_EQ(state.print.jobname, nullptr);

        // What the bus received: the start, and ABORT only when the user
        // asked for it; never PRINTER_CLEANED.
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
        std::vector<std::string> messages;
        for (const recorded_call &m : fake_calls_of(fp->svc, "messageProcedure")) messages.push_back(m.args);
        bool aborted = std::find(c.steps.begin(), c.steps.end(), std::string("ABORT")) != c.steps.end();
        EXPECT_EQ(messages, aborted ? std::vector<std::string>{"s:\"PRINT\" s:\"ABORT\""}
                                    : std::vector<std::string>{});

        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        settle();
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        EXPECT_NE(find_by_text(top_content(), "PRINT"), nullptr) << "the main menu";
        state.procedures[PROC_PRINT].step_active = nullptr;
    }

    // The normal end asks for the clean-up first: the finish after
    // "Print removed" shows nothing more.
    click(find_by_text(top_content(), "PRINT"));
    settle();
    feed_key(w->win, "Return");   // "Return" row: back to the main menu
    settle();
    ASSERT_EQ(states().size(), 1u);
}

// Aborting a print whose printer does not take the ABORT: the refusal is
// shown over the print, whose page is there again after OK.
TEST_F(RoadFixture, RefusedAbortIsShownAndThePrintGoesOn)
{
    struct abort_case {
        const char *name;
        reply_builder reply;   // null: the printer's own answer (true)
        const char *shown;     // null: no message page
        const char *logged;
    } cases[] = {
        {"taken", nullptr, nullptr, "Procedure PRINT took message ABORT"},
        {"refused", start_bool(false), "Could not abort the print",
         "Procedure PRINT refused message ABORT"},
        {"error reply", start_error("org.freedesktop.DBus.Error.Failed", "Door open"),
         "Could not abort the print<br>Door open", "Procedure PRINT refused message ABORT: Door open"},
    };
    for (const abort_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
        settle();
        Evas_Object *progress = top_content();

        if (c.reply) fp->svc.overrides["messageProcedure"] = c.reply;
        LogCapture log;
        click(find_by_text(progress, "ABORT"));
        settle();
        click(find_by_text(top_content(), "Yes"));
        ASSERT_TRUE(run_until([&] { return !fake_calls_of(fp->svc, "messageProcedure").empty(); }));
        settle();
        std::vector<recorded_call> sent = fake_calls_of(fp->svc, "messageProcedure");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].args, "s:\"PRINT\" s:\"ABORT\"");
        if (!c.shown) {
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, c.logged)) << log.dump();
            EXPECT_EQ(top_content(), progress);
        } else {
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, c.logged)) << log.dump();
            message_page_view view = message_page_view_get(top_content());
            ASSERT_NE(view.ok, nullptr);
            EXPECT_EQ(text_of(view.label), c.shown);
            EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_PRINTING,
                                                              PAGE_PRINTING, PAGE_NORMAL}));
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return top_content() == progress; }));
            settle();
        }
        EXPECT_TRUE(print_progress_view_get(&state).refreshing) << "the print goes on";
        fp->svc.overrides.clear();

        // The printer ends it: "Print aborted" only when the abort was taken.
        fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
        settle();
        EXPECT_EQ(text_of(message_page_view_get(top_content()).label),
                  c.shown ? "Print ended" : "Print aborted");
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        settle();
        state.procedures[PROC_PRINT].step_active = nullptr;
    }
}

// A job that cannot be set up (its name or address not made) sends
// nothing, not even the job chosen before it, and says so.
TEST_F(RoadFixture, JobThatCannotBeSetUpSendsNothing)
{
    click(find_by_text(top_content(), "PRINT"));
    settle();
    Evas_Object *files = top_content();
    struct setup_case {
        const char *name;
        const char *earlier;   // a job chosen before, or null
    } cases[] = {
        {"first job", nullptr},
        {"after an earlier job", "/tmp/earlier.gcode"},
    };
    for (const setup_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        if (c.earlier) {
            ASSERT_TRUE(orvane_print_data_set(&state.print, c.earlier));
        }
        LogCapture log;
        // The chosen row's path could not be had: the job is not made.
        EXPECT_FALSE(print_flow_start(&state, nullptr));
        settle();
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Print job not set up, nothing sent")) << log.dump();
        EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_NORMAL}));
        message_page_view view = message_page_view_get(top_content());
        ASSERT_NE(view.ok, nullptr);
        EXPECT_EQ(text_of(view.label), "Could not start the print<br>The print job could not be set up.");
        settle();
        EXPECT_TRUE(fake_calls_of(fp->svc, "startProcedure").empty());
        EXPECT_TRUE(fp->svc.calls.empty()) << fp->svc.calls.size() << " calls";
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return top_content() == files; }));
        settle();
        orvane_print_data_clear(&state.print);
    }
}

// Pages opened from TUNE belong to the print: when it reaches its clean-up
// they go with its pages, "Print removed" lands on the file page the print
// was chosen from, and no dial page is left asking for metadata.
TEST_F(RoadFixture, PagesOpenedFromTuneGoWithThePrint)
{
    // The rows of TUNE and of the menus it opens, pressed in turn (their
    // callbacks, as the row's click calls them).
    struct tune_case {
        const char *name;
        std::vector<Evas_Smart_Cb> rows;
    } cases[] = {
        {"print speed dial", {_but_print_speed_cb}},
        {"hot end dial", {_but_hotend_heatup_0_cb}},
        {"network menu", {_but_settings_network_cb}},
        {"LED brightness under LED SETTINGS", {_but_settings_led_cb, _but_led_brightness_cb}},
        {"retraction dial under RETRACTION", {_but_retraction_cb, _but_retraction_length_cb}},
    };
    click(find_by_text(top_content(), "PRINT"));
    settle();
    Evas_Object *files = top_content();
    Evas_Object *list = file_list(files);
    for (int i = 0; i < 2; i++) {
        feed_wheel(w->win, 1);
        settle();
    }
    for (const tune_case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(top_content(), files);
        ASSERT_EQ(focused_row(list), "a_cube.gcode");
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
        settle();
        click(find_by_text(top_content(), "TUNE"));
        settle();
        ASSERT_EQ(states().size(), 5u) << "TUNE is open";
        for (Evas_Smart_Cb row : c.rows) {
            row(&state, nullptr, nullptr);
            settle();
        }
        std::vector<navi_page_state> expected{PAGE_BOTTOM, PAGE_NORMAL};
        expected.resize(5 + c.rows.size(), PAGE_PRINTING);
        EXPECT_EQ(states(), expected);

        fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
        fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print removed") != nullptr; }));
        settle();
        fp->svc.calls.clear();
        click(find_by_text(top_content(), "Print removed"));
        ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
        settle();
        EXPECT_EQ(top_content(), files) << "back on the file page";
        EXPECT_EQ(fake_calls_of(fp->svc, "messageProcedure").size(), 1u);
        // Nothing left polling: no dial, no progress page (the window is the
        // dials', which refresh at the program's period).
        fp->svc.calls.clear();
        wait_refresh_window();
        EXPECT_TRUE(fake_calls_of(fp->svc, "getProcedureMetaData").empty())
            << fake_calls_of(fp->svc, "getProcedureMetaData").size() << " requests";
        state.procedures[PROC_PRINT].step_active = nullptr;
    }
}

namespace {

// The road from the file list to the answered clean-bed prompt for file,
// walked with the knob and its click; ends on the file list.
void print_and_clear(RoadFixture &f, const std::string &file)
{
    f.click(find_by_text(f.top_content(), "PRINT"));
    f.settle();
    Evas_Object *list = RoadFixture::file_list(f.top_content());
    for (int i = 0; i < 6 && RoadFixture::focused_row(list) != file; i++) {
        feed_wheel(f.w->win, 1);
        f.settle();
    }
    ASSERT_EQ(RoadFixture::focused_row(list), file);
    feed_key(f.w->win, "Return");
    ASSERT_TRUE(run_until([&] { return f.states().size() == 3; }));
    fake_printer_emit_start(f.fp, "PRINT", "RUN_PRE_PRINT_SETUP");
    fake_printer_emit_next_step(f.fp, "PRINT", "PRINTING");
    fake_printer_emit_next_step(f.fp, "PRINT", "POST_PRINT");
    fake_printer_emit_next_step(f.fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return find_by_text(f.top_content(), "Print removed") != nullptr; }));
    f.settle();
    f.click(find_by_text(f.top_content(), "Print removed"));
    ASSERT_TRUE(run_until([&] { return f.states().size() == 2; }));
    f.settle();
}

}  // namespace

// Once the plate is clear and the printer idle, the job just finished is
// offered again, named with where its file lies; "No" starts on the focus
// and goes back; "Print" starts the same file again.
TEST_F(RoadFixture, PrintAgainStartsTheSameFile)
{
    print_and_clear(*this, "b_part.gcode");
    ASSERT_FALSE(HasFatalFailure());
    Evas_Object *files = top_content();
    // Not before the printer says the print is over.
    settle();
    EXPECT_EQ(top_content(), files);
    fake_printer_emit_finished(fp, "PRINT");
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print again?") != nullptr; }));
    settle();
    Evas_Object *again = top_content();
    EXPECT_NE(find_by_text(again, "b_part"), nullptr);
    EXPECT_NE(find_by_text(again, "Internal storage"), nullptr);
    Evas_Object *print = find_by_text(again, "Print");
    Evas_Object *no = find_by_text(again, "No");
    ASSERT_NE(print, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(elm_object_focused_object_get(w->win), no) << "a second click of \"Print removed\" starts nothing";
    EXPECT_FALSE(elm_object_disabled_get(print));
    // Finished once more: no second page.
    fake_printer_emit_finished(fp, "PRINT");
    settle();
    EXPECT_EQ(states().size(), 3u);
    // "Print" acts only once the knob has been turned on this page, even
    // when the toolkit hands it the focus by itself.
    click(print);
    settle();
    EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
    EXPECT_EQ(elm_object_focused_object_get(w->win), no);

    feed_wheel(w->win, 1);   // to "Print"
    settle();
    ASSERT_EQ(elm_object_focused_object_get(w->win), print);
    feed_key(w->win, "Return");
    ASSERT_TRUE(run_until([&] { return fake_calls_of(fp->svc, "startProcedure").size() == 2; }));
    std::string url = "file://" + folder.path + "/b_part.gcode";
    EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure")[1].args,
              "s:\"PRINT\" a{sv}:{\"name\":v:s:\"b_part\",\"url\":v:s:\"" + url + "\"}");
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Preparing printer ...") != nullptr; }));
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_PRINTING}));
}

// The file went meanwhile: the page says so, offers only "No", which goes
// back to the file list; nothing is started.
TEST_F(RoadFixture, PrintAgainOfAFileThatIsGone)
{
    print_and_clear(*this, "a_cube.gcode");
    ASSERT_FALSE(HasFatalFailure());
    Evas_Object *files = top_content();
    std::string path = folder.path + "/a_cube.gcode";
    ASSERT_EQ(unlink(path.c_str()), 0);
    fake_printer_emit_finished(fp, "PRINT");
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "File not found:") != nullptr; }));
    settle();
    Evas_Object *again = top_content();
    EXPECT_NE(find_by_text(again, "a_cube"), nullptr);
    // "Print" is gone from the page.
    Evas_Object *print = find_by_text(again, "Print");
    EXPECT_TRUE(!print || !evas_object_visible_get(print));
    EXPECT_EQ(elm_object_focused_object_get(w->win), find_by_text(again, "No"));
    feed_wheel(w->win, -1);
    settle();
    feed_key(w->win, "Return");
    ASSERT_TRUE(run_until([&] { return top_content() == files; }));
    EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
    // Put back for the folder's clean-up.
    close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
}

// Gone between the page and the click: the press finds out and says so.
TEST_F(RoadFixture, PrintAgainFileRemovedWhileThePageIsUp)
{
    print_and_clear(*this, "a_cube.gcode");
    ASSERT_FALSE(HasFatalFailure());
    fake_printer_emit_finished(fp, "PRINT");
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print again?") != nullptr; }));
    settle();
    std::string path = folder.path + "/a_cube.gcode";
    ASSERT_EQ(unlink(path.c_str()), 0);
    feed_wheel(w->win, 1);   // to "Print"
    settle();
    feed_key(w->win, "Return");
    settle();
    EXPECT_NE(find_by_text(top_content(), "File not found:"), nullptr);
    EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
    close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
}

// A print the printer ended by itself, with no clean-bed answer: nothing
// is offered.
TEST_F(RoadFixture, NoPrintAgainWithoutTheCleanBedAnswer)
{
    choose_a_cube();
    fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
    fake_printer_emit_finished(fp, "PRINT");
    settle();
    EXPECT_EQ(find_by_text(top_content(), "Print again?"), nullptr);
}

// "Print removed" clicked while the progress page under the prompt waits
// for an answer to its last request: the answer comes after the job was
// dropped and must not bring its name, time and progress back.
TEST_F(RoadFixture, AnswerToTheGonePrintPageLeavesTheDroppedJobEmpty)
{
    choose_a_cube();
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("a_cube"));
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(30));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.99));
    fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
    fake_printer_emit_next_step(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).time) == "Time left: 30 seconds"; }));
    fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print removed") != nullptr; }));
    settle();
    ASSERT_TRUE(print_progress_view_get(&state).refreshing) << "the page under the prompt refreshes";

    // A request of the page's goes out; the click comes before its answer.
    int asked = print_metadata_requests();
    print_progress_refresh_now(&state);
    Evas_Object *removed = find_by_text(top_content(), "Print removed");
    ASSERT_NE(removed, nullptr);
    feed_click_on(w->win, removed);
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    settle();
    EXPECT_EQ(print_metadata_requests(), asked + 1) << "the request went out";
    EXPECT_EQ(progressbars[PROC_PRINT].jobname, nullptr);
    EXPECT_EQ(progressbars[PROC_PRINT].time, 0);
    EXPECT_DOUBLE_EQ(progressbars[PROC_PRINT].value, 0.0);
}
