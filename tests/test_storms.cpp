// Storms from outside: 10,000 signals of one kind. Each kind that makes the
// program ask a service something costs at most one request in flight and
// one more after its reply; the others cost none. Meanwhile a request of
// another kind (a dial's metadata) is answered in its normal time, and the
// program's own heap ends where it started.
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "heap_count.h"
#include "network/network.h"
#include "printer/procedures.h"
#include "robust_world.h"
#include "storage/mounts.h"
#include "fake_disks.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

constexpr int STORM = 10000;

// Holds the calls of one member unanswered until the test lets them go.
struct held_calls {
    std::vector<Eldbus_Message *> calls;
    ~held_calls()
    {
        for (Eldbus_Message *m : calls) eldbus_message_unref(m);
    }
};

struct Storms : RobustWorld {
    void TearDown() override
    {
        RobustWorld::TearDown();
        fake_disks::uninstall();
    }

    // Runs the loop until every message fake sent so far has been handled:
    // its answer to one more call comes after all of them.
    void settle(fake_service &svc, const char *member)
    {
        size_t before = fake_calls_of(svc, member).size();
        bool done = false;
        Eldbus_Object *obj = eldbus_object_get(state.dbus.conn, svc.bus_name.c_str(), svc.path.c_str());
        Eldbus_Proxy *proxy = eldbus_proxy_get(obj, svc.interface.c_str());
        Eldbus_Message *call = eldbus_proxy_method_call_new(proxy, member);
        if (strcmp(member, "ListUnitsFiltered") == 0) {
            Eldbus_Message_Iter *states = nullptr;
            eldbus_message_iter_arguments_append(eldbus_message_iter_get(call), "as", &states);
            eldbus_message_iter_container_close(eldbus_message_iter_get(call), states);
        }
        eldbus_proxy_send(proxy, call, [](void *d, const Eldbus_Message *, Eldbus_Pending *) {
            *static_cast<bool *>(d) = true;
        }, &done, -1);
        ASSERT_TRUE(run_until([&] { return done; }, 60.0));
        ASSERT_EQ(fake_calls_of(svc, member).size(), before + 1);
        eldbus_object_unref(obj);
    }

    // Sends STORM signals in bursts of BURST, each burst handled before the
    // next: the fakes' connection writes only what its socket takes at once
    // and the rest waits for its next send, so a larger burst would stall
    // in the fake, not in the program.
    static constexpr int BURST = 100;
    void storm(fake_service &svc, const char *ping, const std::function<void(int)> &fire)
    {
        for (int i = 0; i < STORM;) {
            for (int k = 0; k < BURST && i < STORM; k++, i++) fire(i);
            settle(svc, ping);
        }
    }

    // Asks the printer for a dial's metadata through the program's own
    // connection and returns the seconds the answer took.
    double metadata_round_trip()
    {
        bool done = false;
        auto t0 = std::chrono::steady_clock::now();
        eldbus_proxy_call(procedures_proxy_get(), "getProcedureMetaData", [](void *d, const Eldbus_Message *, Eldbus_Pending *) {
            *static_cast<bool *>(d) = true;
        }, &done, 5000, "s", "HEATUP_BED");
        EXPECT_TRUE(run_until([&] { return done; }, 10.0));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
};

}  // namespace

// The network list: while a list request is out, a storm of change signals
// only marks the list stale; its reply brings exactly one more request.
TEST_F(Storms, NetworkChangesCostOneRequestInFlightAndOneMore)
{
    start_up();
    held_calls held;
    fn->svc.overrides["getNetworkServicesInfo"] = [&held](const Eldbus_Message *call) -> Eldbus_Message * {
        held.calls.push_back(eldbus_message_ref(const_cast<Eldbus_Message *>(call)));
        return nullptr;
    };
    auto release = [&] {
        for (Eldbus_Message *call : held.calls) {
            Eldbus_Message *reply = eldbus_message_method_return_new(call);
            Eldbus_Message_Iter *array = nullptr;
            eldbus_message_iter_arguments_append(eldbus_message_iter_get(reply), "a(ossssybbbssas)", &array);
            for (const fake_network_service &s : fn->services) fake_network_append_service(array, s);
            eldbus_message_iter_container_close(eldbus_message_iter_get(reply), array);
            eldbus_connection_send(fn->svc.conn, reply, nullptr, nullptr, -1);
            eldbus_message_unref(call);
        }
        held.calls.clear();
    };
    auto list_calls = [&] { return fake_calls_of(fn->svc, "getNetworkServicesInfo").size(); };

    size_t before = list_calls();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "first storm" : "second storm");
        heap_counts start = heap_count();
        fake_network_emit_info_changed(fn);
        ASSERT_TRUE(run_until([&] { return list_calls() == before + 1; }));
        storm(fn->svc, "isHotspotEnabled", [&](int) { fake_network_emit_info_changed(fn); });
        EXPECT_EQ(list_calls(), before + 1) << "the storm asked nothing while a request was out";
        EXPECT_LT(metadata_round_trip(), 1.0) << "a dial's request waits behind nothing";

        fn->services[0].ipv4 = "10.7.7." + std::to_string(round);
        release();
        ASSERT_TRUE(run_until([&] { return list_calls() == before + 2; })) << "one more for the storm";
        release();
        ASSERT_TRUE(run_until([&] { return network_current() && fn->services[0].ipv4 == network_current()[0].ipv4; }));
        RobustWorld::settle();
        EXPECT_EQ(list_calls(), before + 2);
        before = list_calls();
        heap_counts end = heap_count();
        if (round == 1 && start.own >= 0) {
            EXPECT_LT(end.own - start.own, 16 * 1024) << "own heap after the storm";
        }
    }
}

