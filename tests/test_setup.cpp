// Start-up against the fake services: every call in order with its
// arguments, the wiring, and services that cannot be reached.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/button_actions.h"
#include "core/free_queue.h"
#include "screens/buttons.h"
#include "app/setup.h"
#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "harness.h"
#include "network/network.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "robust_world.h"
#include "printer/print_data.h"
#include "printer/metadata.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// Runs orvane_setup against fake bus services in the same process and judges it by what they
// recorded, what was logged and what ended up in state and the global tables. A test first calls
// start, which brings up the fakes, then orvane_setup, and then turns the main loop until the
// expected calls or log lines have come in, since replies arrive only while the loop runs. The
// procedure and service tables are shared by the whole process, so the fixture copies them before
// each test and puts them back afterwards.
constexpr int L_WRN = EINA_LOG_LEVEL_WARN, L_CRI = EINA_LOG_LEVEL_CRITICAL;

// Gives one string per recorded call, in order of arrival: the member, then a space and the
// arguments if there are any. A call without arguments gets no trailing space, so "getError"
// compares equal as it stands.
std::vector<std::string> texts(const fake_service &svc)
{
    std::vector<std::string> out;
    for (const auto &c : svc.calls) out.push_back(c.member + (c.args.empty() ? "" : " " + c.args));
    return out;
}

class Setup : public ::testing::Test {
protected:
    fake_printer *fp = nullptr;
    fake_network *fn = nullptr;
    fake_led *fl = nullptr;
    fake_systemd *fs = nullptr;
    orvane_data state{};
    // Byte copies of the global tables. The array sizes matter: sizeof on them sets how much is
    // copied both ways.
    procedure_data saved[PROC_LAST];
    service_address saved_services[SERVICE_LAST];

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved), procedures, sizeof saved);
        memcpy(saved_services, orvane_services, sizeof saved_services);
        state.printer.status = DISCONNECTED;
    }
    // The systemd and LED fakes run in every test; the other two can be left out, and their
    // pointers then stay null, which the wait and TearDown both check for.
    void start(bool printer = true, bool network = true)
    {
        fs = fake_systemd_start();
        fl = fake_led_start();
        if (printer) fp = fake_printer_start();
        if (network) fn = fake_network_start();
        // Without this wait a start-up call could reach the bus before the fake owns its name and
        // be answered with an error instead of being recorded.
        ASSERT_TRUE(run_until([&] {
            return fs->svc.owns_name && fl->svc.owns_name && (!fp || fp->svc.owns_name) &&
                   (!fn || fn->svc.owns_name);
        }));
    }
    void TearDown() override
    {
        // Shutdown comes first, while the fakes still run, and the tables are restored last, after
        // the program has let go of them. A test may have shut down already, so orvane_shutdown
        // must accept the same state twice, and also a fresh orvane_data.
        orvane_shutdown(&state);
        bus_settle();
        if (fp) fake_printer_stop(fp);
        if (fn) fake_network_stop(fn);
        fake_led_stop(fl);
        fake_systemd_stop(fs);
        memcpy(static_cast<void *>(procedures), saved, sizeof saved);
        memcpy(orvane_services, saved_services, sizeof saved_services);
    }
};

// The order in which start-up asks for metadata, compared exactly. PRINT is in here although it is
// also asked for once before this list, so the printer sees that request twice.
const char *const metadata_order[] = {
    "MOVE_BED", "HEATUP_BED", "HEATUP_HOTEND_0", "HEATUP_HOTEND_1", "PRINT_SPEED", "FAN_SPEED",
    "MATERIAL_FLOW", "RETRACTION_LENGTH", "RETRACTION_SPEED", "RETRACTION_ZHOP", "MOVE_MATERIAL_0",
    "MOVE_MATERIAL_1", "JERK_XY", "JERK_Z", "XY_MAX_CURRENT", "Z_MAX_CURRENT", "E_CURRENT", "PRINT",
    "FIRMWARE_UPDATE", "REMOVE_MATERIAL", "INSERT_MATERIAL",
};

}  // namespace

