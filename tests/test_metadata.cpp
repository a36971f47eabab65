// Procedure metadata: requests, the reply handler and its parsers, the
// report to the listener and polling.
#include <string>

#include <gtest/gtest.h>

#include "fake_printer.h"
#include "harness.h"
#include "printer/print_data.h"
#include "printer/metadata.h"
#include "printer/printer_events.h"
#include "printer_fixture.h"
#include "page_still.h"
#include "core/settings_data.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

constexpr int L_ERR = EINA_LOG_LEVEL_ERR;

// Fixture for the tests below: count_events() chooses the one procedure whose reports are counted,
// and fetch() sends a request and turns the event loop until its effect shows. A test that binds a
// record with procedure_meta_set() passes the address of a local, so replies must be handled
// before that local goes out of scope.
class Metadata : public PrinterBus {
protected:
    // Runs on through a whole test: neither count_events() nor fetch() resets it, so two counted
    // fetches give 2.
    int events = 0;
    procedure_data *counted = nullptr;

    // Counts the metadata reports of key's procedure to the listener.
    void count_events(procedure_key key)
    {
        counted = &procedures[key];
        printer_listener l{};
        // The lambda captures nothing, so it can serve as a plain callback; the fixture comes back
        // through data. Rows are compared by address, which keeps reports of other procedures out
        // of the count.
        l.metadata = [](void *data, procedure_data *p) {
            auto *self = static_cast<Metadata *>(data);
            if (p == self->counted) self->events++;
        };
        l.data = this;
        printer_listener_set(&l);
    }
    // Asks for key's metadata and waits for the reply to be handled.
    void fetch(procedure_key key, LogCapture &log, const std::string &until_line = "")
    {
        // Both counts are taken before the request goes out, so the waits are relative and fetch()
        // can be called repeatedly in one test.
        size_t calls = fp->svc.calls.size();
        int before = events;
        // A failed ASSERT here leaves only fetch(), not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(procedure_metadata_key_get(key), nullptr);
        ASSERT_TRUE(wait_calls(calls + 1));
        // With a line given, its absence is a failure. Without one, the wait for an event is short
        // and its result ignored, because some procedures are expected to post none; the caller
        // checks the count itself.
        if (!until_line.empty())
            ASSERT_TRUE(run_until([&] { return log.contains(until_line); })) << log.dump();
        else
            run_until([&] { return events > before; }, 0.3);
    }
};

}  // namespace

TEST_F(Metadata, RequestCarriesTheKey)
{
    procedure_metadata_key_get(PROC_MATERIAL_MOVE_1);
    procedure_metadata_get(&procedures[PROC_PRINT]);
    // Neither the empty row nor the end marker yields a request, so both calls return null, and
    // the two valid requests are the first two the fake records.
    EXPECT_EQ(procedure_metadata_get(&procedures[PROC_NONE]), nullptr);
    EXPECT_EQ(procedure_metadata_key_get(PROC_LAST), nullptr);
    ASSERT_TRUE(wait_calls(2));
    EXPECT_EQ(fp->svc.calls[0].member, "getProcedureMetaData");
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"MOVE_MATERIAL_1\"");
    EXPECT_EQ(fp->svc.calls[1].args, "s:\"PRINT\"");
}

// "target" lands in value and "current" in value_end, while "state" has no field here and must
// pass without a log line. Three entries still make one event: it is counted per reply, not per
// entry.
TEST_F(Metadata, DialValuesAreStoredAndTheEventPosted)
{
    settings_dial_data dial{};
    // A start value that no entry carries, so reading 21.5 later shows the field was really
    // written.
    dial.value_end = -1;
    procedure_meta_set(&procedures[PROC_BED_HEATUP], PROC_META_SLIDER, &dial);
    count_events(PROC_BED_HEATUP);
    fake_printer_meta_set(fp, "HEATUP_BED", "target", fake_meta_value::dbl(60.0));
    fake_printer_meta_set(fp, "HEATUP_BED", "current", fake_meta_value::dbl(21.5));
    fake_printer_meta_set(fp, "HEATUP_BED", "state", fake_meta_value::text("heating"));
    LogCapture log;
    fetch(PROC_BED_HEATUP, log);
    EXPECT_EQ(events, 1);
    EXPECT_DOUBLE_EQ(dial.value, 60.0);
    EXPECT_DOUBLE_EQ(dial.value_end, 21.5);
    EXPECT_TRUE(log.ours().empty()) << log.dump();
}

