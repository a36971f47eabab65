// Following the printer's procedures through the fake printer's signals and
// replies: states, current steps, the pages a step calls for, and what is
// logged for what the client does not know.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>

#include "screens/print/print_screens.h"
#include "printer/lifecycle.h"
#include "print_app.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

// Drives the client's procedure handling from outside: a fake printer emits signals or answers
// start-up calls, the main loop runs until an effect shows, and the test compares the procedure
// records, the stack of page states and the captured log. Signals reach the handlers through the
// bus, so a test waits for a log line or a page count before it checks. Start-up replies go
// through ask, which stores the handler in target and a flag in answered, then lets relay run the
// one and set the other. Both are shared by the whole fixture, so one ask must end before the next
// begins.
struct LifecycleFixture : PrintFixture {
    // References into the state the handlers write to, so a check made after the loop has run
    // reads the current record and not a copy from set-up.
    procedure_data &print = state.procedures[PROC_PRINT];
    procedure_data &firmware = state.procedures[PROC_FIRMWARE_UPDATE];

    // Waits until the handler of a signal has run: the log shows its line.
    void wait_log(const LogCapture &log, const std::string &fragment)
    {
        // The log is put in the failure text because a timeout alone would not tell a signal that
        // never came from one that logged something else. A failure here returns from this helper,
        // not from the test that called it.
        ASSERT_TRUE(run_until([&] { return log.contains(fragment); })) << log.dump();
    }
    // Asks for a start-up reply again, handled by the program's handler.
    void ask(const char *member, Eldbus_Message_Cb handler)
    {
        Eldbus_Proxy *proxy = procedures_proxy_get();
        ASSERT_NE(proxy, nullptr);
        bool done = false;
        // The flag is a local of this call, and relay reaches it through the fixture. Both
        // pointers have to be set before the call goes out, since the reply uses them. The empty
        // signature means the call has no arguments.
        answered = &done;
        target = handler;
        eldbus_proxy_call(proxy, member, relay, this, -1, "");
        ASSERT_TRUE(run_until([&] { return done; }));
        // The reply has been handled by now, but pages and redraws it set off may still be
        // pending; callers check the page stack straight after this.
        settle();
    }

    bool *answered = nullptr;
    Eldbus_Message_Cb target = nullptr;
    // Static because Eldbus takes a plain function pointer with a data pointer. The data is the
    // fixture, while the program's handler expects the client state, so the pointer is exchanged
    // on the way. The flag is set last: when ask stops waiting, the handler has run to its end.
    static void relay(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
    {
        auto *self = static_cast<LifecycleFixture *>(data);
        self->target(&self->state, msg, pending);
        *self->answered = true;
    }
};

}  // namespace

TEST_F(LifecycleFixture, PrintingPushesTheProgressPageWithItsCleanup)
{
    LogCapture log;
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    wait_log(log, "Key 'PRINT' step 'PRINTING'");
    // Two pages are the bottom one and the progress page. The log line comes from the handler and
    // does not by itself prove that the page is on the stack, hence a second wait.
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Key 'PRINT' step 'PRINTING'"));
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_CRITICAL, "PRINTING"));
    EXPECT_EQ(print.status, PROC_ACTIVE);
    ASSERT_NE(print.step_active, nullptr);
    EXPECT_STREQ(print.step_active->key, "PRINTING");
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
    EXPECT_FALSE(elm_naviframe_item_title_enabled_get(top()));
    EXPECT_NE(find_by_text(top_content(), "TUNE"), nullptr);
    EXPECT_TRUE(print_progress_view_get(&state).refreshing);

    // Popping it runs its cleanup: the job and the PRINT progress are cleared.
    settle();
    // Filled in by hand so that the nulls checked after the pop come from the cleanup and not from
    // fields that were never set.
    state.print.jobname = strdup("cube");
    state.print.url = strdup("file:///home/cube.gcode");
    ASSERT_TRUE(ui_stack_pop(navi));
    EXPECT_EQ(state.print.jobname, nullptr);
    EXPECT_EQ(state.print.url, nullptr);
    EXPECT_FALSE(print_progress_view_get(&state).refreshing);
    settle();
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}

