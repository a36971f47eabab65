// A fake printer service on the private bus and the registry connected to
// it through orvane's own system connection, as start-up makes it.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "app/orvane_data.h"
#include "fake_printer.h"
#include "harness.h"
#include "printer/printer_events.h"
#include "printer/procedures.h"
#include "screens/print/print_flow.h"

namespace orvane::test {

class PrinterBus : public ::testing::Test {
protected:
    sim::fake_printer *fp = nullptr;
    Eldbus_Connection *conn = nullptr;
    Eldbus_Proxy *proxy = nullptr;
    procedure_data saved[PROC_LAST];

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved), procedures, sizeof saved);
        fp = sim::fake_printer_start();
        ASSERT_NE(fp, nullptr);
        ASSERT_TRUE(run_until([&] { return fp->svc.owns_name; }));
        conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(conn, nullptr);
        Eldbus_Object *obj = eldbus_object_get(conn, "nl.quorvel.printer", "/nl/quorvel/printer");
        proxy = eldbus_proxy_get(obj, "nl.quorvel");
        ASSERT_EQ(procedures_init(proxy), procedures);
        // The pages showing a bound record follow its metadata, as start-up
        // wires them.
        printer_listener pages{};
        pages.metadata = print_flow_metadata;
        printer_listener_set(&pages);
    }

    void TearDown() override
    {
        printer_listener_set(nullptr);
        procedures_shutdown();
        if (conn) eldbus_connection_unref(conn);
        // Let the bus deliver what is still under way before the service goes.
        bus_settle();
        sim::fake_printer_stop(fp);
        memcpy(static_cast<void *>(procedures), saved, sizeof saved);
    }

    // Waits until the service has received n calls in all.
    bool wait_calls(size_t n) { return run_until([&] { return fp->svc.calls.size() >= n; }); }
};

// A reply builder that answers with an error.
inline sim::reply_builder error_reply(const char *name, const char *text)
{
    return [=](const Eldbus_Message *call) { return eldbus_message_error_new(call, name, text); };
}

// A reply builder that answers with basic values (eldbus_message_arguments_append).
template <typename... Args>
sim::reply_builder args_reply(const char *sig, Args... args)
{
    return [=](const Eldbus_Message *call) {
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        eldbus_message_arguments_append(reply, sig, args...);
        return reply;
    };
}

}  // namespace orvane::test
