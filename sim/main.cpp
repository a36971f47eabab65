// orvane-sim: the printer, network, LED and systemd services of a printer,
// simulated on a D-Bus bus, driven over time and by commands on stdin.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <Ecore.h>
#include <Eldbus.h>

#include "sim_world.h"

using namespace orvane::sim;

namespace {

const char *usage =
    "Usage: orvane-sim [options]\n"
    "\n"
    "Owns nl.quorvel.printer, nl.quorvel.network, nl.quorvel.led and\n"
    "org.freedesktop.systemd1 on the system bus (DBUS_SYSTEM_BUS_ADDRESS, or\n"
    "--bus) and behaves like a printer over time:\n"
    "  - a started print passes RUN_PRE_PRINT_SETUP, PRINTING (progress and time\n"
    "    left moving, job name from the request), POST_PRINT and\n"
    "    WAIT_FOR_CLEANUP, and goes back to idle on PRINTER_CLEANED; an ABORT\n"
    "    stops it and goes on to POST_PRINT and WAIT_FOR_CLEANUP (what it left\n"
    "    on the plate must come off), or ends it while it waits for clean-up;\n"
    "  - dial procedures keep their target and their current value moves\n"
    "    towards it; moves, homing and levelling run through their steps;\n"
    "  - a firmware update passes its three steps with progress.\n"
    "\n"
    "Options:\n"
    "  --bus ADDRESS        the bus to own the names on\n"
    "  --media-dir DIR      where the simulated USB stick and SD card folders are\n"
    "                       made (default /tmp/orvane-sim-media)\n"
    "  --disks FILE         fixture file of the disk shim (default:\n"
    "                       $ORVANE_SIM_DISKS); orvane must run with\n"
    "                       LD_PRELOAD=liborvane_disk_shim.so and the same\n"
    "                       ORVANE_SIM_DISKS to see the media\n"
    "  --print-seconds N    how long a print takes (default 60)\n"
    "  -h, --help           this text\n"
    "\n";

// Set by main before the callbacks are added; they read it from here, so they are registered with
// null data.
sim_world *world;

Eina_Bool stdin_cb(void *, Ecore_Fd_Handler *handler)
{
    // Keeps an unfinished line between reads. If "usb ins" arrives first and "ert\nsd" next, "usb
    // insert" runs and "sd" waits for its newline.
    static std::string pending;
    char buf[1024];
    // One read per call: the handler runs when input is ready, so the main loop is not blocked.
    ssize_t n = read(ecore_main_fd_handler_fd_get(handler), buf, sizeof buf);
    if (n <= 0) {
        // End of input: keep serving until the process is ended.
        return ECORE_CALLBACK_CANCEL;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        bool quit = false;
        std::string reply = sim_world_command(world, line, quit);
        if (!reply.empty()) {
            fputs(reply.c_str(), stdout);
            // The help text brings its own newline, while short replies such as "bye" do not. The
            // flush matters when stdout is a pipe, where output is otherwise held back.
            if (reply.back() != '\n') fputc('\n', stdout);
            fflush(stdout);
        }
        // This asks the loop to end after the callback returns, so further complete lines already
        // in pending are still carried out.
        if (quit) ecore_main_loop_quit();
    }
    return ECORE_CALLBACK_RENEW;
}

Eina_Bool ready_cb(void *)
{
    fake_printer *p = sim_world_printer(world);
    fake_network *n = sim_world_network(world);
    fake_systemd *s = sim_world_systemd(world);
    // Polled by the timer from main until the three names are owned; "ready" is then printed once
    // and the timer ends. The LED service is not waited for.
    if (!p->svc.owns_name || !n->svc.owns_name || !s->svc.owns_name) return ECORE_CALLBACK_RENEW;
    printf("ready\n");
    fflush(stdout);
    return ECORE_CALLBACK_CANCEL;
}

}  // namespace

int main(int argc, char **argv)
{
    sim_options opt;
    // Read before the options, so that --disks overrides the environment.
    if (const char *d = getenv("ORVANE_SIM_DISKS")) opt.disks_file = d;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not treat the value as an
        // option.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                fprintf(stderr, "orvane-sim: %s needs a value\n", a.c_str());
                exit(2);
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            fputs(usage, stdout);
            fputs(sim_world_help(), stdout);
            return 0;
        }
        // The address must be in the environment before sim_world_start opens the connections.
        if (a == "--bus") setenv("DBUS_SYSTEM_BUS_ADDRESS", value(), 1);
        else if (a == "--media-dir") opt.media_dir = value();
        else if (a == "--disks") opt.disks_file = value();
        else if (a == "--print-seconds") opt.print_seconds = atof(value());
        else {
            fprintf(stderr, "orvane-sim: unknown option %s (try --help)\n", a.c_str());
            return 2;
        }
    }
    // atof gives 0 for text that is no number, so this catches that as well as zero and negatives.
    // print_tick divides by the value.
    if (opt.print_seconds <= 0) opt.print_seconds = 60;

    ecore_init();
    eldbus_init();
    world = sim_world_start(opt);
    if (!world) {
        fprintf(stderr, "orvane-sim: could not connect to the system bus\n");
        return 1;
    }
    ecore_timer_add(0.05, ready_cb, nullptr);
    ecore_main_fd_handler_add(STDIN_FILENO, ECORE_FD_READ, stdin_cb, nullptr, nullptr, nullptr);
    ecore_main_loop_begin();
    // The world goes first, as its timer and bus objects need both libraries still running.
    sim_world_stop(world);
    eldbus_shutdown();
    ecore_shutdown();
    return 0;
}