TEST_F(LifecycleFixture, PrintingTwiceKeepsOnePageAndOneTimer)
{
    LogCapture log;
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    settle();
    // The pointers are kept to check identity: a progress page replaced by a new one would leave
    // the count at two as well, but would have other objects.
    Evas_Object *timer = print_progress_view_get(&state).time;
    Evas_Object *page = top_content();
    fake_printer_emit_next_step(fp, "PRINT", "PRINTING");
    // The prefix "next: " matters here. The capture began before the start signal, whose line
    // holds the same key and step, so without the prefix the wait would end at once on the old
    // line.
    wait_log(log, "next: Key 'PRINT' step 'PRINTING'");
    settle();
    EXPECT_EQ(states().size(), 2u);
    EXPECT_EQ(top_content(), page);
    EXPECT_EQ(print_progress_view_get(&state).time, timer);

    // After the clean-up step the old page is invalid: a new print gets a
    // page of its own, and the old page's end leaves the new timer alone.
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    // Three pages: the bottom one, the progress page now marked invalid, and the clean-up prompt
    // above it.
    ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
    settle();
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
    settle();
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_INVALID, PAGE_NORMAL,
                                                      PAGE_PRINTING}));
    Evas_Object *second = print_progress_view_get(&state).time;
    ASSERT_NE(second, nullptr);
    // The list belongs to the caller and is freed here, while the items stay with the naviframe,
    // so old_item remains usable afterwards. Index 1 is the invalid page in the order checked
    // above: bottom, invalid, prompt, new progress page.
    Eina_List *items = elm_naviframe_items_get(navi);
    auto *old_item = static_cast<Elm_Object_Item *>(eina_list_nth(items, 1));
    eina_list_free(items);
    // The old page lies under two others, so it is deleted through its item; a pop would take the
    // page on top.
    elm_object_item_del(old_item);
    settle();
    // The progress view is shared by both pages. If the old page's cleanup cleared it without
    // looking whose timer it holds, the new print would be left with a null here.
    EXPECT_EQ(print_progress_view_get(&state).time, second);
    EXPECT_NE(print_progress_view_get(&state).time, nullptr);
}

TEST_F(LifecycleFixture, PrePrintSetupOnlyRecordsTheStep)
{
    LogCapture log;
    fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
    wait_log(log, "Key 'PRINT' step 'RUN_PRE_PRINT_SETUP'");
    // A page that must not appear cannot be waited for. The log line shows that the signal was
    // handled, and settling gives a wrongly pushed page the time to turn up in the stack.
    settle();
    EXPECT_EQ(print.status, PROC_ACTIVE);
    ASSERT_NE(print.step_active, nullptr);
    EXPECT_STREQ(print.step_active->key, "RUN_PRE_PRINT_SETUP");
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}

TEST_F(LifecycleFixture, WaitForCleanupInvalidatesPrintPagesAndAsksToClear)
{
    // Two plain labels stand in the stack before the print starts, one as a normal page and one
    // marked PAGE_PRINTING. With the bottom page and the progress page pushed by the signal that
    // makes four, and it lets the test tell marking by state from marking whatever is on top.
    Evas_Object *list = elm_label_add(navi);
    evas_object_show(list);
    push(list, PAGE_NORMAL);
    Evas_Object *pre = elm_label_add(navi);
    evas_object_show(pre);
    push(pre, PAGE_PRINTING);
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 4; }));
    settle();

    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
    // Both PAGE_PRINTING entries have become PAGE_INVALID, the normal page between them and the
    // bottom has kept its state, and the prompt is the fifth page. Invalid pages stay in the
    // stack; they are not removed at this step.
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                      PAGE_INVALID, PAGE_NORMAL}));
    EXPECT_NE(find_by_text(top_content(), "Print removed"), nullptr);
    EXPECT_STREQ(print.step_active->key, "WAIT_FOR_CLEANUP");

    // Reported again: still one prompt.
    LogCapture log;
    // The capture starts after the first clean-up step was handled, so the line waited for next
    // belongs to this second signal.
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    wait_log(log, "next: Key 'PRINT' step 'WAIT_FOR_CLEANUP'");
    settle();
    EXPECT_EQ(states().size(), 5u);
}

