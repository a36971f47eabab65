// Services that go away and come back under the same name: the program asks
// the new instance again for what it asked at start-up, follows a print the
// new instance is running, and meanwhile every page stays usable.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screens/material_wizards.h"
#include "screens/message_page.h"
#include "screens/wizard_heating.h"
#include "app/bus_watch.h"
#include "app/service_watch.h"
#include "app/setup.h"
#include "screens/print/print_screens.h"
#include "network/network.h"
#include "screens/menus/live_footers.h"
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
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).progress && elm_progressbar_value_get(print_progress_view_get(&state).progress) > 0.0; }));
    double before = elm_progressbar_value_get(print_progress_view_get(&state).progress);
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
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).progress && elm_progressbar_value_get(print_progress_view_get(&state).progress) != before; }));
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
    ASSERT_TRUE(run_until([&] { return print_progress_view_get(&state).progress && elm_progressbar_value_get(print_progress_view_get(&state).progress) == 0.05; }));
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
            // Taken once the page has slid in.
            ASSERT_TRUE(run_until([&] {
                if (states().size() == 3) ui_stack_pop(navi);
                return states().size() == 2;
            })) << text_of(message_page_view_get(top_content()).label);
        }
    }
    // The progress page's own ticks fail the same way and the page stays.
    log.clear();
    ASSERT_TRUE(run_until([&] { return log.count(L_ERR, PRINTER_UNKNOWN) >= 2; }, 3.0)) << log.dump();
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
    Evas_Object *focused_before = elm_object_focused_object_get(w->win);
    feed_wheel(w->win, 1);
    settle();
    Evas_Object *focused_after = elm_object_focused_object_get(w->win);
    EXPECT_NE(focused_after, nullptr);
    EXPECT_NE(focused_after, focused_before);
    // And the page still leaves.
    ASSERT_TRUE(ui_stack_pop(navi));
    settle();
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}

// A restarted network service is asked for its three switches and its list
// again, and the rows and the list show the new instance's state.
TEST_F(Restarts, NetworkRestartIsAskedAgain)
{
    start_up();
    ASSERT_TRUE(run_until([&] { return network_switch("WiFi").state == EINA_TRUE; }));
    ASSERT_NE(network_current(), nullptr);

    LogCapture log;
    fake_network_stop(fn);
    fn = nullptr;
    ASSERT_TRUE(wait_log(log, NETWORK_GONE));
    EXPECT_TRUE(log.has(L_WRN, NETWORK_GONE));
    // While it is away its list, and so the address, is not shown.
    EXPECT_EQ(network_current(), nullptr);
    live_footer_def ip{"Networking", LIVE_IP, PROC_NONE};
    EXPECT_EQ(live_footer_text(ip, true), "IP: --");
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
    // The new list may well take the old one's memory: told by its content.
    ASSERT_TRUE(run_until([&] { return network_current() && strcmp(network_current()[0].ssid, "after restart") == 0; }));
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
    settle();
    EXPECT_EQ(fp->svc.calls.size(), printer_calls);
    EXPECT_EQ(fn->svc.calls.size(), network_calls);

    orvane_shutdown(&state);
    fake_network_stop(fn);
    fn = fake_network_start();
    ASSERT_TRUE(run_until([&] { return fn->svc.owns_name; }));
    settle();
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
    // Waits of 0.1, 0.2, 0.4 and 0.8 s; a fifth try would come 1.6 s after
    // the fourth.
    constexpr double FIRST_DELAY = 0.1;
    constexpr double NO_FIFTH_TRY_WINDOW = 4 * FIRST_DELAY;
    service_watch_not_ready_delay_set(&state, FIRST_DELAY);
    LogCapture log;
    start_up();
    ASSERT_TRUE(run_until([&] { return fake_calls_of(fp->svc, "getActiveProcedures").size() == 2; }, 3.0))
        << log.dump();
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, "Service nl.quorvel.printer not ready, asking again in 0.1 s"));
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
    run_for(NO_FIFTH_TRY_WINDOW);
    EXPECT_EQ(fake_calls_of(fp->svc, "getError").size(), 5u) << "the restart's request and four more";
}

namespace {

struct RestartEnds : Restarts {
    // The printer service leaves; a new instance set up by fill takes the
    // name and is asked for its state.
    void restart(const std::function<void(fake_printer *)> &fill)
    {
        LogCapture log;
        fake_printer_stop(fp);
        fp = nullptr;
        ASSERT_TRUE(wait_log(log, PRINTER_GONE)) << log.dump();
        fp = fake_printer_start();
        fill(fp);
        ASSERT_TRUE(run_until([&] { return !fake_calls_of(fp->svc, "getActiveProcedures").empty(); }))
            << log.dump();
    }
};

}  // namespace

