// Requests to the printer service, checked from what the fake service
// received, and their reply handlers fed good and bad replies.
#include <string>

#include <gtest/gtest.h>

#include "fake_printer.h"
#include "harness.h"
#include "printer/print_data.h"
#include "printer/requests.h"
#include "printer_fixture.h"
#include "core/settings_data.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// Sends start, target and message requests over the bus to a fake printer service, then checks the
// arguments the service received and the log line written when the reply came back. Both arrive
// through the main loop, so a test waits with wait_calls or run_until before it looks. wait_calls
// is given the total number of calls since the test began, not the number of new ones. The log
// capture is set up before the send, so that no line is missed.
constexpr int L_ERR = EINA_LOG_LEVEL_ERR, L_WRN = EINA_LOG_LEVEL_WARN, L_INF = EINA_LOG_LEVEL_INFO;

class Requests : public PrinterBus {};

}  // namespace

TEST_F(Requests, SimpleStartSendsTheDummyEntry)
{
    LogCapture log;
    EXPECT_NE(procedure_start_simple(PROC_BED_HOME), nullptr);
    ASSERT_TRUE(wait_calls(1));
    EXPECT_EQ(fp->svc.calls[0].member, "startProcedure");
    EXPECT_EQ(fp->svc.calls[0].signature, "sa{sv}");
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"HOME_BED\" a{sv}:{\"dummy\":v:s:\"\"}");
    // The call reaching the service does not mean its reply is back, so the log line is waited for
    // on its own.
    EXPECT_TRUE(run_until([&] { return log.has(L_INF, "Ran HOME_BED successfully."); })) << log.dump();
}

TEST_F(Requests, PrintStartSendsNameThenUrl)
{
    struct { const char *name; const char *jobname; const char *url; const char *args; const char *stored_name; } cases[] = {
        {"plain", "cube", "file:///home/cube.gcode",
         "s:\"PRINT\" a{sv}:{\"name\":v:s:\"cube\",\"url\":v:s:\"file:///home/cube.gcode\"}", "cube"},
        {"empty name", "", "file:///home/a.gcode",
         "s:\"PRINT\" a{sv}:{\"name\":v:s:\"\",\"url\":v:s:\"file:///home/a.gcode\"}", ""},
        // A legacy-encoded name from a USB stick must not reach libdbus as is.
        {"latin1 name", "caf\xe9", "file:///media/usb/caf\xe9.gcode",
         "s:\"PRINT\" a{sv}:{\"name\":v:s:\"caf\xef\xbf\xbd\",\"url\":v:s:\"file:///media/usb/caf\xef\xbf\xbd.gcode\"}",
         "caf\xef\xbf\xbd"},
    };
    // Calls pile up over the cases: the third one waits for a total of 3 and reads its own at the
    // back.
    size_t n = 0;
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        print_data job{};
        // The job points into these strings, so they have to last as long as it does.
        std::string jobname = c.jobname, url = c.url;
        job.jobname = jobname.data();
        job.url = url.data();
        job.block = true;
        LogCapture log;
        EXPECT_NE(procedure_print_start(&job), nullptr);
        ASSERT_TRUE(wait_calls(++n));
        // In the latin1 case the single byte e9 is not valid UTF-8 and goes out as the three bytes
        // ef bf bd, the replacement character.
        EXPECT_EQ(fp->svc.calls.back().args, c.args);
        // The reply handler clears job.block, so the job has to stay alive until this line is
        // logged; ending the loop turn earlier would let the handler write to a dead local.
        ASSERT_TRUE(run_until([&] { return log.has(L_INF, "Print has been successfully started"); }));
        EXPECT_FALSE(job.block);
        EXPECT_EQ(fp->print_name, c.stored_name);
    }
}

