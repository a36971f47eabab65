// Services that go away and come back under the same name: the program asks
// the new instance again for what it asked at start-up, follows a print the
// new instance is running, and meanwhile every page stays usable.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/message_page.h"
#include "screens/print/print_screens.h"
#include "network/network.h"
#include "printer/requests.h"
#include "fake_disks.h"
#include "robust_world.h"
#include "storage/mounts.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

constexpr int L_ERR = EINA_LOG_LEVEL_ERR, L_WRN = EINA_LOG_LEVEL_WARN;
constexpr const char *PRINTER_GONE = "Service nl.quorvel.printer left the bus";
constexpr const char *NETWORK_GONE = "Service nl.quorvel.network left the bus";
constexpr const char *PRINTER_UNKNOWN =
    "org.freedesktop.DBus.Error.ServiceUnknown The name nl.quorvel.printer was not provided by any "
    ".service files";

std::vector<std::string> members(const fake_service &svc)
{
    std::vector<std::string> out;
    for (const auto &c : svc.calls) out.push_back(c.member + (c.args.empty() ? "" : " " + c.args));
    return out;
}

bool has_call(const fake_service &svc, const std::string &text)
{
    for (const std::string &m : members(svc))
        if (m == text) return true;
    return false;
}

struct Restarts : RobustWorld {
    // A printer instance in the middle of a print of "cube".
    static void printing(fake_printer *p, double progress)
    {
        p->active = {{"PRINT", "PRINTING"}};
        p->available = {{"PRINT", false}, {"HEATUP_BED", true}};
        fake_printer_meta_set(p, "PRINT", "jobname", fake_meta_value::text("cube"));
        fake_printer_meta_set(p, "PRINT", "progress", fake_meta_value::dbl(progress));
        fake_printer_meta_set(p, "PRINT", "time", fake_meta_value::integer(600));
    }
    void restart_printer(double progress, bool bed_executable = false)
    {
        LogCapture log;
        fake_printer_stop(fp);
        fp = nullptr;
        ASSERT_TRUE(wait_log(log, PRINTER_GONE)) << log.dump();
        EXPECT_TRUE(log.has(L_WRN, PRINTER_GONE));
        fp = fake_printer_start();
        printing(fp, progress);
        fp->available[1].second = bed_executable;
        ASSERT_TRUE(run_until([&] { return fp->svc.owns_name; }));
    }
};

}  // namespace

// The new instance is asked for the error, both procedure lists and the
// metadata of every bound procedure, and the progress page shown before the
// restart follows the new instance's figures and signals.
TEST_F(Restarts, PrinterRestartDuringAPrintIsFollowed)
{
    printing(fp, 0.10);
    start_up();
    ASSERT_TRUE(run_until([&] { return states().size() == 2; })) << "the running print's page";
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
    ASSERT_TRUE(run_until([&] { return print_progress_view_get().progress && elm_progressbar_value_get(print_progress_view_get().progress) > 0.0; }));
    double before = elm_progressbar_value_get(print_progress_view_get().progress);
    ASSERT_TRUE(procedures[PROC_BED_HEATUP].executable);

    restart_printer(0.425);
    ASSERT_TRUE(run_until([&] { return fp->svc.calls.size() >= 3 + 19; })) << members(fp->svc).size();
    std::vector<std::string> asked = members(fp->svc);
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 3),
              (std::vector<std::string>{"getError", "getAvailableProcedures", "getActiveProcedures"}));
    for (const char *key : {"PRINT", "HEATUP_BED", "FIRMWARE_UPDATE", "MOVE_MATERIAL_1", "E_CURRENT"})
        EXPECT_TRUE(has_call(fp->svc, std::string("getProcedureMetaData s:\"") + key + "\"")) << key;
    // The print still runs: the same page stays and shows the new figures.
    ASSERT_TRUE(run_until([&] { return print_progress_view_get().progress && elm_progressbar_value_get(print_progress_view_get().progress) != before; }));
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
    EXPECT_EQ(progressbars[PROC_PRINT].value, 0.425);
    // The new instance's list replaced what the old one said.
    EXPECT_FALSE(procedures[PROC_BED_HEATUP].executable);

    // Signals of the new instance are followed too.
    fake_printer_emit_next_step(fp, "PRINT", "WAIT_FOR_CLEANUP");
    ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_NORMAL);
    ASSERT_NE(procedures[PROC_PRINT].step_active, nullptr);
    EXPECT_STREQ(procedures[PROC_PRINT].step_active->key, "WAIT_FOR_CLEANUP");
}