// "time_total" fills total_time and "progress" fills value; "status" is skipped silently.
TEST_F(Metadata, ProgressValuesAndJobNameReplacement)
{
    print_data print{};
    procedure_meta_set(&procedures[PROC_PRINT], &print);
    count_events(PROC_PRINT);
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("a much longer first name"));
    fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(120));
    fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(3600));
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.25));
    fake_printer_meta_set(fp, "PRINT", "status", fake_meta_value::text("ignored"));
    LogCapture log;
    fetch(PROC_PRINT, log);
    ASSERT_NE(print.jobname, nullptr);
    EXPECT_STREQ(print.jobname, "a much longer first name");
    EXPECT_EQ(print.time, 120);
    EXPECT_EQ(print.total_time, 3600);
    EXPECT_DOUBLE_EQ(print.value, 0.25);

    // The second name is shorter than the first, so leftovers of the old text would show in the
    // comparison.
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("cube"));
    fetch(PROC_PRINT, log);
    EXPECT_STREQ(print.jobname, "cube");
    EXPECT_EQ(events, 2);
    EXPECT_TRUE(log.ours().empty()) << log.dump();
    // The name is heap memory held by the record, and a record on the stack has nobody else to
    // release it.
    free(print.jobname);
}

// Values of the wrong type are logged with their own signature and skipped;
// the other entries of the same reply still count.
TEST_F(Metadata, WrongValueTypesAreSkipped)
{
    // Types must match exactly: an integer 60 is not widened for "target", which wants a double.
    struct { const char *name; procedure_key proc; const char *key; fake_meta_value value; const char *line; } cases[] = {
        {"target as int", PROC_BED_HEATUP, "target", fake_meta_value::integer(60),
         "Message signature does not match \"d\", got i"},
        {"current as text", PROC_BED_HEATUP, "current", fake_meta_value::text("hot"),
         "Message signature does not match \"d\", got s"},
        {"jobname as double", PROC_PRINT, "jobname", fake_meta_value::dbl(1),
         "Message signature does not match \"s\", got d"},
        {"time as double", PROC_PRINT, "time", fake_meta_value::dbl(1),
         "Message signature does not match \"i\", got d"},
        {"time_total as text", PROC_PRINT, "time_total", fake_meta_value::text("1"),
         "Message signature does not match \"i\", got s"},
        {"progress as int", PROC_PRINT, "progress", fake_meta_value::integer(1),
         "Message signature does not match \"d\", got i"},
    };
    settings_dial_data dial{};
    print_data print{};
    procedure_meta_set(&procedures[PROC_BED_HEATUP], PROC_META_SLIDER, &dial);
    procedure_meta_set(&procedures[PROC_PRINT], &print);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning in place keeps the address bound above valid while wiping what the previous
        // case left.
        dial = settings_dial_data{};
        // 7 marks a field as untouched and 9, sent below, marks it as written, so each field tells
        // whether its entry was taken.
        dial.value = 7;
        dial.value_end = 7;
        print.time = print.total_time = 7;
        print.value = 7;
        // Drops the entries of the previous case, so the reply holds just the bad entry and the
        // good one.
        fp->metadata.clear();
        const char *proc = procedures[c.proc].key;
        fake_printer_meta_set(fp, proc, c.key, c.value);
        // One good entry after the bad one.
        bool dial_row = c.proc == PROC_BED_HEATUP;
        // The good entry must use another key than the bad one: "target" pairs with "current" and
        // the reverse, and print rows use "progress", except that a bad "progress" pairs with
        // "time".
        const char *good = dial_row ? (std::string(c.key) == "target" ? "current" : "target") : "progress";
        if (!dial_row && std::string(c.key) == "progress") good = "time";
        // "time" takes an integer and the other good keys a double; otherwise the good entry would
        // be rejected as well.
        fake_printer_meta_set(fp, proc, good,
                              std::string(good) == "time" ? fake_meta_value::integer(9) : fake_meta_value::dbl(9));
        LogCapture log;
        fetch(c.proc, log, c.line);
        EXPECT_TRUE(log.has(L_ERR, c.line)) << log.dump();
        if (dial_row) {
            EXPECT_DOUBLE_EQ(std::string(c.key) == "target" ? dial.value : dial.value_end, 7);
            EXPECT_DOUBLE_EQ(std::string(good) == "target" ? dial.value : dial.value_end, 9);
        } else {
            // Holds in every print row, since the only "jobname" sent is a double and must not be
            // stored.
            EXPECT_EQ(print.jobname, nullptr);
            // Only meaningful for the two integer rows. For "jobname" and "progress" it falls back
            // to total_time, and the condition below skips the check.
            int32_t bad_int = std::string(c.key) == "time" ? print.time : print.total_time;
            if (std::string(c.key) != "jobname" && std::string(c.key) != "progress") {
                EXPECT_EQ(bad_int, 7);
            }
            // For the bad "progress" row value stays 7 and time becomes 9; in the other print rows
            // value becomes 9.
            if (std::string(c.key) == "progress") {
                EXPECT_DOUBLE_EQ(print.value, 7);
                EXPECT_EQ(print.time, 9);
            } else {
                EXPECT_DOUBLE_EQ(print.value, 9);
            }
        }
    }
}

