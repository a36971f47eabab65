// The network state client against the simulated network service on the
// test's private bus.
#include <cstring>
#include <string>
#include <vector>

#include <Eldbus.h>
#include <gtest/gtest.h>

#include "app/orvane_data.h"
#include "fake_network.h"
#include "harness.h"
#include "network_fixture.h"
#include "network/network.h"
#include "ui/item_list.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {
// Two fixtures over the same set-up. Tests on NetworkBus talk to the simulated service through the
// bare proxy, so they pin down the wire format that the client tests then rely on.
struct NetworkBus : NetworkFixture {};
// The log capture is a member, so each test gets a new one, in place before SetUp runs. Lines from
// set-up can already be in it, which is why tests that count lines clear it first.
struct NetworkClient : NetworkFixture {
    LogCapture log;
};
}  // namespace

TEST_F(NetworkBus, FakeServiceAnswersTheInterface)
{
    std::vector<std::string> records;
    auto read_list = [](void *data, const Eldbus_Message *msg, Eldbus_Pending *) {
        auto *out = static_cast<std::vector<std::string> *>(data);
        Eldbus_Message_Iter *array = nullptr, *rec = nullptr;
        ASSERT_STREQ(eldbus_message_signature_get(msg), "a(ossssybbbssas)");
        ASSERT_TRUE(eldbus_message_arguments_get(msg, "a(ossssybbbssas)", &array));
        while (eldbus_message_iter_get_and_next(array, 'r', &rec)) {
            const char *path, *state, *error, *ssid, *tech, *ipv4, *ipv6;
            unsigned char strength;
            Eina_Bool fav, imm, autoc;
            Eldbus_Message_Iter *sec = nullptr;
            ASSERT_TRUE(eldbus_message_iter_arguments_get(rec, "ossssybbbssas", &path, &state, &error, &ssid,
                                                          &tech, &strength, &fav, &imm, &autoc, &ipv4, &ipv6,
                                                          &sec));
            std::string line = std::string(path) + " " + tech + " " + ssid + " " + ipv4 + " " +
                               std::to_string(strength);
            const char *t;
            while (eldbus_message_iter_get_and_next(sec, 's', &t)) line += std::string(" ") + t;
            out->push_back(line);
        }
    };
    eldbus_proxy_call(proxy, "getNetworkServicesInfo", read_list, &records, -1, "b", EINA_TRUE);
    ASSERT_TRUE(run_until([&] { return records.size() == 3; }));
    EXPECT_EQ(records[0], "/net/connman/service/ethernet_0011223344_cable ethernet  192.168.1.10 0");
    EXPECT_EQ(records[1], "/net/connman/service/wifi_0011223344_776f726b73686f70_managed_psk wifi workshop "
                          "10.0.0.5 80 psk");
    EXPECT_EQ(records[2], "/net/connman/service/wifi_0011223344_6775657374_managed_none wifi guest  40 none");

    signal_seen wifi;
    eldbus_proxy_signal_handler_add(proxy, "WifiPowerChanged", store_signal, &wifi);
    ASSERT_TRUE(bus_settle());
    reply_text set;
    eldbus_proxy_call(proxy, "setWifiPower", store_reply, &set, -1, "b", EINA_FALSE);
    ASSERT_TRUE(run_until([&] { return set.done && wifi.count == 1; })) << set.done << " " << wifi.count << set.error;
    EXPECT_EQ(set.error, "");
    EXPECT_EQ(set.signature, "");
    EXPECT_EQ(wifi.body, "b:false");
    EXPECT_FALSE(fn->wifi_powered);

    reply_text get;
    eldbus_proxy_call(proxy, "isWifiPowered", store_reply, &get, -1, "");
    ASSERT_TRUE(run_until([&] { return get.done; }));
    EXPECT_EQ(get.body, "b:false");

    reply_text conn_reply;
    fn->connect_result = false;
    eldbus_proxy_call(proxy, "connectWifiNetwork", store_reply, &conn_reply, -1, "os",
                      "/net/connman/service/x", "");
    ASSERT_TRUE(run_until([&] { return conn_reply.done; }));
    EXPECT_EQ(conn_reply.body, "b:false");
    auto calls = fake_calls_of(fn->svc, "connectWifiNetwork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, "o:\"/net/connman/service/x\" s:\"\"");
}