// A print started while the printer service was away (the page was never
// shown) is found and shown once the service is back.
TEST_F(Restarts, PrintRunningAfterTheRestartIsShown)
{
    start_up();
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
    restart_printer(0.05);
    ASSERT_TRUE(run_until([&] { return states().size() == 2; })) << members(fp->svc).size();
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
    EXPECT_EQ(procedures[PROC_PRINT].status, PROC_ACTIVE);
    ASSERT_TRUE(run_until([&] { return progressbars[PROC_PRINT].jobname != nullptr; }));
    EXPECT_STREQ(progressbars[PROC_PRINT].jobname, "cube");
    ASSERT_TRUE(run_until([&] { return print_progress_view_get().progress && elm_progressbar_value_get(print_progress_view_get().progress) == 0.05; }));
}

// While the printer is away, its requests fail at once with a logged error,
// the progress page keeps ticking, the knob moves the focus, and nothing
// waits on the absent service.
TEST_F(Restarts, AVanishedPrinterLeavesThePagesUsable)
{
    printing(fp, 0.10);
    start_up();
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    LogCapture log;
    fake_printer_stop(fp);
    fp = nullptr;
    ASSERT_TRUE(wait_log(log, PRINTER_GONE));

    struct { const char *name; std::function<Eldbus_Pending *()> send; } requests[] = {
        {"metadata", [] { return procedure_metadata_key_get(PROC_BED_HEATUP); }},
        {"target", [] { return procedure_target_set(PROC_BED_HEATUP); }},
        {"simple start", [] { return procedure_start_simple(PROC_BED_HOME); }},
        {"cleaned", [] { return procedure_print_printer_cleaned(); }},
    };
    for (auto &r : requests) {
        SCOPED_TRACE(r.name);
        log.clear();
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_NE(r.send(), nullptr);
        ASSERT_TRUE(run_until([&] { return log.has(L_ERR, PRINTER_UNKNOWN); }, 5.0)) << log.dump();
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(took, 1.0);
        // A start that reached nobody says so, in the program's words; OK
        // leads back.
        if (std::string(r.name) == "target" || std::string(r.name) == "simple start") {
            ASSERT_TRUE(run_until([&] { return states().size() == 3; })) << log.dump();
            EXPECT_EQ(text_of(message_page_view_get(top_content()).label),
                      "Could not start<br>The printer is not answering.");
            ASSERT_TRUE(ui_stack_pop(navi));
            ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
        }
    }
    // The progress page's own ticks fail the same way and the page stays.
    log.clear();
    ASSERT_TRUE(run_until([&] { return log.count(L_ERR, PRINTER_UNKNOWN) >= 2; }, 3.0)) << log.dump();
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
    Evas_Object *focused_before = elm_object_focused_object_get(w->win);
    feed_wheel(w->win, 1);
    run_for(0.1);
    Evas_Object *focused_after = elm_object_focused_object_get(w->win);
    EXPECT_NE(focused_after, nullptr);
    EXPECT_NE(focused_after, focused_before);
    // And the page still leaves.
    ASSERT_TRUE(ui_stack_pop(navi));
    run_for(0.1);
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}

// A restarted network service is asked for its three switches and its list
// again, and the rows and the list show the new instance's state.
TEST_F(Restarts, NetworkRestartIsAskedAgain)
{
    start_up();
    ASSERT_TRUE(run_until([&] { return network_switch("WiFi").state == EINA_TRUE; }));
    ASSERT_NE(network_current(), nullptr);
    const network_data *old_list = network_current();

    LogCapture log;
    fake_network_stop(fn);
    fn = nullptr;
    ASSERT_TRUE(wait_log(log, NETWORK_GONE));
    EXPECT_TRUE(log.has(L_WRN, NETWORK_GONE));
    fn = fake_network_start();
    fn->wifi_powered = false;
    fn->hotspot_enabled = true;
    fake_network_service only;
    only.obj_path = "/net/after_restart";
    only.ssid = "after restart";
    only.tech = "wifi";
    fn->services = {only};
    ASSERT_TRUE(run_until([&] { return fn->svc.calls.size() >= 4; })) << log.dump();
    EXPECT_EQ(members(fn->svc), (std::vector<std::string>{"isEthernetPowered", "isWifiPowered",
                                                           "isHotspotEnabled", "getNetworkServicesInfo b:true"}));
    ASSERT_TRUE(run_until([&] { return network_current() != old_list; }));
    EXPECT_STREQ(network_current()[0].ssid, "after restart");
    EXPECT_EQ(network_current()[1].obj_path, nullptr);
    EXPECT_TRUE(run_until([&] { return network_switch("WiFi").state == EINA_FALSE; }));
    EXPECT_EQ(network_switch("Hotspot").state, EINA_TRUE);
    EXPECT_EQ(network_switch("Ethernet").state, EINA_TRUE);
}