// Error replies and bodies that are not exactly a dictionary change nothing
// and post no event.
TEST_F(Metadata, BadRepliesChangeNothing)
{
    struct { const char *name; reply_builder reply; const char *line; } cases[] = {
        {"error", error_reply("org.freedesktop.DBus.Error.ServiceUnknown", "gone"),
         "org.freedesktop.DBus.Error.ServiceUnknown gone"},
        {"string", args_reply("s", "target"),
         "Message content does not match expected \"a{sv}\" signature. (s)"},
        {"empty", [](const Eldbus_Message *call) { return eldbus_message_method_return_new(call); },
         "Message content does not match expected \"a{sv}\" signature. ()"},
        {"trailing", [](const Eldbus_Message *call) {
             Eldbus_Message *reply = eldbus_message_method_return_new(call);
             // The dictionary is valid by itself and carries 99, so a dial still at 5 shows that
             // the whole signature is checked before any entry is stored.
             fake_printer_append_meta(eldbus_message_iter_get(reply), {{"target", fake_meta_value::dbl(99)}});
             eldbus_message_iter_basic_append(eldbus_message_iter_get(reply), 's', "x");
             return reply;
         },
         "Message content does not match expected \"a{sv}\" signature. (a{sv}s)"},
    };
    settings_dial_data dial{};
    procedure_meta_set(&procedures[PROC_BED_HEATUP], PROC_META_SLIDER, &dial);
    count_events(PROC_BED_HEATUP);
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        dial.value = 5;
        // Replaces the override of the previous case, so each request gets its own bad reply.
        fp->svc.overrides["getProcedureMetaData"] = c.reply;
        LogCapture log;
        fetch(PROC_BED_HEATUP, log, c.line);
        EXPECT_TRUE(log.has(L_ERR, c.line)) << log.dump();
        // Exactly one line: the reply is refused once and not parsed any further.
        EXPECT_EQ(log.ours().size(), 1u) << log.dump();
        EXPECT_DOUBLE_EQ(dial.value, 5);
    }
    // fetch() returned as soon as the log line appeared, so a wrongly posted event could still be
    // queued; settling first gives it the chance to be counted.
    bus_settle();
    EXPECT_EQ(events, 0);
}