TEST_F(Requests, TargetStartSendsTheDialValue)
{
    settings_dial_data dial{};
    dial.label = "Retraction length";
    dial.value = 4.5;
    procedure_meta_set(&procedures[PROC_RETRACTION_LENGTH], PROC_META_SLIDER, &dial);
    LogCapture log;
    {
        // Every send says which procedure it went to, at debug level;
        // standard output stays quiet.
        StdoutCapture out;
        EXPECT_NE(procedure_target_set(PROC_RETRACTION_LENGTH), nullptr);
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(log.count(EINA_LOG_LEVEL_DBG, "Prockey: RETRACTION_LENGTH"), 1) << log.dump();
    }
    ASSERT_TRUE(wait_calls(1));
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"RETRACTION_LENGTH\" a{sv}:{\"target\":v:d:4.5}");
    // The reply line names the dial by its label, where the debug line at sending used the
    // procedure key.
    EXPECT_TRUE(run_until([&] {
        return log.has(L_INF, "Procedure Retraction length has been successfully started");
    })) << log.dump();

    // Knob steps each way on the bed-move page.
    settings_dial_data move{};
    move.label = "Move bed";
    procedure_meta_set(&procedures[PROC_BED_MOVE], PROC_META_SPINNER, &move);
    // The value is read when the request is made, so changing it straight after the first send
    // still gives -1 and then 1, in that order.
    move.value = -1;
    procedure_target_set(PROC_BED_MOVE);
    move.value = 1;
    procedure_target_set(PROC_BED_MOVE);
    ASSERT_TRUE(wait_calls(3));
    EXPECT_EQ(fp->svc.calls[1].args, "s:\"MOVE_BED\" a{sv}:{\"target\":v:d:-1}");
    EXPECT_EQ(fp->svc.calls[2].args, "s:\"MOVE_BED\" a{sv}:{\"target\":v:d:1}");
}

TEST_F(Requests, TargetStartWithoutRecordSendsNothing)
{
    LogCapture log;
    // Two ways to have nothing to send: a row with no record bound, and PROC_LAST, which is one
    // past the last row.
    EXPECT_EQ(procedure_target_set(PROC_BED_HOME), nullptr);
    EXPECT_EQ(procedure_target_set(PROC_LAST), nullptr);
    EXPECT_FALSE(log.contains("Prockey")) << log.dump();
    // A later request arrives first: nothing was sent before it.
    procedure_start_simple(PROC_HEAD_HOME);
    ASSERT_TRUE(wait_calls(1));
    EXPECT_EQ(fp->svc.calls.size(), 1u);
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"HOME_HEAD\" a{sv}:{\"dummy\":v:s:\"\"}");
}

TEST_F(Requests, MessagesToThePrint)
{
    const procedure_msg *abort = procedure_msg_get(&procedures[PROC_PRINT], PROC_MSG_ABORT);
    // The reply to ABORT is read: taken, or refused and logged.
    {
        LogCapture log;
        EXPECT_NE(procedure_message(&procedures[PROC_PRINT], abort), nullptr);
        EXPECT_TRUE(run_until([&] { return log.has(L_INF, "Procedure PRINT took message ABORT"); }))
            << log.dump();
    }
    // Changed after the ABORT reply has been logged; set any earlier, the fake could refuse that
    // message as well.
    fp->message_result = false;
    LogCapture log;
    EXPECT_NE(procedure_print_printer_cleaned(), nullptr);
    ASSERT_TRUE(wait_calls(2));
    EXPECT_EQ(fp->svc.calls[0].member, "messageProcedure");
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"PRINT\" s:\"ABORT\"");
    EXPECT_EQ(fp->svc.calls[1].args, "s:\"PRINT\" s:\"PRINTER_CLEANED\"");
    EXPECT_TRUE(run_until([&] { return log.has(L_ERR, "Procedure PRINT refused message PRINTER_CLEANED"); }))
        << log.dump();
    EXPECT_EQ(procedure_message(&procedures[PROC_BED_HOME], nullptr), nullptr);
}