TEST_F(Setup, EveryStartUpCallInOrder)
{
    start();
    // Each power getter's answer lands in its own row's item: states that
    // differ from each other and from what the rows held before.
    fn->ethernet_powered = false;
    fn->wifi_powered = true;
    fn->hotspot_enabled = true;
    network_switch("Ethernet").state = EINA_TRUE;
    network_switch("WiFi").state = EINA_FALSE;
    network_switch("Hotspot").state = EINA_FALSE;
    LogCapture log;
    // The toolkit's default free queue holds up to 32 MiB of deleted
    // objects; start-up bounds it.
    Eina_FreeQ *queue = eina_freeq_main_get();
    // Large limits are set first because the queue belongs to the process: an earlier start-up may
    // already have lowered them, and the checks below would then pass without this one doing
    // anything.
    eina_freeq_count_max_set(queue, 256 * 1024);
    eina_freeq_mem_max_set(queue, 32u << 20);
    orvane_setup(&state);
    EXPECT_EQ(eina_freeq_count_max_get(queue), FREE_QUEUE_ITEMS_MAX);
    EXPECT_EQ(eina_freeq_mem_max_get(queue), FREE_QUEUE_BYTES_MAX);
    // 25 printer calls: three general questions and the early PRINT request make 4, then one for
    // each of the 21 keys in metadata_order.
    ASSERT_TRUE(run_until([&] { return fp->svc.calls.size() >= 4 + 21 && fn->svc.calls.size() >= 4 &&
                                       !fs->svc.calls.empty(); }));
    // The wait above ends as soon as enough calls are in. Settling lets surplus ones arrive too,
    // so that the exact comparisons below would show them.
    bus_settle();
    bus_settle();

    std::vector<std::string> printer = {"getError", "getAvailableProcedures", "getActiveProcedures",
                                        "getProcedureMetaData s:\"PRINT\""};
    for (const char *key : metadata_order) printer.push_back(std::string("getProcedureMetaData s:\"") + key + "\"");
    EXPECT_EQ(texts(fp->svc), printer);
    EXPECT_EQ(texts(fn->svc), (std::vector<std::string>{"isEthernetPowered", "isWifiPowered",
                                                         "isHotspotEnabled", "getNetworkServicesInfo b:true"}));
    ASSERT_FALSE(fs->svc.calls.empty());
    EXPECT_EQ(texts(fs->svc)[0], "ListUnitsFiltered as:[s:\"mounted\"]");
    EXPECT_FALSE(log.has(L_CRI, "Harrow D-Bus initialization failed!")) << log.dump();

    EXPECT_NE(state.dbus.conn, nullptr);
    for (int p = PRINTER; p < LAST; p++) EXPECT_NE(state.dbus.proxy[p], nullptr);
    EXPECT_EQ(state.procedures, procedures);
    // The fake records a call before its reply has been handled here, so the switches may change
    // later than the call counts and need a wait of their own.
    EXPECT_TRUE(run_until([&] {
        return !network_switch("Ethernet").state && network_switch("WiFi").state && network_switch("Hotspot").state;
    })) << network_switch("Ethernet").state << network_switch("WiFi").state << network_switch("Hotspot").state;
}

TEST_F(Setup, WiringBindsRecordsAndButtons)
{
    start();
    orvane_setup(&state);
    // Samples of each kind of binding. Spinners and sliders both point into dials, so only the
    // type tells them apart; the last three rows are procedures that must have no record.
    struct { procedure_key key; meta_type type; const void *record; } bound[] = {
        {PROC_FIRMWARE_UPDATE, PROC_META_PROGRESS, &progressbars[PROC_FIRMWARE_UPDATE]},
        {PROC_PRINT, PROC_META_PROGRESS, &progressbars[PROC_PRINT]},
        {PROC_MATERIAL_UNLOAD, PROC_META_PROGRESS, &progressbars[PROC_MATERIAL_UNLOAD]},
        {PROC_MATERIAL_LOAD, PROC_META_PROGRESS, &progressbars[PROC_MATERIAL_LOAD]},
        {PROC_BED_MOVE, PROC_META_SPINNER, &dials[PROC_BED_MOVE]},
        {PROC_MATERIAL_MOVE_1, PROC_META_SPINNER, &dials[PROC_MATERIAL_MOVE_1]},
        {PROC_BED_HEATUP, PROC_META_SLIDER, &dials[PROC_BED_HEATUP]},
        {PROC_CURRENT_E, PROC_META_SLIDER, &dials[PROC_CURRENT_E]},
        {PROC_BED_HOME, PROC_META_NONE, nullptr},
        {PROC_NONE, PROC_META_NONE, nullptr},
        {PROC_MATERIAL_CHANGE, PROC_META_NONE, nullptr},
    };
    for (auto &b : bound) {
        SCOPED_TRACE(b.key);
        EXPECT_EQ(procedure_meta_type_get(&procedures[b.key]), b.type);
        EXPECT_EQ(procedure_meta_data_get(&procedures[b.key]), b.record);
    }
    // Counts over the whole table, so a binding missing or added outside the samples above is
    // noticed as well.
    int with_record = 0;
    for (const auto &p : procedures) with_record += procedure_meta_data_get(&p) != nullptr;
    EXPECT_EQ(with_record, 21);
    for (button_def *b : all_buttons) {
        ASSERT_NE(b, nullptr);
        // The callbacks hold the address of state itself, so state has to outlive any button
        // press.
        EXPECT_EQ(b->cb.data, &state) << (b->text ? b->text : "");
    }
    // The dial records get the printer's values once the replies are in.
    fake_printer_meta_set(fp, "HEATUP_BED", "target", fake_meta_value::dbl(60));
    fake_printer_meta_set(fp, "HEATUP_BED", "current", fake_meta_value::dbl(21.5));
    // Asks again, because start-up's own requests may have been answered before the two values
    // were set.
    procedure_meta_getall();
    // "current" lands in value_end and "target" in value. 21.5 has an exact binary form, so
    // comparing with == is sound.
    EXPECT_TRUE(run_until([&] { return dials[PROC_BED_HEATUP].value_end == 21.5; }));
    EXPECT_DOUBLE_EQ(dials[PROC_BED_HEATUP].value, 60);
}

