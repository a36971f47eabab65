// Live footers of TUNE and MAINTENANCE against the fake printer and network
// services: the footer of a focused row follows the printer's metadata (or
// the network list) once a value is known, shows "--" until then and once
// the printer stops answering, and asks the printer for nothing while no
// such row is shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fake_network.h"
#include "fake_printer.h"
#include "harness.h"
#include "knob_page_fixture.h"
#include "ui_settle.h"
#include "network/network.h"
#include "printer/metadata.h"
#include "printer_fixture.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "screens/menus/live_footers.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// The footers' refresh in these tests: shorter than the program's, with
// room for a request and its answer between two ticks. A value goes stale
// after three of them.
constexpr double REFRESH = 0.2;

class LiveFooters : public PrinterBus, public KnobWindow {
protected:
    settings_dial_data saved_dials[PROC_PRINT + 1];
    fake_network *fn = nullptr;
    Eldbus_Object *net_obj = nullptr;
    Eldbus_Proxy *net_proxy = nullptr;

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved_dials), dials, sizeof saved_dials);
        PrinterBus::SetUp();
        live_footers_refresh_set(navi, REFRESH);
        // The dial records bound as start-up binds them.
        for (int k = PROC_NONE; k <= PROC_PRINT; k++)
            if (dials[k].method_set) procedure_meta_set(&procedures[k], PROC_META_SLIDER, &dials[k]);
        fn = fake_network_start();
        ASSERT_NE(fn, nullptr);
        ASSERT_TRUE(run_until([&] { return fn->svc.owns_name; }));
        net_obj = eldbus_object_get(conn, "nl.quorvel.network", "/nl/quorvel/network");
        net_proxy = eldbus_proxy_get(net_obj, "nl.quorvel");
        network_init(net_proxy);
        network_start();
        ASSERT_TRUE(run_until([&] { return network_current() != nullptr; }));
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(187.4));
        fake_printer_meta_set(fp, "HEATUP_HOTEND_1", "current", fake_meta_value::dbl(23));
        fake_printer_meta_set(fp, "HEATUP_BED", "current", fake_meta_value::dbl(59.6));
        fake_printer_meta_set(fp, "PRINT_SPEED", "current", fake_meta_value::dbl(115));
        fake_printer_meta_set(fp, "FAN_SPEED", "current", fake_meta_value::dbl(0));
        fake_printer_meta_set(fp, "MATERIAL_FLOW", "current", fake_meta_value::dbl(96));
        fake_printer_meta_set(fp, "SWITCH_ACTIVE_HOTEND", "current", fake_meta_value::dbl(1));
    }

    void TearDown() override
    {
        while (page_count() > 1) {
            ui_stack_pop(navi);
            ui_settle();
        }
        network_shutdown();
        if (net_obj) eldbus_object_unref(net_obj);
        fake_network_stop(fn);
        procedure_meta_set(&procedures[PROC_HOTEND_ACTIVE_SET], PROC_META_NONE, nullptr);
        PrinterBus::TearDown();
        memcpy(static_cast<void *>(dials), saved_dials, sizeof saved_dials);
    }

    std::string footer() { return text_of(state.footer); }

    // Turns the knob until the row labelled label has the focus.
    void focus_row(const std::string &label)
    {
        for (int i = 0; i < 40; i++) {
            if (text_of(elm_object_focused_object_get(w.win)) == label) return;
            knob(1);
            ui_settle(0);
        }
        FAIL() << "no row " << label;
    }

    size_t metadata_asks() { return fake_calls_of(fp->svc, "getProcedureMetaData").size(); }
};

struct LiveCase {
    Evas_Smart_Cb open;
    const char *row;
    const char *unknown;     // before the printer has answered
    const char *live;        // with the fake's values
};

}  // namespace