TEST_F(LifecycleFixture, FirmwareWritingPollsAndShowsItsProgress)
{
    // Checked first so that the timer found later is known to come from the signal. No start
    // signal is sent: the next-step signal alone is enough to open the page and begin polling.
    ASSERT_EQ(firmware.poll.timer, nullptr);
    fake_printer_emit_next_step(fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING");
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    EXPECT_NE(firmware.poll.timer, nullptr);
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_NORMAL);
    EXPECT_NE(find_by_text(top_content(), "Updating firmware"), nullptr);
    // Polling asks the printer for the firmware update's metadata.
    ASSERT_TRUE(run_until([&] {
        // The argument is compared because the method serves other procedures too. A recorded call
        // is written as its signature, a colon and the quoted value.
        for (const recorded_call &c : calls("getProcedureMetaData"))
            if (c.args == "s:\"FIRMWARE_UPDATE\"") return true;
        return false;
    }));
}

// A print that ends without its clean-up step takes its pages with it: a
// message says so (the road itself is walked in test_print_road).
TEST_F(LifecycleFixture, FinishedMarksTheProcedureAndEndsThePrintPages)
{
    fake_printer_emit_start(fp, "PRINT", "PRINTING");
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    LogCapture log;
    fake_printer_emit_finished(fp, "PRINT");
    // The fragment has to match the logged line letter for letter, its spelling included.
    wait_log(log, "finshed Key 'PRINT'");
    EXPECT_EQ(print.status, PROC_FINISHED);
    EXPECT_EQ(print.step_active, nullptr);
    settle();
    // The progress page is not removed but marked invalid, with the message pushed above it, so
    // the stack grows from two pages to three.
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_INVALID, PAGE_NORMAL}));
    EXPECT_NE(find_by_text(top_content(), "Print aborted"), nullptr);
}

// Signals naming what the client does not know: the line logged and what
// stays as it was.
struct UnknownCase {
    const char *name;
    const char *member;
    const char *key;
    const char *step;   // null for the one-argument signal
    int level;
    const char *line;
};

TEST_F(LifecycleFixture, UnknownProceduresAndStepsAreOnlyLogged)
{
    // The wording and the level depend on the signal: for LEVITATE a start logs an error without
    // punctuation, a next step a warning with a comma and a full stop. An unknown step reads the
    // same for both signals.
    const UnknownCase cases[] = {
        {"start_unknown_procedure", "onProcedureStart", "LEVITATE", "FLOATING", EINA_LOG_LEVEL_ERR,
         "Unknown procedure LEVITATE"},
        {"next_unknown_procedure", "onProcedureNextStep", "LEVITATE", "FLOATING", EINA_LOG_LEVEL_WARN,
         "Unknown procedure, LEVITATE."},
        {"finished_unknown_procedure", "onProcedureFinished", "LEVITATE", nullptr, EINA_LOG_LEVEL_ERR,
         "Unknown procedure LEVITATE"},
        {"start_unknown_step", "onProcedureStart", "PRINT", "DANCING", EINA_LOG_LEVEL_ERR,
         "Unknown step DANCING in procedure PRINT"},
        {"next_unknown_step", "onProcedureNextStep", "PRINT", "DANCING", EINA_LOG_LEVEL_ERR,
         "Unknown step DANCING in procedure PRINT"},
    };
    for (const UnknownCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded with values that the handlers would change if they acted. For LEVITATE both must
        // survive. For PRINT with DANCING the step goes from POST_PRINT to null, and the status
        // becomes active after a start but stays finished after a next step.
        print.status = PROC_FINISHED;
        print.step_active = procedure_step_get(&print, "POST_PRINT");
        LogCapture log;
        if (c.step)
            fake_emit_args(fp->svc, c.member, "ss", c.key, c.step);
        else
            fake_emit_args(fp->svc, c.member, "s", c.key);
        ASSERT_TRUE(run_until([&] { return log.has(c.level, c.line); })) << log.dump();
        settle();
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        if (std::string(c.key) == "PRINT") {
            // An unknown step leaves no current step, so a later finish
            // still finishes it; only the start makes it active.
            EXPECT_EQ(print.step_active, nullptr);
            EXPECT_EQ(print.status, std::string(c.member) == "onProcedureStart" ? PROC_ACTIVE
                                                                                 : PROC_FINISHED);
        } else {
            EXPECT_STREQ(print.step_active->key, "POST_PRINT");
            EXPECT_EQ(print.status, PROC_FINISHED);
        }
    }
}