TEST_F(NetworkClient, ListReplyBuildsTerminatedArrayInReplyOrder)
{
    // Before the first reply the current list is null, not an empty array, so callers have to
    // check for it.
    EXPECT_EQ(network_current(), nullptr);
    request_list();
    ASSERT_NE(network_current(), nullptr);
    auto list = entries();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0]->obj_path, "/net/connman/service/ethernet_0011223344_cable");
    EXPECT_EQ(list[0]->tech, TECH_ETHERNET);
    EXPECT_STREQ(list[0]->ipv4, "192.168.1.10");
    EXPECT_STREQ(list[0]->ipv6, "fe80::211:22ff:fe33:4455");
    // A missing SSID is an empty string and not null, because the text lives in an array inside
    // the entry.
    EXPECT_STREQ(list[0]->ssid, "");
    EXPECT_EQ(list[1]->tech, TECH_WIFI);
    EXPECT_STREQ(list[1]->ssid, "workshop");
    EXPECT_STREQ(list[1]->ipv4, "10.0.0.5");
    EXPECT_STREQ(list[2]->ssid, "guest");
    EXPECT_STREQ(list[2]->ipv4, "");
    // The array carries no length: it ends at the first entry whose obj_path is null, here index 3
    // after three networks.
    EXPECT_EQ(network_current()[3].obj_path, nullptr);
    EXPECT_EQ(network_list_alive(), 1u);
}

// Replies of every length around the array's growth steps, up to a few
// thousand: every record kept in order, the array always terminated. 5,000
// records make a reply of about 700 KiB, more than a socket takes at once.
TEST_F(NetworkClient, ListRepliesOfAnyLengthKeepEveryRecord)
{
    // 7, 8, 9 and 15, 16, 17 step across 8 and 16 one record at a time. The sizes run in one test,
    // so each reply also replaces the list of the size before it.
    for (size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 1000u, 5000u}) {
        SCOPED_TRACE(n);
        fn->services.clear();
        for (size_t i = 0; i < n; i++) {
            sim::fake_network_service svc;
            svc.obj_path = "/net/connman/service/wifi_" + std::to_string(i);
            svc.tech = "wifi";
            svc.ssid = "net" + std::to_string(i);
            fn->services.push_back(svc);
        }
        request_list();
        auto list = entries();
        ASSERT_EQ(list.size(), n);
        // Long lists are sampled at every 97th record to keep the run short. With 5000 records
        // that checks 0, 97 and so on up to 4947, so the last record gets its own check below.
        for (size_t i = 0; i < n; i += (n > 20 ? 97 : 1)) EXPECT_EQ(list[i]->ssid, "net" + std::to_string(i));
        EXPECT_EQ(list[n - 1]->ssid, "net" + std::to_string(n - 1));
        EXPECT_EQ(network_current()[n].obj_path, nullptr);
        // The end marker must be cleared beyond its path too: text left in it would mean the slot
        // was never initialised.
        EXPECT_EQ(network_current()[n].ssid[0], '\0');
    }
}

