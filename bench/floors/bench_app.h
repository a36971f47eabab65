// The program's start-up wiring in a benchmark process: the simulated
// services on their own connections, then the window, orvane_setup, the
// main menu with its start-up wizard and the knob catcher, in start-up's
// order. Everything runs on the one main loop.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"
#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"

namespace orvane::bench {

struct bench_app {
    orvane_data state{};
    Evas_Object *win = nullptr;
    sim::fake_printer *printer = nullptr;
    sim::fake_network *network = nullptr;
    sim::fake_led *led = nullptr;
    sim::fake_systemd *systemd = nullptr;
};

// Starts the services, waits for their names and builds the program's
// window; false (after a message on stderr) when the bus is not there.
bool bench_app_start(bench_app *app);

// The program's window and start-up wiring (orvane_setup, the main menu with
// its start-up wizard, the knob catcher) on whatever services the bus has,
// shown; null when the main menu could not be built.
Evas_Object *bench_program_window(orvane_data *state);

// Runs the main loop for seconds.
void run_for(double seconds);

// Monotonic seconds.
double now();

}  // namespace orvane::bench