// Bodies of the wrong shape: the signature message with the actual
// signature, and nothing changed.
struct BadBodyCase {
    const char *name;
    const char *member;
    const char *line;
    // Appends the arguments to the signal before it is sent; an empty function gives a body with
    // no arguments.
    std::function<void(Eldbus_Message *)> fill;
};

TEST_F(LifecycleFixture, BadBodiesAreLoggedWithTheirSignature)
{
    // The part in brackets is the signature of the body that was sent: "PRINT" followed by the
    // integer 1 gives "(si)", and no arguments at all give "()". Too few, too many and wrongly
    // typed arguments are covered.
    const BadBodyCase cases[] = {
        {"start_one_string", "onProcedureStart",
         "Message content does not match expected \"ss\" signature. (s)",
         [](Eldbus_Message *m) { eldbus_message_arguments_append(m, "s", "PRINT"); }},
        {"start_extra_argument", "onProcedureStart",
         "Message content does not match expected \"ss\" signature. (sss)",
         [](Eldbus_Message *m) { eldbus_message_arguments_append(m, "sss", "PRINT", "PRINTING", "x"); }},
        {"next_int_step", "onProcedureNextStep",
         "Message content does not match expected \"ss\" signature. (si)",
         [](Eldbus_Message *m) { eldbus_message_arguments_append(m, "si", "PRINT", 1); }},
        {"finished_int", "onProcedureFinished",
         "Message content does not match expected \"s\" signature. (i)",
         [](Eldbus_Message *m) { eldbus_message_arguments_append(m, "i", 23); }},
        {"finished_empty", "onProcedureFinished",
         "Message content does not match expected \"s\" signature. ()", [](Eldbus_Message *) {}},
    };
    for (const BadBodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        fake_emit(fp->svc, c.member, c.fill);
        ASSERT_TRUE(run_until([&] { return log.has(EINA_LOG_LEVEL_ERR, c.line); })) << log.dump();
        settle();
        // The record is not reset between cases, so a body that was acted on would also show up in
        // the cases after it.
        EXPECT_EQ(print.status, PROC_READY);
        EXPECT_EQ(print.step_active, nullptr);
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        EXPECT_FALSE(log.contains("Key '")) << "the body was not read";
    }
}

TEST_F(LifecycleFixture, AvailableListMarksKnownRowsAndWarnsOnceForOthers)
{
    // One record of each kind: known and executable, unknown, known but not executable. Being
    // listed makes a procedure available, and the flag sets executable, so HOME_BED ends up
    // available but not executable.
    fp->available = {{"PRINT", true}, {"MAKE_COFFEE", true}, {"HOME_BED", false}};
    // Cleared so that the true values checked below must come from the reply.
    print.available = print.executable = false;
    LogCapture log;
    ask("getAvailableProcedures", _on_get_available_procedures_ret);
    EXPECT_TRUE(print.available);
    EXPECT_TRUE(print.executable);
    EXPECT_TRUE(state.procedures[PROC_BED_HOME].available);
    EXPECT_FALSE(state.procedures[PROC_BED_HOME].executable);
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_WARN, "Procedure not found: 'MAKE_COFFEE'"), 1) << log.dump();
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_WARN, "Procedure not found: 'PRINT'"), 0);
}