TEST_F(NetworkClient, RecordFieldsAreClassifiedAndCut)
{
    struct row {
        const char *name;
        std::string tech_text, ssid, ipv4, ipv6;
        network_tech tech;
        std::string want_ssid, want_ipv4, want_ipv6;
    };
    // Values at or just over the field limits: 32 bytes of SSID fit whole, the 16 characters of
    // ip16 are cut to 15, and the 45 of ip6_45 to 39. ssid_utf8 is 33 bytes long, so a plain cut
    // at 32 would leave half a character; the expected text is therefore the 31 letters alone.
    const std::string ssid32(32, 's'), ip16 = "123.123.123.1234", ip6_45(45, 'f');
    // 31 ASCII bytes and a two-byte character: the character does not fit.
    const std::string ssid_utf8 = std::string(31, 'a') + "\xC3\xA9";
    // Technology names match by exact case, so "Ethernet" and "WIFI" come out as TECH_UNKNOWN.
    // Such a record still stays in the list with its other fields filled in.
    const std::vector<row> rows = {
        {"ethernet", "ethernet", "", "192.168.1.2", "::1", TECH_ETHERNET, "", "192.168.1.2", "::1"},
        {"wifi", "wifi", "home", "10.0.0.9", "", TECH_WIFI, "home", "10.0.0.9", ""},
        {"capitals", "Ethernet", "", "1.1.1.1", "", TECH_UNKNOWN, "", "1.1.1.1", ""},
        {"wifi in capitals", "WIFI", "x", "", "", TECH_UNKNOWN, "x", "", ""},
        {"other technology", "bluetooth", "", "", "", TECH_UNKNOWN, "", "", ""},
        {"empty technology", "", "", "", "", TECH_UNKNOWN, "", "", ""},
        {"ssid of 32 bytes", "wifi", ssid32, "", "", TECH_WIFI, ssid32, "", ""},
        {"ssid too long", "wifi", ssid32 + "tail", "", "", TECH_WIFI, ssid32, "", ""},
        {"ssid cut on a character", "wifi", ssid_utf8, "", "", TECH_WIFI, std::string(31, 'a'), "", ""},
        {"ipv4 too long", "ethernet", "", ip16, "", TECH_ETHERNET, "", ip16.substr(0, 15), ""},
        {"ipv6 too long", "ethernet", "", "", ip6_45, TECH_ETHERNET, "", "", ip6_45.substr(0, 39)},
    };
    fn->services.clear();
    for (size_t i = 0; i < rows.size(); i++) {
        fake_network_service s;
        // The row number goes into the path, so the path check further down proves that entry i
        // really came from row i.
        s.obj_path = "/service/n" + std::to_string(i);
        s.tech = rows[i].tech_text;
        s.ssid = rows[i].ssid;
        s.ipv4 = rows[i].ipv4;
        s.ipv6 = rows[i].ipv6;
        fn->services.push_back(s);
    }
    request_list();
    auto list = entries();
    ASSERT_EQ(list.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(list[i]->obj_path, "/service/n" + std::to_string(i));
        EXPECT_EQ(list[i]->tech, rows[i].tech);
        EXPECT_EQ(list[i]->ssid, rows[i].want_ssid);
        EXPECT_EQ(list[i]->ipv4, rows[i].want_ipv4);
        EXPECT_EQ(list[i]->ipv6, rows[i].want_ipv6);
    }
}