// A service the bus library cannot make an object for: the phase stops
// there with its message, and what was made before stays usable.
TEST_F(Setup, ObjectsThatCannotBeMade)
{
    // The printer column says whether the printer object exists after the failure. It is missing
    // when systemd fails and present when network fails, which fits the order systemd, printer,
    // network.
    struct { const char *name; service_idx idx; std::vector<const char *> lines; bool printer; } cases[] = {
        {"printer", SERVICE_PRINTER, {"Could not get nl.quorvel.printer object."}, false},
        {"network", SERVICE_NETWORK, {"Could not get nl.quorvel.network object."}, true},
        {"systemd", SERVICE_SYSTEMD, {"Could not get org.freedesktop.systemd1 object."}, false},
    };
    start();
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's change, so that one service at a time is refused.
        memcpy(orvane_services, saved_services, sizeof saved_services);
        orvane_services[c.idx].bus = nullptr;   // refused by the bus library
        // The fakes live through all three cases and keep their records, so each case measures
        // growth from here and not totals.
        size_t printer_calls = fp->svc.calls.size();
        size_t systemd_calls = fs->svc.calls.size();
        LogCapture log;
        orvane_setup(&state);
        for (const char *line : c.lines) EXPECT_TRUE(log.has(L_WRN, line)) << log.dump();
        EXPECT_TRUE(log.has(L_CRI, "Harrow D-Bus initialization failed!")) << log.dump();
        EXPECT_EQ(state.dbus.proxy[PRINTER] != nullptr, c.printer);
        EXPECT_EQ(state.dbus.proxy[NETWORK], nullptr);
        if (c.printer) {
            // The printer steps still run without the network.
            EXPECT_TRUE(run_until([&] { return fp->svc.calls.size() >= printer_calls + 4 + 21; }));
        }
        bus_settle();
        bus_settle();
        // The mount subscription is made only after a whole connection phase.
        EXPECT_EQ(fs->svc.calls.size(), systemd_calls);
        orvane_shutdown(&state);
        // Starts the next case with null proxies; a pointer left from this one could satisfy or
        // spoil its checks.
        state = orvane_data{};
    }
}

// The services not running at all: the objects are made, every call is
// answered with an error by the bus, and nothing crashes.
TEST_F(Setup, ServicesAbsent)
{
    start(false, false);
    LogCapture log;
    orvane_setup(&state);
    // The text names the printer, so errors about the network do not count towards the four.
    EXPECT_TRUE(run_until([&] { return log.count(EINA_LOG_LEVEL_ERR,
        "org.freedesktop.DBus.Error.ServiceUnknown The name nl.quorvel.printer was not provided by any .service files") >= 4; }))
        << log.dump();
    EXPECT_NE(state.dbus.proxy[PRINTER], nullptr);
    // An object can be made for a name nobody owns; only the calls on it fail, so the connection
    // phase still counts as complete.
    EXPECT_FALSE(log.has(L_CRI, "Harrow D-Bus initialization failed!"));
}

// The job chosen last is the program's until it ends: shutting down gives
// its address and name back.
TEST_F(Setup, ShutdownReleasesTheChosenJobAndTheNetworkList)
{
    start();
    orvane_setup(&state);
    // The job name is the path without its directory and extension: "/media/usb0/benchy.gcode"
    // gives "benchy".
    orvane_print_data_set(&state.print, "/media/usb0/benchy.gcode");
    ASSERT_STREQ(state.print.jobname, "benchy");
    ASSERT_NE(state.print.url, nullptr);
    // The list must have arrived before shutdown, or the null check at the end would pass with
    // nothing released.
    ASSERT_TRUE(run_until([&] { return network_current() != nullptr; }));
    orvane_shutdown(&state);
    EXPECT_EQ(state.print.jobname, nullptr);
    EXPECT_EQ(state.print.url, nullptr);
    EXPECT_EQ(network_current(), nullptr) << "points into a released list";
}