// Each boolean reply handler, fed every kind of reply.
TEST_F(Requests, BoolReplyHandlers)
{
    struct reply_case {
        const char *name;
        reply_builder reply;
        // 0 means the level depends on the handler and is worked out below. It is also the value
        // of Eina's critical level, so a case cannot ask for that one here.
        int level;
        const char *generic, *print, *dial;   // the line each handler logs
        bool block_after;                     // the job's flag after the print reply
    } cases[] = {
        {"true", args_reply("b", EINA_TRUE), 0, "Ran HOME_BED successfully.", "Print has been successfully started",
         "Procedure Bed temperature has been successfully started", false},
        {"false", args_reply("b", EINA_FALSE), 0, "HOME_BED failed to run.", "Unable to start print",
         "Unable to start procedure Bed temperature", true},
        {"error", error_reply("org.freedesktop.DBus.Error.Failed", "busy"), L_ERR,
         "org.freedesktop.DBus.Error.Failed busy", "org.freedesktop.DBus.Error.Failed busy",
         "org.freedesktop.DBus.Error.Failed busy", true},
        {"string", args_reply("s", "yes"), L_ERR, "Signature mismatch, \"b\".", "Signature mistmatch, \"b\".",
         "Signature mistmatch, \"b\".", true},
        {"trailing", args_reply("bs", EINA_TRUE, "x"), L_ERR, "Signature mismatch, \"b\".",
         "Signature mistmatch, \"b\".", "Signature mistmatch, \"b\".", true},
        {"empty", [](const Eldbus_Message *call) { return eldbus_message_method_return_new(call); }, L_ERR,
         "Signature mismatch, \"b\".", "Signature mistmatch, \"b\".", "Signature mistmatch, \"b\".", true},
    };
    settings_dial_data dial{};
    dial.label = "Bed temperature";
    dial.value = 60;
    procedure_meta_set(&procedures[PROC_BED_HEATUP], PROC_META_SLIDER, &dial);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays in force for the three sends below, so each handler gets the same reply.
        fp->svc.overrides["startProcedure"] = c.reply;
        // The "true" and "false" cases have level 0, and the name tells them apart, so renaming
        // "true" changes what is expected. For "false" the generic handler warns, while the print
        // and dial handlers log an error.
        int generic_level = c.level ? c.level : (std::string(c.name) == "true" ? L_INF : L_WRN);
        int print_level = c.level ? c.level : (std::string(c.name) == "true" ? L_INF : L_ERR);
        int dial_level = print_level;

        // Each reply logs its one line and nothing else of ours.
        {
            LogCapture log;
            procedure_start_simple(PROC_BED_HOME);
            EXPECT_TRUE(run_until([&] { return log.has(generic_level, c.generic); })) << log.dump();
            EXPECT_EQ(log.ours().size(), 1u) << log.dump();
        }
        // A fresh job in each case, with block set, so that a flag still true afterwards means the
        // handler left it alone.
        print_data job{};
        job.block = true;
        {
            LogCapture log;
            procedure_print_start(&job);
            EXPECT_TRUE(run_until([&] { return log.has(print_level, c.print); })) << log.dump();
            EXPECT_EQ(log.ours().size(), 1u) << log.dump();
        }
        EXPECT_EQ(job.block, c.block_after);
        {
            // The send's own debug line, then the reply's.
            LogCapture log;
            procedure_target_set(PROC_BED_HEATUP);
            EXPECT_TRUE(run_until([&] { return log.has(dial_level, c.dial); })) << log.dump();
            EXPECT_EQ(log.ours().size(), 2u) << log.dump();
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_DBG, "Prockey: HEATUP_BED")) << log.dump();
        }
        // Whatever the reply, the dial's value stays as it was; a refused target is not rolled
        // back here.
        EXPECT_DOUBLE_EQ(dial.value, 60);
    }
}

TEST_F(Requests, GenericReplyLogsOnlyErrors)
{
    fp->svc.overrides["getError"] = error_reply("org.freedesktop.DBus.Error.NoReply", "late");
    LogCapture log;
    eldbus_proxy_call(proxy, "getError", on_method_generic_ret, nullptr, -1, "");
    EXPECT_TRUE(run_until([&] { return log.has(L_ERR, "org.freedesktop.DBus.Error.NoReply late"); }));
    // Without the override the fake gives its own reply; the log is emptied too, so that the first
    // error does not count.
    fp->svc.overrides.clear();
    log.clear();
    eldbus_proxy_call(proxy, "getError", on_method_generic_ret, nullptr, -1, "");
    ASSERT_TRUE(wait_calls(2));
    // Silence cannot be waited for, so the bus is left to settle before the log is checked to be
    // empty.
    bus_settle();
    EXPECT_TRUE(log.ours().empty()) << log.dump();
}

TEST_F(Requests, NothingIsSentWithoutProxy)
{
    // Takes the proxy away from the request functions, which then return null and send nothing.
    procedures_shutdown();
    proxy = nullptr;
    print_data job{};
    EXPECT_EQ(procedure_start_simple(PROC_BED_HOME), nullptr);
    EXPECT_EQ(procedure_print_start(&job), nullptr);
    EXPECT_EQ(procedure_print_printer_cleaned(), nullptr);
    // Gives a call sent by mistake time to arrive, so that the empty list means something.
    bus_settle();
    EXPECT_TRUE(fp->svc.calls.empty());
}