TEST_F(NetworkClient, BadListRepliesLeaveTheListInPlace)
{
    request_list();
    // Kept for its address: a rejected reply must leave this very array current, not an equal copy
    // of it.
    const network_data *before = network_current();
    ASSERT_NE(before, nullptr);

    // Makes a reply builder whose body is one array with the given element signature. The inner
    // lambda captures by value because it is stored in the overrides and runs later, when the call
    // arrives. The array is closed before the reply is returned, since an open container leaves
    // the message incomplete.
    auto body = [](const char *signature, std::function<void(Eldbus_Message_Iter *)> fill) {
        return [signature, fill](const Eldbus_Message *call) {
            Eldbus_Message *reply = eldbus_message_method_return_new(call);
            Eldbus_Message_Iter *main = eldbus_message_iter_get(reply);
            Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', signature);
            fill(array);
            eldbus_message_iter_container_close(main, array);
            return reply;
        };
    };
    const auto wifi = fake_network_default_services()[1];
    struct row {
        const char *name;
        reply_builder reply;
        // A negative level means that no log line is expected. Eina's own levels start at 0 for
        // critical, so -1 cannot be mistaken for one of them.
        int level;
        std::string message;
    };
    const std::vector<row> rows = {
        {"error reply",
         [](const Eldbus_Message *call) {
             return eldbus_message_error_new(call, "nl.quorvel.Error.Busy", "scanning");
         },
         EINA_LOG_LEVEL_ERR, "nl.quorvel.Error.Busy scanning"},
        {"empty array", body("(ossssybbbssas)", [](Eldbus_Message_Iter *) {}), -1, ""},
        {"records without security list",
         body("(ossssybbbss)",
              [](Eldbus_Message_Iter *array) {
                  // D-Bus takes no content signature for a struct, hence the null; its type
                  // follows from the values appended to it.
                  Eldbus_Message_Iter *rec = eldbus_message_iter_container_new(array, 'r', nullptr);
                  eldbus_message_iter_arguments_append(rec, "ossssybbbss", "/s/1", "idle", "", "x", "wifi", 1,
                                                       EINA_FALSE, EINA_FALSE, EINA_FALSE, "", "");
                  eldbus_message_iter_container_close(array, rec);
              }),
         EINA_LOG_LEVEL_ERR,
         "Message content does not match expected \"a(ossssybbbssas)\" signature. (a(ossssybbbss))"},
        {"array of strings", body("s", [](Eldbus_Message_Iter *array) {
             eldbus_message_iter_basic_append(array, 's', "/s/1");
         }),
         EINA_LOG_LEVEL_ERR, "Message content does not match expected \"a(ossssybbbssas)\" signature. (as)"},
        {"extra trailing argument",
         [wifi](const Eldbus_Message *call) {
             Eldbus_Message *reply = eldbus_message_method_return_new(call);
             Eldbus_Message_Iter *main = eldbus_message_iter_get(reply);
             Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', "(ossssybbbssas)");
             // The array itself is well formed and just a boolean follows it. The row shows that
             // the whole signature has to match, not merely its beginning.
             fake_network_append_service(array, wifi);
             eldbus_message_iter_container_close(main, array);
             eldbus_message_iter_basic_append(main, 'b', EINA_TRUE);
             return reply;
         },
         EINA_LOG_LEVEL_ERR,
         "Message content does not match expected \"a(ossssybbbssas)\" signature. (a(ossssybbbssas)b)"},
        {"empty body", [](const Eldbus_Message *call) { return eldbus_message_method_return_new(call); },
         EINA_LOG_LEVEL_ERR, "Message content does not match expected \"a(ossssybbbssas)\" signature. ()"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Assigning to the same key replaces the builder of the row before, so each request meets
        // exactly one kind of bad reply.
        fn->svc.overrides["getNetworkServicesInfo"] = r.reply;
        log.clear();
        request_list();
        EXPECT_EQ(network_current(), before);
        auto list = entries();
        ASSERT_EQ(list.size(), 3u);
        EXPECT_STREQ(list[1]->ssid, "workshop");
        if (r.level >= 0) {
            EXPECT_EQ(log.count(r.level, r.message), 1) << log.dump();
        }
        // Counts all captured lines, not just the expected one: a bad reply logs a single line,
        // and the empty array is passed over silently while the old list stays.
        EXPECT_EQ(log.ours().size(), r.level >= 0 ? 1u : 0u) << log.dump();
        EXPECT_EQ(network_list_alive(), 1u);
    }
}

TEST_F(NetworkClient, ChangeSignalAsksForTheListOnce)
{
    eldbus_proxy_signal_handler_add(proxy, "networkServiceInfoChanged", on_signal_network_info_changed_ret, &state);
    request_list();
    const network_data *first = network_current();
    fn->services.resize(1);
    fn->services[0].ipv4 = "192.168.1.77";
    size_t asked = fake_calls_of(fn->svc, "getNetworkServicesInfo").size();
    fake_network_emit_info_changed(fn);
    ASSERT_TRUE(run_until([&] { return network_current() != first; }));
    ASSERT_TRUE(bus_settle());
    auto calls = fake_calls_of(fn->svc, "getNetworkServicesInfo");
    ASSERT_EQ(calls.size(), asked + 1);
    EXPECT_EQ(calls.back().args, "b:true");
    auto list = entries();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->ipv4, "192.168.1.77");
    // The replaced array is gone: nothing refers to it.
    EXPECT_EQ(network_list_alive(), 1u);
}