TEST_F(Metadata, RowsWithoutParserOrRecord)
{
    // The bed move has no parser: its reply changes nothing, logs nothing.
    settings_dial_data move{};
    move.value = 3;
    procedure_meta_set(&procedures[PROC_BED_MOVE], PROC_META_SPINNER, &move);
    count_events(PROC_BED_MOVE);
    fake_printer_meta_set(fp, "MOVE_BED", "target", fake_meta_value::dbl(8));
    LogCapture log;
    // No event is expected, so this runs until the short wait in fetch() ends.
    fetch(PROC_BED_MOVE, log);
    bus_settle();
    EXPECT_DOUBLE_EQ(move.value, 3);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(log.ours().empty()) << log.dump();

    // A parser without a bound record says so, once per entry read.
    fake_printer_meta_set(fp, "HOME_BED", "target", fake_meta_value::dbl(1));
    procedure_metadata_key_get(PROC_BED_HOME);
    EXPECT_TRUE(run_until([&] { return log.has(L_ERR, "dial_data should not be null"); })) << log.dump();
}

// The rows are bound in a different order from the one expected, so the requests cannot simply
// follow the order of binding. MOVE_BED is asked although its replies are not parsed: being bound
// is enough.
TEST_F(Metadata, GetAllAsksEveryBoundRowInOrder)
{
    settings_dial_data a{}, b{};
    print_data p{};
    procedure_meta_set(&procedures[PROC_FIRMWARE_UPDATE], &p);
    procedure_meta_set(&procedures[PROC_BED_MOVE], PROC_META_SPINNER, &a);
    procedure_meta_set(&procedures[PROC_CURRENT_E], PROC_META_SLIDER, &b);
    procedure_meta_getall();
    ASSERT_TRUE(wait_calls(3));
    // Gives a surplus request time to arrive; without it the count of exactly 3 could pass too
    // early.
    bus_settle();
    ASSERT_EQ(fp->svc.calls.size(), 3u);
    EXPECT_EQ(fp->svc.calls[0].args, "s:\"MOVE_BED\"");
    EXPECT_EQ(fp->svc.calls[1].args, "s:\"E_CURRENT\"");
    EXPECT_EQ(fp->svc.calls[2].args, "s:\"FIRMWARE_UPDATE\"");
}

TEST_F(Metadata, PollingRefreshesUntilTurnedOff)
{
    print_data fw{};
    procedure_data &p = procedures[PROC_FIRMWARE_UPDATE];
    procedure_meta_set(&p, &fw);
    count_events(PROC_FIRMWARE_UPDATE);
    fake_printer_meta_set(fp, "FIRMWARE_UPDATE", "progress", fake_meta_value::dbl(0.4));
    procedure_metadata_poll(&p, true);
    Ecore_Timer *timer = p.poll.timer;
    ASSERT_NE(timer, nullptr);
    // Turning polling on twice must keep the running timer, as a second one would double the
    // requests and leave one beyond reach of the row's pointer.
    procedure_metadata_poll(&p, true);
    EXPECT_EQ(p.poll.timer, timer);
    EXPECT_DOUBLE_EQ(ecore_timer_interval_get(timer), 0.5);

    // Each tick asks, each reply posts the event the progress page follows.
    ASSERT_TRUE(run_until([&] { return events >= 2; }, 5.0));
    EXPECT_DOUBLE_EQ(fw.value, 0.4);
    for (const auto &c : fp->svc.calls) EXPECT_EQ(c.args, "s:\"FIRMWARE_UPDATE\"");

    procedure_metadata_poll(&p, false);
    EXPECT_EQ(p.poll.timer, nullptr);
    // Turning it off again with no timer left must do no harm.
    procedure_metadata_poll(&p, false);
    // Requests already sent must arrive before the count is taken, or a late one would look like a
    // tick after the stop.
    bus_settle();
    size_t calls = fp->svc.calls.size();
    wait_refresh_window();
    EXPECT_EQ(fp->svc.calls.size(), calls);
}
