// The network state client against the simulated network service on the
// test's private bus.
#include <cstring>
#include <string>
#include <vector>

#include <Eldbus.h>
#include <gtest/gtest.h>

#include "fake_network.h"
#include "harness.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// The fake service and a proxy to it on the program's shared system
// connection, as start-up makes it.
struct NetworkBus : ::testing::Test {
    fake_network *fn = nullptr;
    Eldbus_Connection *conn = nullptr;
    Eldbus_Object *obj = nullptr;
    Eldbus_Proxy *proxy = nullptr;

    void SetUp() override
    {
        fn = fake_network_start();
        ASSERT_NE(fn, nullptr);
        ASSERT_TRUE(run_until([&] { return fn->svc.owns_name; }));
        conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(conn, nullptr);
        obj = eldbus_object_get(conn, "nl.quorvel.network", "/nl/quorvel/network");
        proxy = eldbus_proxy_get(obj, "nl.quorvel");
        ASSERT_NE(proxy, nullptr);
    }

    void TearDown() override
    {
        if (obj) eldbus_object_unref(obj);
        if (conn) eldbus_connection_unref(conn);
        fake_network_stop(fn);
        run_for(0.05);
    }
};

struct reply_text {
    bool done = false;
    std::string error;
    std::string signature;
    std::string body;
};

void store_reply(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *r = static_cast<reply_text *>(data);
    const char *name = nullptr;
    const char *etext = nullptr;
    if (eldbus_message_error_get(msg, &name, &etext)) r->error = std::string(name ? name : "?") + " " + (etext ? etext : "");
    const char *sig = eldbus_message_signature_get(msg);
    r->signature = sig ? sig : "";
    r->body = message_to_text(msg);
    r->done = true;
}

struct signal_seen {
    int count = 0;
    std::string body;
};

void store_signal(void *data, const Eldbus_Message *msg)
{
    auto *s = static_cast<signal_seen *>(data);
    s->count++;
    s->body = message_to_text(msg);
}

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
    run_for(0.05);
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