TEST_F(NetworkClient, ReplacedArrayLivesWhileReferenced)
{
    request_list();
    auto held = network_list_ref(network_current());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->data(), network_current());
    const network_data *old = network_current();
    fn->services[1].ssid = "renamed";
    request_list();
    ASSERT_NE(network_current(), old);
    EXPECT_EQ(network_list_alive(), 2u);
    // The held array is untouched by the new reply.
    EXPECT_STREQ(held->entries[1].ssid, "workshop");
    EXPECT_STREQ(network_current()[1].ssid, "renamed");
    // A reference is only given for the current array.
    EXPECT_EQ(network_list_ref(old), nullptr);
    network_data foreign[1]{};
    EXPECT_EQ(network_list_ref(foreign), nullptr);
    held.reset();
    EXPECT_EQ(network_list_alive(), 1u);
    network_shutdown();
    EXPECT_EQ(network_list_alive(), 0u);
}

namespace {

// The three switches as the NETWORK menu's check rows carry them.
struct switch_row {
    const char *signal;
    const char *getter;
    // A pointer to member lets one loop read a different flag of the fake for each row, as
    // fn->*field.
    bool fake_network::*field;
    void (*emit)(fake_network *, bool);
};
const switch_row switch_rows[] = {
    {"EthernetPowerChanged", "isEthernetPowered", &fake_network::ethernet_powered, fake_network_emit_ethernet_power},
    {"WifiPowerChanged", "isWifiPowered", &fake_network::wifi_powered, fake_network_emit_wifi_power},
    {"HotspotEnabledChanged", "isHotspotEnabled", &fake_network::hotspot_enabled, fake_network_emit_hotspot},
};

}  // namespace

TEST_F(NetworkClient, SwitchRowsFollowGettersAndSignals)
{
    list_item items[3] = {};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(switch_rows[i].getter);
        items[i].type = LIST_ITEM_CHECK;
        items[i].state = !(fn->*switch_rows[i].field);
        eldbus_proxy_signal_handler_add(proxy, switch_rows[i].signal, on_signal_network_power_changed_ret, &items[i]);
        eldbus_proxy_call(proxy, switch_rows[i].getter, on_method_is_network_powered_ret, &items[i], -1, "");
        bool want = fn->*switch_rows[i].field;
        ASSERT_TRUE(run_until([&] { return items[i].state == want; }));
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, std::string(switch_rows[i].getter) + " is now " +
                                                     (want ? "1" : "0")))
            << log.dump();
    }
    // With no page open, a signal changes only the stored state.
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(switch_rows[i].signal);
        for (bool on : {false, true, false}) {
            std::string line = std::string(switch_rows[i].signal) + " is now " + (on ? "1" : "0");
            int seen = log.count(EINA_LOG_LEVEL_INFO, line);
            switch_rows[i].emit(fn, on);
            ASSERT_TRUE(run_until([&] { return log.count(EINA_LOG_LEVEL_INFO, line) == seen + 1; }));
            EXPECT_EQ(items[i].state, on);
            EXPECT_EQ(items[i]._widget, nullptr);
        }
    }
    // An open check follows too, and does not echo the change to the service.
    TestWindow w;
    Evas_Object *list = orvane_item_list_add(w.win);
    Evas_Object *check = orvane_item_list_append(list, nullptr, "WiFi", &items[1], nullptr, nullptr);
    orvane_item_list_go(list);
    ASSERT_EQ(items[1]._widget, check);
    EXPECT_FALSE(elm_check_state_get(check));
    size_t sets = fake_calls_of(fn->svc, "setWifiPower").size();
    fake_network_emit_wifi_power(fn, true);
    ASSERT_TRUE(run_until([&] { return elm_check_state_get(check) == EINA_TRUE; }));
    EXPECT_TRUE(items[1].state);
    ASSERT_TRUE(bus_settle());
    EXPECT_EQ(fake_calls_of(fn->svc, "setWifiPower").size(), sets);
    evas_object_del(list);
    EXPECT_EQ(items[1]._widget, nullptr);
}

