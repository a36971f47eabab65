// The harness's own waits: bus_settle() must return only once everything
// sent on the private bus so far has arrived, and give up on a peer that
// never answers.
#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include "fake_bus.h"
#include "harness.h"

using namespace orvane::sim;
using namespace orvane::test;

namespace {

fake_service *g_svc;

Eldbus_Message *take(const Eldbus_Service_Interface *, const Eldbus_Message *msg)
{
    fake_record(*g_svc, msg);
    return eldbus_message_method_return_new(msg);
}

constexpr Eldbus_Method METHODS[] = {{"take", nullptr, nullptr, take, 0}, {nullptr, nullptr, nullptr, nullptr, 0}};
constexpr Eldbus_Service_Interface_Desc DESC = {"nl.quorvel.test", METHODS, nullptr, nullptr, nullptr, nullptr};

// A service on a connection of its own, and the shared system connection
// that the program uses, as the client.
struct SettleTest : ::testing::Test {
    fake_service svc;
    Eldbus_Connection *client = nullptr;

    void SetUp() override
    {
        svc.conn = fake_connection_open();
        ASSERT_NE(svc.conn, nullptr);
        svc.bus_name = "nl.quorvel.test";
        svc.path = "/nl/quorvel/test";
        svc.interface = "nl.quorvel.test";
        g_svc = &svc;
        svc.iface = eldbus_service_interface_register(svc.conn, svc.path.c_str(), &DESC);
        ASSERT_NE(svc.iface, nullptr);
        fake_name_request(svc);
        ASSERT_TRUE(run_until([&] { return svc.owns_name; }));
        client = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        if (client) eldbus_connection_unref(client);
        fake_service_close(svc);
        g_svc = nullptr;
    }
};

void count_cb(void *data, const Eldbus_Message *msg)
{
    int value = 0;
    if (eldbus_message_arguments_get(msg, "i", &value)) static_cast<std::vector<int> *>(data)->push_back(value);
}

void reply_cb(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    if (!eldbus_message_error_get(msg, nullptr, nullptr)) ++*static_cast<int *>(data);
}

}  // namespace

TEST_F(SettleTest, SignalsSentBeforeHaveAllArrived)
{
    std::vector<int> seen;
    Eldbus_Signal_Handler *h =
        eldbus_signal_handler_add(client, nullptr, svc.path.c_str(), svc.interface.c_str(), "tick", count_cb, &seen);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(bus_settle());   // the match rule is in place
    for (int i = 0; i < 50; i++) fake_emit_args(svc, "tick", "i", i);
    EXPECT_TRUE(bus_settle());
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; i++) EXPECT_EQ(seen[i], i);
    eldbus_signal_handler_del(h);
}

TEST_F(SettleTest, CallsSentBeforeAreAllHandledAndAnswered)
{
    int replies = 0;
    for (int i = 0; i < 20; i++) {
        Eldbus_Message *call =
            eldbus_message_method_call_new(svc.bus_name.c_str(), svc.path.c_str(), svc.interface.c_str(), "take");
        ASSERT_NE(eldbus_connection_send(client, call, reply_cb, &replies, -1), nullptr);
    }
    EXPECT_TRUE(bus_settle());
    EXPECT_EQ(fake_calls_of(svc, "take").size(), 20u);
    EXPECT_EQ(replies, 20);
    // The pings are answered by the bus library, not the service: they are
    // not among the calls it records.
    EXPECT_TRUE(bus_settle());
    EXPECT_EQ(svc.calls.size(), 20u);
}

// A peer that reads nothing (a connection no loop dispatches) never
// answers: bus_settle gives up at its limit, and succeeds once it is gone.
TEST_F(SettleTest, GivesUpOnAPeerThatNeverAnswers)
{
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *deaf = dbus_connection_open_private(bus_address().c_str(), &err);
    ASSERT_NE(deaf, nullptr) << err.message;
    ASSERT_TRUE(dbus_bus_register(deaf, &err)) << err.message;
    double start = ecore_time_get();
    EXPECT_FALSE(bus_settle(0.3));
    EXPECT_LT(ecore_time_get() - start, 2.0);
    dbus_connection_close(deaf);
    dbus_connection_unref(deaf);
    EXPECT_TRUE(bus_settle());
}