TEST_F(LiveFooters, FocusedRowShowsTheLiveValueOnceKnown)
{
    const LiveCase cases[] = {
        {_but_print_tune_cb, "Networking", nullptr, "IP: 192.168.1.10"},
        {_but_print_tune_cb, "Speed", "-- %", "115 %"},
        {_but_print_tune_cb, "Hotend 1 temperature", "-- °C", "187 °C"},
        {_but_print_tune_cb, "Hotend 2 temperature", "-- °C", "23 °C"},
        {_but_print_tune_cb, "Buildplate temperature", "-- °C", "60 °C"},
        {_but_print_tune_cb, "Fan speed", "-- %", "0 %"},
        {_but_print_tune_cb, "Material flow", "-- %", "96 %"},
        {_but_system_maintenance_cb, "Speed", "-- %", "115 %"},
        {_but_system_maintenance_cb, "Switch active hotend", "--", "Hotend 2 active"},
    };
    for (const LiveCase &c : cases) {
        SCOPED_TRACE(c.row);
        // No value known yet on this page: unknown, never the table's
        // figure, which would look live.
        fp->svc.overrides["getProcedureMetaData"] = error_reply("org.freedesktop.DBus.Error.Failed", "not yet");
        c.open(&state, nullptr, nullptr);
        ui_settle();
        focus_row(c.row);
        if (c.unknown) {
            EXPECT_EQ(footer(), c.unknown);
        }
        fp->svc.overrides.clear();
        EXPECT_TRUE(run_until([&] { return footer() == c.live; }, 3.0)) << footer();
        ui_stack_pop(navi);
        ui_settle();
    }
}

// The value follows the printer while the row stays focused; the network
// address follows the network list; a procedure that never answers shows
// "--", and so does a value the printer stops confirming.
TEST_F(LiveFooters, FollowsChangesAndKeepsTheTextWithoutAnswer)
{
    _but_print_tune_cb(&state, nullptr, nullptr);
    ui_settle();
    focus_row("Hotend 1 temperature");
    ASSERT_TRUE(run_until([&] { return footer() == "187 °C"; }, 3.0)) << footer();
    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(205));
    EXPECT_TRUE(run_until([&] { return footer() == "205 °C"; }, 3.0)) << footer();

    focus_row("Networking");
    EXPECT_EQ(footer(), "IP: 192.168.1.10");
    fn->services[0].ipv4 = "10.1.2.3";
    fake_network_emit_info_changed(fn);
    EXPECT_TRUE(run_until([&] { return footer() == "IP: 10.1.2.3"; }, 3.0)) << footer();

    fp->svc.overrides["getProcedureMetaData"] =
        error_reply("org.freedesktop.DBus.Error.UnknownMethod", "no metadata here");
    focus_row("Hotend 2 temperature");
    run_for(3 * REFRESH);   // refreshes, all refused
    EXPECT_EQ(footer(), "-- °C");

    // Known, then no longer answered: unknown after a few refreshes.
    fp->svc.overrides.clear();
    focus_row("Buildplate temperature");
    ASSERT_TRUE(run_until([&] { return footer() == "60 °C"; }, 3.0)) << footer();
    fp->svc.overrides["getProcedureMetaData"] = error_reply("org.freedesktop.DBus.Error.NoReply", "gone quiet");
    double quiet = ecore_time_get();
    EXPECT_TRUE(run_until([&] { return footer() == "-- °C"; }, 4.0)) << footer();
    EXPECT_GE(ecore_time_get() - quiet, 2 * REFRESH) << "one missed answer is no reason yet";
}

// A current value that is not a number is refused where it is read and
// logged; the footer shows it as unknown (the active hot end's footer made
// a hot-end number of it before, by a conversion that is undefined for
// NaN), and the next good value again.
TEST_F(LiveFooters, NotANumberShowsUnknown)
{
    const struct {
        Evas_Smart_Cb open;
        const char *row, *key;
        double bad;
        const char *bad_text, *unknown;
        double good;
        const char *good_text;
    } cases[] = {
        {_but_system_maintenance_cb, "Switch active hotend", "SWITCH_ACTIVE_HOTEND", NAN, "nan", "--", 0,
         "Hotend 1 active"},
        {_but_system_maintenance_cb, "Switch active hotend", "SWITCH_ACTIVE_HOTEND", INFINITY, "inf", "--", 1,
         "Hotend 2 active"},
        {_but_print_tune_cb, "Hotend 1 temperature", "HEATUP_HOTEND_0", NAN, "nan", "-- °C", 188, "188 °C"},
        {_but_print_tune_cb, "Buildplate temperature", "HEATUP_BED", -INFINITY, "-inf", "-- °C", 41, "41 °C"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.bad_text);
        LogCapture log;
        fake_printer_meta_set(fp, c.key, "current", fake_meta_value::dbl(c.bad));
        c.open(&state, nullptr, nullptr);
        ui_settle();
        focus_row(c.row);
        // Refused where it is read: the log says so (the footer shows
        // unknown before the first answer already).
        std::string line = std::string("Metadata current of ") + c.key + " is not a finite number (" +
                           c.bad_text + "): refused";
        EXPECT_TRUE(run_until([&] { return log.has(EINA_LOG_LEVEL_ERR, line); }, 3.0)) << log.dump();
        run_for(1.2 * REFRESH);   // further answers, all refused
        EXPECT_EQ(footer(), c.unknown);
        fake_printer_meta_set(fp, c.key, "current", fake_meta_value::dbl(c.good));
        EXPECT_TRUE(run_until([&] { return footer() == c.good_text; }, 3.0)) << footer();
        ui_stack_pop(navi);
        ui_settle();
    }
}