// The printer service restarts while a procedure with pages of its own
// runs, and the new instance does not list it as active: the procedure
// ended without its clean-up. Its pages end as for such an end, with the
// reason; nothing is asked for it any more and nothing is sent to it.
TEST_F(RestartEnds, ProceduresTheNewInstanceDoesNotRunEnd)
{
    struct end_case {
        const char *name;
        procedure_key key;
        std::function<void(RestartEnds &)> begin;   // brings its page up
        const char *ends_on;                        // the text of the page the user ends on
        size_t pages_after_ok;                      // pages once OK/Continue is pressed
    } cases[] = {
        {"print printing", PROC_PRINT,
         [](RestartEnds &t) {
             printing(t.fp, 0.3);
             fake_printer_emit_start(t.fp, "PRINT", "PRINTING");
             ASSERT_TRUE(run_until([&] { return t.states().size() == 2; }));
         },
         "Print ended<br>The printer restarted.", 1},
        {"firmware update writing", PROC_FIRMWARE_UPDATE,
         [](RestartEnds &t) {
             t.fp->active = {{"FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING"}};
             fake_printer_emit_start(t.fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_CHECKING");
             fake_printer_emit_next_step(t.fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING");
             ASSERT_TRUE(run_until([&] { return t.states().size() == 2; }));
         },
         "Firmware update stopped<br>The printer restarted.", 1},
        {"material removal heating", PROC_MATERIAL_UNLOAD,
         [](RestartEnds &t) {
             ui_stack_push(t.navi, wizard_add(t.navi, &material_unload, 0, true), PAGE_WIZARD);
             ASSERT_TRUE(run_until([&] { return find_by_text(t.top_content(), "Continue") != nullptr; }));
             t.settle();
             t.click(find_by_text(t.top_content(), "Continue"));
             ASSERT_TRUE(run_until([&] { return find_by_text(t.top_content(), "Left") != nullptr; }));
             t.settle();
             t.click(find_by_text(t.top_content(), "Left"));
             ASSERT_TRUE(run_until([&] { return !fake_calls_of(t.fp->svc, "startProcedure").empty(); }));
             t.fp->active = {{"REMOVE_MATERIAL", "HEATING"}};
             fake_printer_emit_start(t.fp, "REMOVE_MATERIAL", "HEATING");
             ASSERT_TRUE(run_until([&] { return procedures[PROC_MATERIAL_UNLOAD].poll.timer != nullptr; }));
         },
         "Material was<br>not removed.", 1},
    };
    // The progress page refreshes and the two procedures are polled at a
    // short period; the check that nothing asks any more waits its window.
    constexpr double PERIOD = 0.1;
    print_progress_refresh_set(&state, PERIOD);
    for (procedure_key key : {PROC_FIRMWARE_UPDATE, PROC_MATERIAL_UNLOAD})
        procedure_metadata_poll_period_set(&procedures[key], PERIOD);
    start_up();
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.name);
        c.begin(*this);
        if (HasFatalFailure()) return;
        size_t pages = states().size();
        procedure_data &procedure = procedures[c.key];
        ASSERT_EQ(procedure.status, PROC_ACTIVE);

        restart([](fake_printer *p) { p->active.clear(); });
        // The page the user ends on tells the end.
        ASSERT_TRUE(run_until([&] {
            return find_by_text(top_content(), c.ends_on) != nullptr || top_text() == c.ends_on;
        })) << top_text();
        EXPECT_EQ(procedure.status, PROC_FINISHED);
        EXPECT_EQ(procedure.step_active, nullptr);
        EXPECT_EQ(states().size(), pages + 1);
        // Nothing refreshes or polls for it any more, and nothing was sent.
        EXPECT_EQ(procedure.poll.timer, nullptr);
        EXPECT_FALSE(print_progress_view_get(&state).refreshing);
        int asked = asks(procedure.key);
        wait_refresh_window(PERIOD);
        EXPECT_EQ(asks(procedure.key), asked) << "no polling left";
        EXPECT_TRUE(fake_calls_of(fp->svc, "messageProcedure").empty());
        EXPECT_TRUE(fake_calls_of(fp->svc, "startProcedure").empty());

        // Its OK (or the wizard's Continue) leads on; no page is left over.
        Evas_Object *ok = message_page_view_get(top_content()).ok;
        click(ok ? ok : find_by_text(top_content(), "Continue"));
        ASSERT_TRUE(run_until([&] { return states().size() == c.pages_after_ok; }))
            << states().size();
        settle();
        EXPECT_EQ(states().size(), c.pages_after_ok);
    }
}

