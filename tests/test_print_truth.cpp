// What the screen says about a print stays true when things do not happen
// one at a time: a start answered late or not at all, an answer of an
// earlier print, errors and confirmations left over when the print ends,
// the medium pulled while the print runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Ecore_File.h>

#include "fake_disks.h"
#include "road_fixture.h"
#include "storage/mounts.h"
#include "screens/message_page.h"
#include "screens/print/print_screens.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

// The error libdbus hands the caller when the bus gave up waiting.
constexpr const char *NO_REPLY = "org.freedesktop.DBus.Error.NoReply";
constexpr const char *NO_REPLY_TEXT =
    "Did not receive a reply. Possible causes include: the remote application did not send a reply";

// Holds the printer's answer to a call until answer() sends one.
struct HeldCall {
    Eldbus_Message *call = nullptr;
    ~HeldCall()
    {
        if (call) eldbus_message_unref(call);
    }
    reply_builder hold()
    {
        return [this](const Eldbus_Message *c) -> Eldbus_Message * {
            if (call) eldbus_message_unref(call);
            call = eldbus_message_ref(const_cast<Eldbus_Message *>(c));
            return nullptr;
        };
    }
    void answer(fake_service &svc, const reply_builder &reply)
    {
        ASSERT_NE(call, nullptr) << "no call was held";
        eldbus_connection_send(svc.conn, reply(call), nullptr, nullptr, -1);
        eldbus_message_unref(call);
        call = nullptr;
    }
};

// A folder standing in for a medium, holding one print file.
struct MediumFolder {
    std::string path;
    explicit MediumFolder(const char *file)
    {
        char tmpl[] = "/tmp/orvane-truth-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
        if (!path.empty()) close(open((path + "/" + file).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    ~MediumFolder()
    {
        if (!path.empty()) ecore_file_recursive_rm(path.c_str());
    }
};

struct TruthFixture : RoadFixture {
    MediumFolder stick{"stick_part.gcode"};
    MediumFolder card{"card_part.gcode"};

    void SetUp() override
    {
        ASSERT_NE(world.fs, nullptr);
        fake_disks::install({{stick.path, EEZE_DISK_TYPE_USB, "/dev/sdb1"},
                             {card.path, EEZE_DISK_TYPE_FLASH, "/dev/mmcblk1p1"}});
        RoadFixture::SetUp();
    }
    void TearDown() override
    {
        for (const char *unit : {"media-stick.mount", "media-card.mount"})
            sim::fake_systemd_unit_remove(world.fs, unit);
        run_until([&] { return state.mounts == nullptr; });
        RoadFixture::TearDown();
        fake_disks::uninstall();
    }
    // A medium inserted or removed, and mount tracking done with it.
    void insert(const char *unit, const std::string &where)
    {
        unsigned n = eina_list_count(state.mounts);
        sim::fake_systemd_unit_add(world.fs, unit, where);
        ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == n + 1 && mounts_in_flight() == 0; }));
    }
    void remove(const char *unit)
    {
        unsigned n = eina_list_count(state.mounts);
        sim::fake_systemd_unit_remove(world.fs, unit);
        ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) + 1 == n; }));
        settle();
    }
    // The content of the i-th page from the bottom.
    Evas_Object *page_at(unsigned i) const
    {
        Eina_List *items = elm_naviframe_items_get(navi);
        auto *item = static_cast<Elm_Object_Item *>(eina_list_nth(items, i));
        eina_list_free(items);
        return item ? elm_object_item_content_get(item) : nullptr;
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const recorded_call &m : fake_calls_of(fp->svc, "messageProcedure")) out.push_back(m.args);
        return out;
    }
    // The progress page's refresh has stopped: no more metadata asked for.
    void expect_no_refresh()
    {
        EXPECT_FALSE(print_progress_view_get(&state).refreshing);
        int asked = print_metadata_requests();
        wait_refresh_window(REFRESH);
        EXPECT_EQ(print_metadata_requests(), asked) << "the print's metadata is still polled";
    }
    // ABORT, then "Yes" on the confirmation, by knob and click.
    void abort_print()
    {
        click(find_by_text(top_content(), "ABORT"));
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Yes") != nullptr; }));
        settle();
        click(find_by_text(top_content(), "Yes"));
        ASSERT_TRUE(run_until([&] { return !messages().empty() && messages().back() == "s:\"PRINT\" s:\"ABORT\""; }));
        settle();
    }
    // The printer ends the print without a clean-up; "Print aborted", and
    // its OK back to the main menu.
    void printer_ends_print()
    {
        size_t before = states().size();
        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(run_until([&] { return states().size() == before + 1; }));
        settle();
        EXPECT_EQ(text_of(message_page_view_get(top_content()).label), "Print aborted");
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        settle();
        state.procedures[PROC_PRINT].step_active = nullptr;
    }
};

}  // namespace

