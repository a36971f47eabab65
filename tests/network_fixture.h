// A fixture for bus tests of the network client: the simulated network
// service, a proxy to it on the program's shared system connection and an
// application state wired to it, as start-up makes them.
#pragma once

#include <string>
#include <vector>

#include <Eldbus.h>
#include <gtest/gtest.h>

#include "app/orvane_data.h"
#include "fake_network.h"
#include "harness.h"
#include "network/network.h"
#include "screens/network/network_screens.h"
#include "ui_settle.h"

namespace orvane::test {

struct reply_text {
    bool done = false;
    std::string error;
    std::string signature;
    std::string body;
};

inline void store_reply(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *r = static_cast<reply_text *>(data);
    const char *name = nullptr, *etext = nullptr;
    if (eldbus_message_error_get(msg, &name, &etext))
        r->error = std::string(name ? name : "?") + " " + (etext ? etext : "");
    const char *sig = eldbus_message_signature_get(msg);
    r->signature = sig ? sig : "";
    r->body = sim::message_to_text(msg);
    r->done = true;
}

struct signal_seen {
    int count = 0;
    std::string body;
};

inline void store_signal(void *data, const Eldbus_Message *msg)
{
    auto *s = static_cast<signal_seen *>(data);
    s->count++;
    s->body = sim::message_to_text(msg);
}

struct NetworkFixture : ::testing::Test {
    sim::fake_network *fn = nullptr;
    Eldbus_Connection *conn = nullptr;
    Eldbus_Object *obj = nullptr;
    Eldbus_Proxy *proxy = nullptr;
    orvane_data state{};

    void SetUp() override
    {
        fn = sim::fake_network_start();
        ASSERT_NE(fn, nullptr);
        ASSERT_TRUE(run_until([&] { return fn->svc.owns_name; }));
        conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(conn, nullptr);
        obj = eldbus_object_get(conn, "nl.quorvel.network", "/nl/quorvel/network");
        proxy = eldbus_proxy_get(obj, "nl.quorvel");
        ASSERT_NE(proxy, nullptr);
        state.dbus.conn = conn;
        state.dbus.proxy[NETWORK] = proxy;
        network_init(proxy);
        // The switch rows follow the power states as the program wires them.
        network_listener rows = network_screens_listener(&state);
        network_listener_set(&rows);
    }

    void TearDown() override
    {
        network_listener_set(nullptr);
        network_shutdown();
        if (obj) eldbus_object_unref(obj);
        if (conn) eldbus_connection_unref(conn);
        sim::fake_network_stop(fn);
        ui_settle();
    }

    // Waits until everything sent to the service so far has been answered
    // and the answers handled: one more round trip on the same connection.
    void settle()
    {
        reply_text ping;
        Eldbus_Pending *pending = eldbus_proxy_call(proxy, "isHotspotEnabled", store_reply, &ping, -1, "");
        bool answered = run_until([&] { return ping.done; });
        // An unanswered call must not write into ping once it is gone.
        if (!answered && pending) eldbus_pending_cancel(pending);
        ASSERT_TRUE(answered);
    }

    // Asks for the list as start-up does and waits for the reply.
    void request_list()
    {
        eldbus_proxy_call(proxy, "getNetworkServicesInfo", on_method_get_network_info_ret, &state, -1, "b",
                          EINA_TRUE);
        settle();
    }

    std::vector<const network_data *> entries() const
    {
        std::vector<const network_data *> out;
        for (const network_data *n = network_current(); n && n->obj_path; n++) out.push_back(n);
        return out;
    }
};

}  // namespace orvane::test