TEST_F(LifecycleFixture, ActiveListGoesOnPastUnknownRecords)
{
    // Bad records stand before and between good ones, so stopping at the first bad one would lose
    // PRINT, and stopping at the second would lose the firmware update.
    fp->active = {{"LEVITATE", "FLOATING"},
                  {"PRINT", "PRINTING"},
                  {"HOME_BED", "DANCING"},
                  {"FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING"}};
    LogCapture log;
    ask("getActiveProcedures", _on_get_active_procedures_ret);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Key 'LEVITATE' step 'FLOATING'"));
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Unknown procedure LEVITATE"));
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Unknown step DANCING in procedure HOME_BED"));
    EXPECT_EQ(print.status, PROC_ACTIVE);
    // The procedure is known and its step is not: it becomes active without a current step, as
    // with a start signal that names an unknown step.
    EXPECT_EQ(state.procedures[PROC_BED_HOME].status, PROC_ACTIVE);
    EXPECT_EQ(state.procedures[PROC_BED_HOME].step_active, nullptr);
    EXPECT_EQ(firmware.status, PROC_ACTIVE);
    // The two pages, in the order of the list.
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING, PAGE_NORMAL}));
    EXPECT_NE(find_by_text(top_content(), "Updating firmware"), nullptr);
}

// Replies that are errors or of the wrong shape change nothing.
TEST_F(LifecycleFixture, BadStartUpRepliesAreLogged)
{
    // The fake's own lists are good and name PRINT. If an override did not take effect, the normal
    // reply would change the record or push a page and the checks below would fail.
    fp->available = {{"PRINT", true}};
    fp->active = {{"PRINT", "PRINTING"}};
    struct {
        const char *member;
        Eldbus_Message_Cb handler;
        reply_builder reply;
        const char *line;
    } cases[] = {
        {"getAvailableProcedures", _on_get_available_procedures_ret,
         [](const Eldbus_Message *call) {
             return eldbus_message_error_new(call, "org.example.Error.Busy", "try later");
         },
         "org.example.Error.Busy try later"},
        {"getAvailableProcedures", _on_get_available_procedures_ret,
         [](const Eldbus_Message *call) {
             Eldbus_Message *r = eldbus_message_method_return_new(call);
             eldbus_message_arguments_append(r, "s", "PRINT");
             return r;
         },
         "Message content does not match expected \"a(sb)\" signature."},
        {"getActiveProcedures", _on_get_active_procedures_ret,
         [](const Eldbus_Message *call) {
             return eldbus_message_error_new(call, "org.example.Error.Busy", "try later");
         },
         "org.example.Error.Busy try later"},
        {"getActiveProcedures", _on_get_active_procedures_ret,
         [](const Eldbus_Message *call) {
             Eldbus_Message *r = eldbus_message_method_return_new(call);
             Eldbus_Message_Iter *array = nullptr;
             // The array is closed without records, yet it still carries its element type. The
             // reply is therefore refused for being "a(sb)" where "a(ss)" is expected, not for
             // being empty.
             eldbus_message_iter_arguments_append(eldbus_message_iter_get(r), "a(sb)", &array);
             eldbus_message_iter_container_close(eldbus_message_iter_get(r), array);
             return r;
         },
         "Message content does not match expected \"a(ss)\" signature."},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.line);
        print.available = print.executable = false;
        fp->svc.overrides[c.member] = c.reply;
        LogCapture log;
        ask(c.member, c.handler);
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, c.line)) << log.dump();
        EXPECT_FALSE(print.available);
        EXPECT_EQ(print.status, PROC_READY);
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        fp->svc.overrides.clear();
    }
}