// A start answered late: the printer's own signals say whether the print
// runs, and a reply of an earlier print changes nothing.
TEST_F(TruthFixture, StartReplyBelongsToItsPrint)
{
    struct reply_case {
        const char *name;
        std::vector<const char *> steps;   // the printer's signals before the reply
        reply_builder reply;
        const char *shown;                 // null: the print's pages stay
        bool next_print = false;           // the reply comes during the next print
    } cases[] = {
        {"timed out while printing", {"RUN_PRE_PRINT_SETUP", "PRINTING"}, start_error(NO_REPLY, NO_REPLY_TEXT),
         nullptr},
        {"refused while printing", {"RUN_PRE_PRINT_SETUP", "PRINTING"}, start_bool(false), nullptr},
        {"error while preparing", {"RUN_PRE_PRINT_SETUP"},
         start_error("org.freedesktop.DBus.Error.Failed", "Busy"), nullptr},
        {"timed out, nothing signalled", {}, start_error(NO_REPLY, NO_REPLY_TEXT),
         "Could not start the print<br>No answer from the printer"},
        {"an earlier print's late refusal", {"RUN_PRE_PRINT_SETUP", "PRINTING"}, start_bool(false), nullptr,
         true},
    };
    for (const reply_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        HeldCall held;
        fp->svc.overrides["startProcedure"] = held.hold();
        ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        Evas_Object *files = page_at(1);
        if (c.next_print) {
            // The first print runs, the user aborts it, the printer ends
            // it; its start is still unanswered when the next one starts.
            fake_printer_emit_start(fp, "PRINT", "PRINTING");
            ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
            settle();
            ASSERT_NO_FATAL_FAILURE(abort_print());
            ASSERT_NO_FATAL_FAILURE(printer_ends_print());
            fp->svc.overrides.clear();
            ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        }
        bool printing = false;
        for (size_t i = 0; i < c.steps.size(); i++) {
            if (i == 0) fake_printer_emit_start(fp, "PRINT", c.steps[i]);
            else fake_printer_emit_next_step(fp, "PRINT", c.steps[i]);
            if (std::string(c.steps[i]) == "PRINTING") {
                ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
                printing = true;
            }
            settle();
        }
        settle();
        Evas_Object *page = top_content();

        LogCapture log;
        held.answer(fp->svc, c.reply);
        ASSERT_TRUE(run_until([&] { return log.contains("Start of an earlier print") ||
                                           log.contains("printer reports the print running") ||
                                           log.contains("Unable to start print") ||
                                           states().size() != (printing ? 4u : 3u); }));
        settle();
        std::vector<std::string> aborted;
        if (c.next_print) aborted.push_back("s:\"PRINT\" s:\"ABORT\"");
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), c.next_print ? 2u : 1u);

        if (!c.shown) {
            // The print goes on with its pages and its ABORT.
            std::vector<navi_page_state> expected{PAGE_BOTTOM, PAGE_NORMAL, PAGE_PRINTING};
            if (printing) expected.push_back(PAGE_PRINTING);
            EXPECT_EQ(states(), expected);
            EXPECT_EQ(top_content(), page);
            EXPECT_EQ(print_progress_view_get(&state).refreshing, printing);
            EXPECT_EQ(find_by_text(top_content(), "Could not start the print"), nullptr);
            EXPECT_EQ(messages(), aborted);
            ASSERT_NO_FATAL_FAILURE(abort_print());
            aborted.push_back("s:\"PRINT\" s:\"ABORT\"");
            EXPECT_EQ(messages(), aborted);
            ASSERT_NO_FATAL_FAILURE(printer_ends_print());
        } else {
            // Nothing runs: the user is told in our words, and OK leads
            // back to the file page.
            EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                              PAGE_NORMAL}));
            message_page_view view = message_page_view_get(top_content());
            ASSERT_NE(view.ok, nullptr);
            EXPECT_EQ(text_of(view.label), c.shown);
            EXPECT_EQ(messages(), aborted);
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
            settle();
            EXPECT_EQ(top_content(), files);
            ui_stack_pop(navi);   // the file page's own way out
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
            settle();
        }
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        ASSERT_NO_FATAL_FAILURE(expect_no_refresh());
        EXPECT_EQ(state.print.jobname, nullptr);
        fp->svc.overrides.clear();
    }
}

