// Test entry: a private dbus-daemon for this binary, headless Elementary.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Efreet.h>
#include <Elementary.h>
#include <gtest/gtest.h>

#include "core/log.h"
#include "harness.h"
#include "ui/ui_input.h"
#include "screens/material_wizards.h"

namespace orvane::test {
// Declared here because harness.h offers tests only the reading side, bus_address().
void set_bus_address(const std::string &address);
}

namespace {

// The daemon is this binary's child and is told to end when its parent
// does: a test binary that crashes or is killed by a timeout takes its
// bus along instead of leaving it running.
pid_t start_bus(std::string &address)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(out[0]);
        std::string print = "--print-address=" + std::to_string(out[1]);
        execlp("dbus-daemon", "dbus-daemon", "--config-file=" ORVANE_TEST_DBUS_CONF, "--nofork",
               "--nopidfile", print.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE *p = fdopen(out[0], "r");
    if (!p) {
        close(out[0]);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    char line[512];
    if (fgets(line, sizeof line, p)) {
        address = line;
        while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
            address.pop_back();
    }
    fclose(p);
    if (address.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    setenv("ELM_ENGINE", "buffer", 1);
    setenv("ECORE_NO_SYSTEM_MODULES", "1", 1);
    setenv("EINA_LOG_BACKTRACE", "0", 1);
    setenv("LC_ALL", "C.UTF-8", 0);
#ifdef ORVANE_TEST_DATA_DIR
    setenv("ORVANE_DATA_DIR", ORVANE_TEST_DATA_DIR, 0);
#endif

    std::string address;
    pid_t bus = -1;
    if (!getenv("ORVANE_TEST_NO_BUS")) {
        bus = start_bus(address);
        if (bus <= 0 || address.empty()) {
            fprintf(stderr, "could not start a private dbus-daemon\n");
            return 1;
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        orvane::test::set_bus_address(address);
    } else {
        // A test without a bus of its own must not reach the machine's.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-no-bus", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-test-no-bus", 1);
    }

    // No icon and desktop caches: the tests need no efreetd of their own.
    efreet_cache_disable();
    elm_init(argc, argv);
    orvane::log_init();
    eina_log_domain_level_set("orvane", EINA_LOG_LEVEL_DBG);
    elm_need_eldbus();
    orvane::input_init();
    elm_app_info_set(nullptr, "orvane", nullptr);
    {
        std::string theme = std::string(elm_app_data_dir_get()) + "/themes/default.edj";
        elm_theme_overlay_add(nullptr, theme.c_str());
    }
    elm_config_focus_highlight_enabled_set(EINA_FALSE);
    elm_config_focus_highlight_animate_set(EINA_FALSE);
    elm_config_softcursor_mode_set(ELM_SOFTCURSOR_MODE_OFF);
    orvane::ui_init();

    int rc = RUN_ALL_TESTS();

    elm_shutdown();
    // Only a bus still running is ended: one that ended during the run may
    // have been reaped by the main loop's child handler, and its pid be
    // another process's by now.
    if (bus > 0 && waitpid(bus, nullptr, WNOHANG) == 0) {
        kill(bus, SIGTERM);
        waitpid(bus, nullptr, 0);
    }
    return rc;
}