TEST_F(NetworkClient, BadSwitchMessagesLeaveTheRowAlone)
{
    list_item item{LIST_ITEM_CHECK, {EINA_TRUE}, nullptr};
    eldbus_proxy_signal_handler_add(proxy, "WifiPowerChanged", on_signal_network_power_changed_ret, &item);
    ASSERT_TRUE(bus_settle());
    struct row {
        const char *name;
        std::function<void()> send;
        std::string message;
    };
    const std::vector<row> rows = {
        {"signal without body", [&] { fake_emit(fn->svc, "WifiPowerChanged", nullptr); },
         "Failed to get networking state."},
        {"signal with an integer", [&] { fake_emit_args(fn->svc, "WifiPowerChanged", "i", 0); },
         "Failed to get networking state."},
        {"signal with two booleans",
         [&] { fake_emit_args(fn->svc, "WifiPowerChanged", "bb", EINA_FALSE, EINA_FALSE); },
         "Failed to get networking state."},
        {"getter answering a string",
         [&] {
             fn->svc.overrides["isWifiPowered"] = [](const Eldbus_Message *call) {
                 Eldbus_Message *reply = eldbus_message_method_return_new(call);
                 eldbus_message_arguments_append(reply, "s", "off");
                 return reply;
             };
             eldbus_proxy_call(proxy, "isWifiPowered", on_method_is_network_powered_ret, &item, -1, "");
         },
         "Failed to get networking state."},
        {"getter error",
         [&] {
             fn->svc.overrides["isWifiPowered"] = [](const Eldbus_Message *call) {
                 return eldbus_message_error_new(call, "nl.quorvel.Error.NoDevice", "no wifi adapter");
             };
             eldbus_proxy_call(proxy, "isWifiPowered", on_method_is_network_powered_ret, &item, -1, "");
         },
         "nl.quorvel.Error.NoDevice no wifi adapter"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        log.clear();
        r.send();
        ASSERT_TRUE(run_until([&] { return log.count(EINA_LOG_LEVEL_ERR, r.message) == 1; })) << log.dump();
        EXPECT_TRUE(item.state);
        EXPECT_FALSE(log.contains("is now"));
    }
}

TEST_F(NetworkClient, ConnectSendsPathAndEmptyString)
{
    EXPECT_EQ(network_connect_wifi(nullptr), nullptr);
    network_data no_path{};
    no_path.tech = TECH_WIFI;
    EXPECT_EQ(network_connect_wifi(&no_path), nullptr);
    char bad_path[] = "/net/connman/service/wifi name";
    network_data bad{};
    bad.obj_path = bad_path;
    EXPECT_EQ(network_connect_wifi(&bad), nullptr);
    ASSERT_TRUE(bus_settle());
    EXPECT_TRUE(fake_calls_of(fn->svc, "connectWifiNetwork").empty());

    request_list();
    const network_data &guest = network_current()[2];
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected);
        fn->connect_result = connected;
        log.clear();
        size_t sent = fake_calls_of(fn->svc, "connectWifiNetwork").size();
        EXPECT_NE(network_connect_wifi(&guest), nullptr);
        ASSERT_TRUE(run_until([&] { return log.ours().size() == 1; })) << log.dump();
        auto calls = fake_calls_of(fn->svc, "connectWifiNetwork");
        ASSERT_EQ(calls.size(), sent + 1);
        EXPECT_EQ(calls.back().signature, "os");
        EXPECT_EQ(calls.back().args, "o:\"/net/connman/service/wifi_0011223344_6775657374_managed_none\" s:\"\"");
        if (connected) {
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, "Ran connectWifiNetwork successfully."));
        } else {
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_WARN, "connectWifiNetwork failed to run."));
        }
    }
}

