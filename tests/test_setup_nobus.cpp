// Start-up without a system bus. The shared system connection is made once
// per process, so this has a binary of its own.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bus_watch.h"
#include "app/setup.h"
#include "harness.h"

using namespace orvane;
using namespace orvane::test;

TEST(SetupNoBus, LogsAndComesUpAllTheSame)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-no-bus", 1);
    orvane_data state{};
    LogCapture log;
    orvane_setup(&state);
    auto ours = log.ours();
    ASSERT_GE(ours.size(), 2u) << log.dump();
    EXPECT_EQ(ours[0].level, EINA_LOG_LEVEL_CRITICAL);
    EXPECT_EQ(ours[0].text, "Could not get system dbus.");
    EXPECT_EQ(ours[1].level, EINA_LOG_LEVEL_CRITICAL);
    EXPECT_EQ(ours[1].text, "Harrow D-Bus initialization failed!");
    EXPECT_EQ(state.dbus.conn, nullptr);
    for (int p = PRINTER; p < LAST; p++) EXPECT_EQ(state.dbus.proxy[p], nullptr);
    // The registry is there without a proxy; the bindings are made anyway.
    EXPECT_EQ(state.procedures, procedures);
    EXPECT_EQ(procedure_meta_type_get(&procedures[PROC_PRINT]), PROC_META_PROGRESS);
    run_for(0.1);
    orvane_shutdown(&state);
}

TEST(SetupNoBus, TriesAgainQuietlyWithAGrowingDelay)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-no-bus", 1);
    orvane_data state{};
    LogCapture log;
    orvane_setup(&state);
    EXPECT_DOUBLE_EQ(bus_watch_retry_delay(), BUS_RETRY_FIRST);
    EXPECT_DOUBLE_EQ(BUS_RETRY_FIRST, 1.0);
    // The first try after 1 s, the next 2 s later, then 4 s.
    EXPECT_TRUE(run_until([] { return bus_watch_retry_delay() == 2.0; }, 3.0));
    EXPECT_DOUBLE_EQ(bus_watch_retry_delay(), 2.0);
    EXPECT_TRUE(run_until([] { return bus_watch_retry_delay() == 4.0; }, 5.0));
    EXPECT_DOUBLE_EQ(bus_watch_retry_delay(), 4.0);
    // Nothing but start-up's two lines: the tries are quiet.
    std::vector<std::string> errors;
    for (const auto &line : log.lines())
        if (line.level <= EINA_LOG_LEVEL_WARN) errors.push_back(line.domain + ": " + line.text);
    EXPECT_EQ(errors.size(), 2u) << log.dump();
    orvane_shutdown(&state);
    EXPECT_EQ(bus_watch_retry_delay(), 0);
}