// The finish of a print that was just cleared arrives after the next
// print was asked for: it belongs to the earlier print, and the next one
// keeps its page, its job and the answer to its own start.
TEST_F(TruthFixture, EarlierPrintsFinishLeavesTheNextStart)
{
    struct next_case {
        const char *name;
        reply_builder reply;   // the answer to the next print's start
        const char *shown;     // null: its pre-print page stays
    } cases[] = {
        {"next start accepted", start_bool(true), nullptr},
        {"next start refused", start_bool(false), "Could not start the print"},
    };
    for (const next_case &c : cases) {
        SCOPED_TRACE(c.name);
        // A print to its clean-up; "Print removed" by the click.
        ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        Evas_Object *files = page_at(1);
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print removed") != nullptr; }));
        settle();
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return top_content() == files; }));
        settle();
        state.procedures[PROC_PRINT].step_active = nullptr;

        // The same file again at once, its start unanswered; then the
        // printer reports the first print finished.
        HeldCall held;
        fp->svc.overrides["startProcedure"] = held.hold();
        fp->svc.calls.clear();
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
        settle();
        Evas_Object *preprint = top_content();
        LogCapture log;
        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(run_until([&] { return log.contains("finshed Key 'PRINT'"); }));
        settle();
        EXPECT_EQ(top_content(), preprint) << "no end page and no Print again over the next print";
        EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_PRINTING}));

        held.answer(fp->svc, c.reply);
        if (c.shown) {
            ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
            settle();
            EXPECT_EQ(text_of(message_page_view_get(top_content()).label), c.shown);
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return top_content() == files; }));
        } else {
            ASSERT_TRUE(run_until([&] { return log.contains("Print has been successfully started"); }));
            settle();
            EXPECT_EQ(top_content(), preprint);
            ASSERT_NO_FATAL_FAILURE(abort_print());
            EXPECT_EQ(messages(), std::vector<std::string>{"s:\"PRINT\" s:\"ABORT\""});
            fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
            settle();
            ASSERT_NO_FATAL_FAILURE(printer_ends_print());
        }
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
        ASSERT_NO_FATAL_FAILURE(expect_no_refresh());
        fp->svc.overrides.clear();
        state.procedures[PROC_PRINT].step_active = nullptr;
        print_again_forget(&state);
        while (states().size() > 1) {
            ui_stack_pop(navi);
            settle();
        }
    }
}