// While the printer service is away the print's pages say so: the status
// line, and ABORT and TUNE, which send nothing. Back with the print still
// running, the same page carries on.
TEST_F(RestartEnds, APrintWhileThePrinterIsAwayAndBack)
{
    printing(fp, 0.2);
    start_up();
    ASSERT_TRUE(run_until([&] { return states().size() == 2; }));
    Evas_Object *progress = top_content();
    LogCapture log;
    fake_printer_stop(fp);
    fp = nullptr;
    ASSERT_TRUE(wait_log(log, PRINTER_GONE));
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "Printer not answering"; }))
        << text_of(print_progress_view_get(&state).status);

    struct away_case {
        const char *button;
        const char *says;
    } cases[] = {
        {"ABORT", "Could not abort the print<br>The printer is not answering."},
        {"TUNE", "Printer not answering"},
    };
    for (const away_case &c : cases) {
        SCOPED_TRACE(c.button);
        Evas_Object *button = find_by_text(progress, c.button);
        click(button);
        if (std::string(c.button) == "ABORT") {
            // The confirmation first; its "Yes" is what would send.
            ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "Yes") != nullptr; }));
            settle();
            click(find_by_text(top_content(), "Yes"));
        }
        ASSERT_TRUE(run_until([&] { return top_text() == c.says; })) << top_text();
        click(message_page_view_get(top_content()).ok);
        ASSERT_TRUE(run_until([&] { return top_content() == progress; }));
        settle();
    }
    EXPECT_TRUE(log.contains("Abort not sent: the printer service is away"));

    fp = fake_printer_start();
    printing(fp, 0.6);
    ASSERT_TRUE(run_until([&] { return text_of(print_progress_view_get(&state).status) == "PRINTING"; }));
    ASSERT_TRUE(run_until([&] { return elm_progressbar_value_get(print_progress_view_get(&state).progress) == 0.6; }));
    EXPECT_EQ(top_content(), progress);
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
    EXPECT_TRUE(fake_calls_of(fp->svc, "messageProcedure").empty());
}

// The bus is lost and regained (the connection is released and start-up's
// connection phase runs again, as the bus watch does): pages opened before
// follow the procedures on the new connection.
TEST_F(RestartEnds, PagesBuiltBeforeARegainedBusFollowTheNewConnection)
{
    struct page_case {
        const char *name;
        const char *key;
        std::function<void(RestartEnds &)> begin;    // brings the page up
        std::function<Evas_Object *(RestartEnds &)> bar;
    } cases[] = {
        {"firmware progress page", "FIRMWARE_UPDATE",
         [](RestartEnds &t) {
             t.fp->active = {{"FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING"}};
             fake_printer_emit_start(t.fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING");
             ASSERT_TRUE(run_until([&] { return t.states().size() == 2; }));
         },
         [](RestartEnds &t) {
             std::vector<Evas_Object *> bars = find_widgets(t.top_content(), "Elm_Progressbar");
             return bars.empty() ? nullptr : bars[0];
         }},
        {"material heating page", "REMOVE_MATERIAL",
         [](RestartEnds &t) {
             ui_stack_push(t.navi, wizard_add(t.navi, &material_unload, 2, true), PAGE_WIZARD);
             t.fp->active = {{"REMOVE_MATERIAL", "HEATING"}};
             fake_printer_emit_start(t.fp, "REMOVE_MATERIAL", "HEATING");
             ASSERT_TRUE(run_until([&] { return procedures[PROC_MATERIAL_UNLOAD].poll.timer != nullptr; }));
         },
         [](RestartEnds &t) { return wizard_heating_view_get(t.navi).bar; }},
    };
    start_up();
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.name);
        fake_printer_meta_set(fp, c.key, "progress", fake_meta_value::dbl(0.25));
        c.begin(*this);
        if (HasFatalFailure()) return;
        Evas_Object *bar = c.bar(*this);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(run_until([&] { return elm_progressbar_value_get(bar) == 0.25; }));

        // As the bus watch does on a loss: its callback goes with the
        // connection, then start-up connects again.
        bus_watch_stop();
        orvane_bus_release(&state);
        orvane_setup(&state);
        fake_printer_meta_set(fp, c.key, "progress", fake_meta_value::dbl(0.75));
        EXPECT_TRUE(run_until([&] { return elm_progressbar_value_get(bar) == 0.75; }))
            << elm_progressbar_value_get(bar);
        EXPECT_EQ(c.bar(*this), bar) << "the same page";

        // It ends as it would have before.
        fp->active.clear();
        fake_printer_emit_finished(fp, c.key);
        ASSERT_TRUE(run_until([&] { return procedures[procedure_get(c.key) - procedures].poll.timer == nullptr; }));
        ASSERT_TRUE(run_until([&] {
            if (states().size() > 1) ui_stack_pop(navi);
            return states().size() == 1;
        })) << states().size();
    }
}