// Storms that ask nothing of any service: power switches and unit news of
// a unit already tracked (its one record is not checked again).
TEST_F(Storms, SignalsThatAskNothingStayThatWay)
{
    fake_disks::install({{"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"}});
    fake_unit *u = fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0", "success", false);
    start_up();
    ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == 1 && mounts_in_flight() == 0; }));

    struct kind {
        const char *name;
        std::function<void(int)> fire;
        std::function<size_t()> requests;
        fake_service *svc;
        const char *ping;
    } storms[] = {
        {"Wi-Fi power", [&](int i) { fake_network_emit_wifi_power(fn, i % 2 == 0); },
         [&] { return fn->svc.calls.size(); }, &fn->svc, "isHotspotEnabled"},
        {"unit news of a tracked unit", [&](int) { fake_systemd_emit_unit_new(fs, u->name, u->path); },
         [&] { return fs->property_reads.size() + fs->svc.calls.size(); }, &fs->svc, "ListUnitsFiltered"},
    };
    for (kind &s : storms) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 2; round++) {
            heap_counts start = heap_count();
            size_t before = s.requests();
            storm(*s.svc, s.ping, s.fire);
            EXPECT_EQ(s.requests(), before + STORM / BURST) << "only the test's own calls";
            EXPECT_LT(metadata_round_trip(), 1.0);
            heap_counts end = heap_count();
            if (round == 1 && start.own >= 0) {
                EXPECT_LT(end.own - start.own, 16 * 1024);
            }
        }
    }
    EXPECT_EQ(eina_list_count(state.mounts), 1u);
    EXPECT_EQ(network_switch("WiFi").state, EINA_FALSE) << "the last of the power storm";
}

// News of 10,000 different units: each is checked, a few reads at a time,
// and a dial's request made during the storm is answered in its normal
// time.
TEST_F(Storms, NewUnitsAreCheckedAFewAtATime)
{
    start_up();
    ASSERT_TRUE(run_until([&] { return mounts_in_flight() == 0; }));
    unsigned peak = 0;
    double metadata = 0;
    LogCapture log;
    for (int i = 0; i < STORM;) {
        for (int k = 0; k < BURST && i < STORM; k++, i++) {
            std::string name = "media-unit" + std::to_string(i) + ".mount";
            fake_systemd_emit_unit_new(fs, name, fake_systemd_unit_path(name));
        }
        // Every signal of the burst has been taken in once systemd's answer
        // to a later call is; the units have no objects, so each check ends
        // with its first read.
        if (mounts_reads_out() > peak) peak = mounts_reads_out();
        settle(fs->svc, "ListUnitsFiltered");
        ASSERT_TRUE(run_until([&] {
            if (mounts_reads_out() > peak) peak = mounts_reads_out();
            return mounts_in_flight() == 0;
        }, 30.0)) << i;
        if (i == STORM / 2) metadata = metadata_round_trip();
    }
    EXPECT_LE(peak, 8u) << "reads on the bus at once";
    EXPECT_GT(peak, 0u);
    EXPECT_LT(metadata, 1.0);
    EXPECT_EQ(eina_list_count(state.mounts), 0u);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Medium inserted (media-unit9999.mount)"));
    EXPECT_FALSE(log.contains("LimitsExceeded"));
}

// 10,000 error reports of one code keep one page (showing the newest
// text); reports of many codes keep the newest eight; none asks the
// printer anything.
TEST_F(Storms, ErrorReportsKeepTheirPagesBounded)
{
    start_up();
    auto error_pages = [&] {
        size_t n = 0;
        for (navi_page_state s : states()) n += s == PAGE_ERROR;
        return n;
    };
    size_t asked = fp->svc.calls.size();
    for (int i = 0; i < STORM;) {
        for (int k = 0; k < BURST && i < STORM; k++, i++)
            fake_printer_emit_error(fp, 1, 42, ("report " + std::to_string(i)).c_str());
        settle(fp->svc, "getError");
    }
    ASSERT_TRUE(run_until([&] { return error_pages() == 1; }));
    EXPECT_EQ(find_by_text(top_content(), "Printer error 42.<br>report 9999") != nullptr, true);
    EXPECT_EQ(fp->svc.calls.size(), asked + STORM / BURST) << "only the test's own calls";
    EXPECT_LT(metadata_round_trip(), 1.0);

    for (int code = 100; code < 200; code++) fake_printer_emit_error(fp, 1, static_cast<uint16_t>(code), "other");
    settle(fp->svc, "getError");
    RobustWorld::settle();
    EXPECT_LE(error_pages(), 8u);
    // 101 pages (code 42's and a hundred new ones) for eight places: the
    // newest counts the 93 that went.
    EXPECT_NE(find_by_text(top_content(), "Printer error 199.<br>other<br>93 older errors not shown."), nullptr);
}