// A firmware update has one progress page; when it finishes, its polling
// stops and the page gives way to the outcome, whose OK leads back to the
// page the user was on. A page that goes first takes the polling with it.
TEST_F(LifecycleFixture, FirmwareUpdateOnePageOutcomeAndNoPollingLeft)
{
    // The first step is sent as the start signal and the later ones as next-step signals, except
    // "POP", which is carried out on the page stack.
    struct update_case {
        const char *name;
        std::vector<const char *> steps;   // "POP": the user leaves the page
        const char *outcome;               // null: no outcome page
    } cases[] = {
        {"written and verified",
         {"FIRMWARE_UPDATE_CHECKING", "FIRMWARE_UPDATE_WRITING", "FIRMWARE_UPDATE_WRITING",
          "FIRMWARE_UPDATE_VERIFYING"},
         "Firmware updated"},
        {"stopped while writing", {"FIRMWARE_UPDATE_CHECKING", "FIRMWARE_UPDATE_WRITING"},
         "Firmware update stopped"},
        {"page left before the end", {"FIRMWARE_UPDATE_WRITING", "POP"}, nullptr},
        {"finished before writing", {"FIRMWARE_UPDATE_CHECKING"}, nullptr},
    };
    push(elm_label_add(navi));   // the page the user was on
    // Kept as a pointer, because each case must end on this very page and not merely on a stack of
    // the same height.
    Evas_Object *was_on = top_content();
    auto firmware_asks = [&] {
        int n = 0;
        for (const recorded_call &c : calls("getProcedureMetaData"))
            if (c.args == "s:\"FIRMWARE_UPDATE\"") n++;
        return n;
    };
    for (const update_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_printer_emit_start(fp, "FIRMWARE_UPDATE", c.steps[0]);
        for (size_t i = 1; i < c.steps.size(); i++) {
            if (std::string(c.steps[i]) == "POP") {
                // The signals sent so far have to be handled first, otherwise there would be no
                // progress page to pop and the user's page would go instead.
                settle();
                ASSERT_TRUE(ui_stack_pop(navi));
                continue;
            }
            fake_printer_emit_next_step(fp, "FIRMWARE_UPDATE", c.steps[i]);
        }
        settle();
        // True for the first two cases. The third ends in "POP" and the fourth has a single step,
        // so both are false. The size test works because in this table the cases with more than
        // one step all contain FIRMWARE_UPDATE_WRITING; a new case without it needs another
        // condition.
        bool writing = std::string(c.steps.back()) != "POP" && c.steps.size() > 1;
        EXPECT_EQ(states().size(), writing ? 3u : 2u) << "one progress page at most";
        EXPECT_EQ(firmware.poll.timer != nullptr, writing);

        LogCapture log;
        fake_printer_emit_finished(fp, "FIRMWARE_UPDATE");
        wait_log(log, "finshed Key 'FIRMWARE_UPDATE'");
        settle();
        EXPECT_EQ(firmware.poll.timer, nullptr);
        if (c.outcome) {
            EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_INVALID,
                                                              PAGE_NORMAL}));
            Evas_Object *ok = find_by_text(top_content(), "OK");
            ASSERT_NE(ok, nullptr);
            EXPECT_NE(find_by_text(top_content(), c.outcome), nullptr);
            click(ok);
            settle();
        }
        EXPECT_EQ(top_content(), was_on);
        EXPECT_EQ(states().size(), 2u);
        // Recorded calls add up over the cases, so the count is compared with itself before and
        // after a refresh window instead of with zero.
        int asked = firmware_asks();
        wait_refresh_window();
        EXPECT_EQ(firmware_asks(), asked) << "no polling left";
        firmware.step_active = nullptr;
    }
}