// Requests: none without a page, none with a page whose focused row shows no
// live value, at most one a period with one, none once the page is gone.
TEST_F(LiveFooters, AsksOnlyWhileALiveRowIsShown)
{
    run_for(REFRESH);
    size_t before = metadata_asks();
    run_for(3 * REFRESH);
    EXPECT_EQ(metadata_asks(), before) << "no page";

    _but_print_tune_cb(&state, nullptr, nullptr);
    ui_settle();
    ASSERT_EQ(text_of(elm_object_focused_object_get(w.win)), "Return");
    focus_row("Networking");   // the network address asks the printer nothing
    run_for(3 * REFRESH);
    EXPECT_EQ(metadata_asks(), before) << "TUNE open, no dial row focused";

    focus_row("Speed");
    double t0 = ecore_time_get();
    run_for(4 * REFRESH);
    size_t asked = metadata_asks() - before;
    double seconds = ecore_time_get() - t0;
    EXPECT_GE(asked, 3u);
    EXPECT_LE(static_cast<double>(asked), seconds / REFRESH + 1) << asked << " in " << seconds << " s";
    for (const recorded_call &c : fake_calls_of(fp->svc, "getProcedureMetaData"))
        EXPECT_EQ(c.args, "s:\"PRINT_SPEED\"");

    // Turning through the rows fast asks no faster.
    size_t at_flick = metadata_asks();
    t0 = ecore_time_get();
    for (int i = 0; i < 5; i++) knob(1);
    run_for(REFRESH);
    EXPECT_LE(static_cast<double>(metadata_asks() - at_flick), (ecore_time_get() - t0) / REFRESH + 1);

    ui_stack_pop(navi);
    ui_settle();
    ASSERT_TRUE(bus_settle());   // asks in flight are answered
    size_t after = metadata_asks();
    run_for(3 * REFRESH);
    EXPECT_EQ(metadata_asks(), after) << "page gone";
}

// The texts alone, from what is known: "--" before an answer and for an
// answer without a usable figure (none, not a number, infinite, no such hot
// end), never a figure made of one.
TEST(LiveFooterText, UnknownShowsDashes)
{
    settings_dial_data saved = dials[PROC_FAN_SPEED];
    settings_dial_data saved_hotend = dials[PROC_HOTEND_ACTIVE_SET];
    live_footer_def fan{"Fan speed", LIVE_DIAL, PROC_FAN_SPEED};
    live_footer_def hotend{"Switch active hotend", LIVE_HOTEND_ACTIVE, PROC_HOTEND_ACTIVE_SET};
    dials[PROC_FAN_SPEED].value_end = 42;
    EXPECT_EQ(live_footer_text(fan, false), "-- %");
    EXPECT_EQ(live_footer_text(fan, true), "42 %");
    const struct {
        double value_end;
        const char *fan, *hotend;
    } cases[] = {
        {-1, "-- %", "--"},     {NAN, "-- %", "--"}, {INFINITY, "-- %", "--"}, {-INFINITY, "-- %", "--"},
        {9, "9 %", "--"},       {1, "1 %", "Hotend 2 active"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value_end);
        dials[PROC_FAN_SPEED].value_end = c.value_end;
        dials[PROC_HOTEND_ACTIVE_SET].value_end = c.value_end;
        EXPECT_EQ(live_footer_text(fan, true), c.fan);
        EXPECT_EQ(live_footer_text(hotend, true), c.hotend);
        EXPECT_EQ(live_footer_text(hotend, false), "--");
    }
    dials[PROC_FAN_SPEED] = saved;
    dials[PROC_HOTEND_ACTIVE_SET] = saved_hotend;
    live_footer_def ip{"Networking", LIVE_IP, PROC_NONE};
    EXPECT_EQ(live_footer_text(ip, true), "IP: --");   // no network list
}