// The stick pulled while a print from it runs: its file pages go from
// under the print's pages, which stay with their ABORT and any error page
// over them; once the plate is cleared the user lands where the file page
// would have led: the storage choice while a medium is left, else the
// main menu.
TEST_F(TruthFixture, MediumPulledMidPrintKeepsThePrint)
{
    struct pull_case {
        const char *name;
        std::vector<const char *> steps;   // the printer's steps before the pull
        bool error = false;                // an error page over the print
        bool card_left = false;            // the SD card stays in
    } cases[] = {
        {"while preparing", {"RUN_PRE_PRINT_SETUP"}},
        {"while printing", {"RUN_PRE_PRINT_SETUP", "PRINTING"}},
        {"while printing, an error on top", {"RUN_PRE_PRINT_SETUP", "PRINTING"}, true},
        {"at the clean-up", {"RUN_PRE_PRINT_SETUP", "PRINTING", "POST_PRINT", "WAIT_FOR_CLEANUP"}},
        {"while printing, the card left", {"RUN_PRE_PRINT_SETUP", "PRINTING"}, false, true},
    };
    for (const pull_case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.card_left) {
            ASSERT_NO_FATAL_FAILURE(insert("media-card.mount", card.path));
        }
        ASSERT_NO_FATAL_FAILURE(insert("media-stick.mount", stick.path));
        fp->svc.calls.clear();

        // PRINT, the knob to USB, the click; the knob to the file, the click.
        click(find_by_text(top_content(), "PRINT"));
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "LOCAL") != nullptr; }));
        settle();
        feed_wheel(w->win, 1);
        settle();
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
        settle();
        feed_wheel(w->win, 1);
        settle();
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
        // The page is up at once; the start request reaches the printer
        // through the bus.
        ASSERT_TRUE(run_until([&] { return !fake_calls_of(fp->svc, "startProcedure").empty(); }));
        ASSERT_TRUE(bus_settle());
        std::vector<recorded_call> starts = fake_calls_of(fp->svc, "startProcedure");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_NE(starts[0].args.find("file://" + stick.path + "/stick_part.gcode"), std::string::npos)
            << starts[0].args;

        size_t pages = 4;
        for (size_t i = 0; i < c.steps.size(); i++) {
            if (i == 0) fake_printer_emit_start(fp, "PRINT", c.steps[i]);
            else fake_printer_emit_next_step(fp, "PRINT", c.steps[i]);
            std::string step = c.steps[i];
            if (step == "PRINTING" || step == "WAIT_FOR_CLEANUP") {
                ASSERT_TRUE(run_until([&] { return states().size() == pages + 1; }));
                pages++;
            }
            settle();
        }
        if (c.error) {
            fake_printer_emit_error(fp, 1, 42, "Nozzle too hot");
            ASSERT_TRUE(run_until([&] { return states().size() == pages + 1; }));
            pages++;
        }
        settle();
        Evas_Object *shown = top_content();
        std::vector<navi_page_state> before = states();

        ASSERT_NO_FATAL_FAILURE(remove("media-stick.mount"));
        // The choice and the stick's file page go from under the print;
        // with the card left the choice stays.
        std::vector<navi_page_state> expected = before;
        expected.erase(expected.begin() + (c.card_left ? 2 : 1), expected.begin() + 3);
        ASSERT_TRUE(run_until([&] { return states() == expected; })) << "pages: " << states().size();
        EXPECT_EQ(top_content(), shown) << "the user stays where they were";
        if (c.error) {
            EXPECT_NE(find_by_text(top_content(), "IGNORE"), nullptr);
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return states().size() == expected.size() - 1; }));
            settle();
        }
        bool cleanup = std::string(c.steps.back()) == "WAIT_FOR_CLEANUP";
        if (!cleanup) {
            EXPECT_NE(find_by_text(top_content(), "ABORT"), nullptr) << "the print keeps its ABORT";
            fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
            fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
            ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print removed") != nullptr; }));
            settle();
        }
        // "Print removed" by the knob's click.
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == (c.card_left ? 2u : 1u); }));
        settle();
        if (c.card_left) EXPECT_NE(find_by_text(top_content(), "LOCAL"), nullptr) << "the storage choice";
        else EXPECT_NE(find_by_text(top_content(), "PRINT"), nullptr) << "the main menu";
        EXPECT_EQ(messages(), std::vector<std::string>{"s:\"PRINT\" s:\"PRINTER_CLEANED\""});
        EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);
        ASSERT_NO_FATAL_FAILURE(expect_no_refresh());

        state.procedures[PROC_PRINT].step_active = nullptr;
        print_again_forget(&state);
        if (c.card_left) {
            ui_stack_pop(navi);
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
            ASSERT_NO_FATAL_FAILURE(remove("media-card.mount"));
        }
        settle();
    }
}