// A service that lists thousands of records, or repeats a step many times
// a second, floods no log: the lines a record would repeat are summed up,
// and a repeat of an unchanged step is logged once; what the records and
// steps call for still happens, once.
TEST_F(LifecycleFixture, LongListsAndRepeatedStepsAreSummedUp)
{
    // A constant expression, so the lambdas below can read it without a capture.
    constexpr unsigned N = 20000;
    struct flood_case {
        const char *name;
        std::function<void(LifecycleFixture &)> flood;
        std::vector<std::pair<int, std::string>> lines;   // each logged exactly once
        size_t pages;                                     // pages above the bottom after it
    } cases[] = {
        {"unknown procedures offered",
         [](LifecycleFixture &f) {
             f.fp->available.clear();
             for (unsigned i = 0; i < N; i++) f.fp->available.push_back({"GADGET_" + std::to_string(i), true});
             // The known procedure comes after the 20000 unknown ones. The first unknown is logged
             // by name and the other 19999 in one summary line.
             f.fp->available.push_back({"PRINT", true});
             f.ask("getAvailableProcedures", _on_get_available_procedures_ret);
         },
         {{EINA_LOG_LEVEL_WARN, "Procedure not found: 'GADGET_0'"},
          {EINA_LOG_LEVEL_WARN, std::to_string(N - 1) + " more procedures not found"}},
         0},
        {"unknown procedures active",
         [](LifecycleFixture &f) {
             f.fp->active.clear();
             for (unsigned i = 0; i < N; i++) f.fp->active.push_back({"GADGET_" + std::to_string(i), "RUNNING"});
             f.fp->active.push_back({"PRINT", "PRINTING"});
             f.ask("getActiveProcedures", _on_get_active_procedures_ret);
         },
         {{EINA_LOG_LEVEL_ERR, "Unknown procedure GADGET_0"},
          {EINA_LOG_LEVEL_ERR, std::to_string(N - 1) + " more records of unknown procedures"},
          {EINA_LOG_LEVEL_ERR, "Key 'PRINT' step 'PRINTING'"}},
         1},
        {"the print listed over and over",
         [](LifecycleFixture &f) {
             // The same record 20000 times: the first is applied and pushes the page, the
             // remaining 19999 are counted as already listed.
             f.fp->active.assign(N, {"PRINT", "PRINTING"});
             f.ask("getActiveProcedures", _on_get_active_procedures_ret);
         },
         {{EINA_LOG_LEVEL_ERR, "Key 'PRINT' step 'PRINTING'"},
          {EINA_LOG_LEVEL_WARN, std::to_string(N - 1) + " records of procedures already listed, not applied"}},
         1},
        {"PRINTING repeated",
         [](LifecycleFixture &f) {
             fake_printer_emit_start(f.fp, "PRINT", "PRINTING");
             ASSERT_TRUE(run_until([&] { return f.states().size() == 2; }));
             // These 1000 repeats make up the number in the summary line; the start signal before
             // them is not counted. POST_PRINT then changes the step, which ends the run of
             // repeats before the log is checked.
             for (int i = 0; i < 1000; i++) fake_printer_emit_next_step(f.fp, "PRINT", "PRINTING");
             // The last one sent whole: the burst may not all fit the
             // socket at once, and nothing is sent after it.
             Eldbus_Message *last = eldbus_message_signal_new(f.fp->svc.path.c_str(), f.fp->svc.interface.c_str(),
                                                              "onProcedureNextStep");
             eldbus_message_arguments_append(last, "ss", "PRINT", "POST_PRINT");
             fake_send_whole(f.fp->svc, last);
             ASSERT_TRUE(run_until(
                 [&] { return f.print.step_active && std::string(f.print.step_active->key) == "POST_PRINT"; }, 30));
         },
         {{EINA_LOG_LEVEL_INFO, "Print progress page already shown"},
          {EINA_LOG_LEVEL_INFO, "Step PRINTING of PRINT was repeated 1000 times"},
          {EINA_LOG_LEVEL_ERR, "next: Key 'PRINT' step 'POST_PRINT'"}},
         1},
    };
    for (const flood_case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // An ASSERT that fails inside a flood returns from that lambda alone. This wrapper notices
        // it and ends the test before the checks run on a half-finished case.
        ASSERT_NO_FATAL_FAILURE(c.flood(*this));
        settle();
        for (const auto &[level, line] : c.lines) EXPECT_EQ(log.count(level, line), 1) << line;
        // The counts above look for expected lines and would miss a flood of other ones, so the
        // total is bounded too.
        EXPECT_LT(log.ours().size(), 20u) << "lines logged: " << log.ours().size();
        EXPECT_EQ(states().size(), c.pages + 1);
        EXPECT_EQ(print_progress_view_get(&state).refreshing, c.pages > 0);
        // Back to no page and an idle print for the next case.
        while (states().size() > 1) {
            // Popping the progress page also runs its cleanup, so refreshing is false again when
            // the next case starts.
            ui_stack_pop(navi);
            settle();
        }
        // The procedure record is separate from the pages, so it is reset by hand; the next case
        // may put PRINT on PRINTING again and must not meet that step as already current.
        print.step_active = nullptr;
        print.status = PROC_READY;
        fp->active.clear();
    }
}