// What joining a network takes and how far it is: the security list gives
// one flag (ConnMan's "none" is an open network), the state is kept as
// the service wrote it.
TEST_F(NetworkClient, SecurityListAndStateAreKept)
{
    struct row {
        const char *name;
        std::vector<std::string> security;
        std::string state;
        bool secured;
    };
    const row rows[] = {
        {"empty_list_is_open", {}, "idle", false},
        {"none_is_open", {"none"}, "online", false},
        {"psk", {"psk"}, "ready", true},
        {"wps_next_to_none", {"none", "wps"}, "failure", true},
        {"ieee8021x", {"ieee8021x"}, "association", true},
        {"state_cut_to_its_field", {"psk"}, "configuration-and-more-words", true},
    };
    fn->services.clear();
    for (const row &r : rows) {
        fake_network_service s;
        // The row name becomes part of an object path, so names in this table use just letters,
        // digits and underscores.
        s.obj_path = std::string("/s/") + r.name;
        s.tech = "wifi";
        s.ssid = r.name;
        s.state = r.state;
        s.security = r.security;
        fn->services.push_back(s);
    }
    request_list();
    auto list = entries();
    ASSERT_EQ(list.size(), std::size(rows));
    for (size_t i = 0; i < list.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(list[i]->secured, rows[i].secured);
        // The expected cut is worked out from the field's own size, less one for the terminator,
        // so the long state is checked against whatever length the field has.
        EXPECT_EQ(std::string(list[i]->state), rows[i].state.substr(0, sizeof list[i]->state - 1));
    }
}

namespace {
// Outside the test because the listener is a plain function without captures; it therefore has to
// be cleared before use.
std::vector<std::pair<std::string, bool>> g_replied;
void record_replied(void *, const char *path, bool accepted) { g_replied.emplace_back(path ? path : "", accepted); }
}  // namespace

// The passphrase is the second argument; the listener hears how the service
// answered, an error reply counting as a refusal; no line names the
// passphrase.
TEST_F(NetworkClient, ConnectCarriesThePassphraseAndReportsTheReply)
{
    network_listener listener{nullptr, nullptr, nullptr, record_replied};
    network_listener_set(&listener);
    g_replied.clear();
    char path[] = "/net/connman/service/wifi_psk";
    network_data n{};
    n.obj_path = path;
    n.tech = TECH_WIFI;
    n.secured = true;

    fn->connect_result = true;
    ASSERT_NE(network_connect_wifi(&n, "s3cr&t <pass>"), nullptr);
    ASSERT_TRUE(run_until([&] { return g_replied.size() == 1; }));
    auto calls = fake_calls_of(fn->svc, "connectWifiNetwork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, "o:\"/net/connman/service/wifi_psk\" s:\"s3cr&t <pass>\"");
    // Not one of the fake's services: it answers false.
    EXPECT_EQ(g_replied[0], std::make_pair(std::string(path), false));

    // The service answers once the network is joined: true for the
    // passphrase it takes, false for another.
    fn->services[1].obj_path = path;
    fn->services[1].passphrase = "s3cr&t <pass>";
    ASSERT_NE(network_connect_wifi(&n, "s3cr&t <pass>"), nullptr);
    ASSERT_TRUE(run_until([&] { return g_replied.size() == 2; }));
    EXPECT_EQ(g_replied[1], std::make_pair(std::string(path), true));
    ASSERT_NE(network_connect_wifi(&n, "s3cr&t <pas>"), nullptr);
    ASSERT_TRUE(run_until([&] { return g_replied.size() == 3; }));
    EXPECT_EQ(g_replied[2], std::make_pair(std::string(path), false));
    g_replied.pop_back();

    fn->svc.overrides["connectWifiNetwork"] = [](const Eldbus_Message *call) {
        return eldbus_message_error_new(call, "net.connman.Error.InvalidArguments", "bad passphrase");
    };
    ASSERT_NE(network_connect_wifi(&n, "s3cr&t <pass>"), nullptr);
    ASSERT_TRUE(run_until([&] { return g_replied.size() == 3; }));
    EXPECT_EQ(g_replied[2], std::make_pair(std::string(path), false));

    // Not UTF-8: nothing goes onto the bus (libdbus would abort).
    EXPECT_EQ(network_connect_wifi(&n, "caf\xe9"), nullptr);
    ASSERT_TRUE(bus_settle());
    EXPECT_EQ(fake_calls_of(fn->svc, "connectWifiNetwork").size(), 4u);
    EXPECT_EQ(g_replied.size(), 3u);
    for (const log_line &l : log.lines()) EXPECT_EQ(l.text.find("s3cr"), std::string::npos) << l.text;
    network_listener_set(nullptr);
}