// How a print ends is told as it is: an error page up when the print ends
// is read before the end page, and an abort confirmation left open goes
// with the print's pages and sends nothing.
TEST_F(TruthFixture, EndOfPrintLeavesNoStalePage)
{
    struct end_case {
        const char *name;
        int errors;            // error pages raised while printing
        bool confirm_open;     // ABORT pressed, the confirmation left open
        bool cleanup;          // the printer asks for the plate to be cleared
        // The page on top after each knob click from the end on: a text
        // found on it ("Internal storage": the file page; "PRINT": the
        // main menu).
        std::vector<const char *> road;
        std::vector<std::string> sent;   // messageProcedure calls
    } cases[] = {
        {"an error, then the printer stops the print", 1, false, false,
         {"Printer error 31.<br>Heater fault", "Print aborted", "PRINT"}, {}},
        {"two errors, then the printer stops the print", 2, false, false,
         {"Printer error 32.<br>Heater fault", "Printer error 31.<br>Heater fault", "Print aborted", "PRINT"},
         {}},
        {"confirmation open at the clean-up", 0, true, true,
         {"Print removed", "Print again?", "Internal storage"}, {"s:\"PRINT\" s:\"PRINTER_CLEANED\""}},
        {"confirmation open when the printer stops the print", 0, true, false, {"Print aborted", "PRINT"}, {}},
    };
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
        settle();
        fp->svc.calls.clear();
        if (c.confirm_open) {
            click(find_by_text(top_content(), "ABORT"));
            ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "<br>Abort the print?") != nullptr; }));
            settle();
        }
        for (int e = 0; e < c.errors; e++) {
            size_t n = states().size();
            fake_printer_emit_error(fp, 1, static_cast<uint16_t>(31 + e), "Heater fault");
            ASSERT_TRUE(run_until([&] { return states().size() == n + 1; }));
            settle();
        }
        if (c.cleanup) {
            fake_printer_emit_next_step(fp, "PRINT", "POST_PRINT");
            fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
        } else {
            fake_printer_emit_finished(fp, "PRINT");
        }
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), c.road.front()) != nullptr; }))
            << "top page: " << text_of(find_widgets(top_content(), "Elm_Label").empty()
                                           ? nullptr
                                           : find_widgets(top_content(), "Elm_Label").front());
        settle();
        for (size_t i = 1; i < c.road.size(); i++) {
            feed_key(w->win, "Return");
            if (c.cleanup && i == 1) {
                // The printer is idle once the plate is cleared.
                ASSERT_TRUE(run_until([&] { return !messages().empty(); }));
                fake_printer_emit_finished(fp, "PRINT");
            }
            const char *next = c.road[i];
            ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), next) != nullptr; }))
                << "after click " << i << ", wanted " << next;
            settle();
        }
        if (c.cleanup) {
            // "No" on Print again: back on the file page, not on a
            // confirmation of the print that is over.
            EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL}));
        } else {
            EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        }
        EXPECT_EQ(messages(), c.sent) << "no ABORT for a print that is over";
        ASSERT_NO_FATAL_FAILURE(expect_no_refresh());
        state.procedures[PROC_PRINT].step_active = nullptr;
        print_again_forget(&state);
        while (states().size() > 1) {
            ui_stack_pop(navi);
            settle();
        }
    }
}

// Print again names where the file lies as its file page did.
TEST_F(TruthFixture, PrintAgainNamesTheFilesMedium)
{
    struct source_case {
        const char *name;
        const char *unit;   // the medium inserted; null: internal storage
        const char *file;
        const char *shown;
    } cases[] = {
        {"internal storage", nullptr, "a_cube", "Internal storage"},
        {"USB stick", "media-stick.mount", "stick_part", "USB storage"},
        {"SD card", "media-card.mount", "card_part", "SD card"},
    };
    for (const source_case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unit) {
            ASSERT_NO_FATAL_FAILURE(insert(c.unit, std::string(c.unit) == "media-card.mount" ? card.path : stick.path));
            click(find_by_text(top_content(), "PRINT"));
            ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "LOCAL") != nullptr; }));
            settle();
            feed_wheel(w->win, 1);   // the medium's button
            settle();
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
            settle();
            feed_wheel(w->win, 1);   // its one file
            settle();
            feed_key(w->win, "Return");
            ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
        } else {
            ASSERT_NO_FATAL_FAILURE(choose_a_cube());
        }
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print removed") != nullptr; }));
        settle();
        fp->svc.calls.clear();
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return !messages().empty(); }));
        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print again?") != nullptr; }));
        EXPECT_NE(find_by_text(top_content(), c.file), nullptr);
        EXPECT_NE(find_by_text(top_content(), c.shown), nullptr) << c.shown;
        settle();
        feed_key(w->win, "Return");   // "No"
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Print again?") == nullptr; }));
        settle();
        state.procedures[PROC_PRINT].step_active = nullptr;
        while (states().size() > 1) {
            ui_stack_pop(navi);
            settle();
        }
        if (c.unit) {
            ASSERT_NO_FATAL_FAILURE(remove(c.unit));
        }
    }
}