// Name changes of services the program does not watch ask nothing, and
// after shutdown a restart reaches no handler.
TEST_F(Restarts, OnlyWatchedNamesAndOnlyWhileRunning)
{
    start_up();
    size_t printer_calls = fp->svc.calls.size(), network_calls = fn->svc.calls.size();
    fake_led_stop(fl);
    fl = fake_led_start();
    ASSERT_TRUE(run_until([&] { return fl->svc.owns_name; }));
    run_for(0.3);
    EXPECT_EQ(fp->svc.calls.size(), printer_calls);
    EXPECT_EQ(fn->svc.calls.size(), network_calls);

    orvane_shutdown(&state);
    fake_network_stop(fn);
    fn = fake_network_start();
    ASSERT_TRUE(run_until([&] { return fn->svc.owns_name; }));
    run_for(0.3);
    EXPECT_TRUE(fn->svc.calls.empty()) << members(fn->svc).size();
}

// A restarted systemd is asked for its mounted units again: a stick that
// came meanwhile is tracked, one that was tracked before keeps one record.
struct RestartsWithDisks : Restarts {
    void TearDown() override
    {
        Restarts::TearDown();   // releases the tracked disks through the fake lookup
        fake_disks::uninstall();
    }
};

TEST_F(RestartsWithDisks, SystemdRestartListsTheMountUnitsAgain)
{
    fake_disks::install({{"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"},
                         {"/media/usb1", EEZE_DISK_TYPE_USB, "/dev/sdb1"}});
    fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0", "success", false);
    start_up();
    ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == 1 && mounts_in_flight() == 0; }));

    LogCapture log;
    fake_systemd_stop(fs);
    fs = fake_systemd_start();
    fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0", "success", false);
    fake_systemd_unit_add(fs, "media-usb1.mount", "/media/usb1", "success", false);
    ASSERT_TRUE(run_until([&] { return !fake_calls_of(fs->svc, "ListUnitsFiltered").empty(); })) << log.dump();
    ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == 2 && mounts_in_flight() == 0; }))
        << log.dump();
    std::vector<std::string> ids;
    Eina_List *l;
    void *d;
    EINA_LIST_FOREACH(state.mounts, l, d) ids.push_back(static_cast<mount_data *>(d)->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"media-usb0.mount", "media-usb1.mount"}));
    EXPECT_EQ(fake_systemd_reads_of(fs, "Result"), 1) << "only the new unit is checked";
}

// A service that owns its name before its object is there answers with an
// unknown method: it is asked again after a short wait, a bounded number
// of times, and what it answers then is shown.
TEST_F(Restarts, NotReadyServiceIsAskedAgain)
{
    constexpr const char *UNKNOWN = "org.freedesktop.DBus.Error.UnknownMethod";
    int refusals = 1;
    fp->svc.overrides["getActiveProcedures"] = [&refusals, UNKNOWN](const Eldbus_Message *call) {
        if (refusals-- > 0) return eldbus_message_error_new(call, UNKNOWN, "Not there yet");
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        Eldbus_Message_Iter *array = nullptr, *rec = nullptr;
        eldbus_message_iter_arguments_append(eldbus_message_iter_get(reply), "a(ss)", &array);
        eldbus_message_iter_arguments_append(array, "(ss)", &rec);
        eldbus_message_iter_arguments_append(rec, "ss", "PRINT", "PRINTING");
        eldbus_message_iter_container_close(array, rec);
        eldbus_message_iter_container_close(eldbus_message_iter_get(reply), array);
        return reply;
    };
    LogCapture log;
    start_up();
    ASSERT_TRUE(run_until([&] { return fake_calls_of(fp->svc, "getActiveProcedures").size() == 2; }, 3.0))
        << log.dump();
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, "Service nl.quorvel.printer not ready, asking again in 0.5 s"));
    ASSERT_TRUE(run_until([&] { return ui_stack_page_state_get(top()) == PAGE_PRINTING; })) << log.dump();

    // A new instance that never gets ready is asked four times more, then
    // left alone.
    fake_printer_stop(fp);
    fp = fake_printer_start();
    fp->svc.overrides["getError"] = [UNKNOWN](const Eldbus_Message *call) {
        return eldbus_message_error_new(call, UNKNOWN, "Not there yet");
    };
    ASSERT_TRUE(run_until([&] { return log.contains("Service nl.quorvel.printer still not ready"); }, 12.0))
        << log.dump();
    run_for(1.0);
    EXPECT_EQ(fake_calls_of(fp->svc, "getError").size(), 5u) << "the restart's request and four more";
}
