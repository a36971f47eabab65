// What both D-Bus handler fuzzers share: the environment, the program's
// start-up as on the printer, its log (traced, refused bodies counted), and
// the user at the knob.
#pragma once

#include <Evas.h>

#include "app/orvane_data.h"
#include "fuzz_body.h"

namespace orvane::fuzz {

extern bool g_trace;        // ORVANE_FUZZ_TRACE: actions and log lines to standard error
extern bool g_expect_good;  // ORVANE_FUZZ_EXPECT_GOOD: a refused body is a finding
extern int g_refused;       // refused bodies logged during the current input

void trace(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// The toolkit's environment for a headless run; reads the two flags and
// sends the program's standard output lines away unless tracing.
void program_env();
// Toolkit, log capture, theme and the fake disks behind the mount points
// the body generator names most.
void program_toolkit_init(int *argc, char ***argv);
// The program's own start-up (window, orvane_setup, main menu, knob
// catcher) on whatever bus DBUS_SYSTEM_BUS_ADDRESS names; the window.
Evas_Object *program_start(orvane_data *state, const char *who);

// The user: RETURN, knob turns and presses, or up to 20 ms for the pages'
// timers, during which idle() (when given) runs between loop iterations.
void user_action(orvane_data *state, Evas_Object *win, fuzz_input &in, void (*idle)());
// Error and prompt pages pile up as a user who never answers would let
// them; leave them as a user who does.
void pages_bound(orvane_data *state);
// At the end of an input: aborts when a seed's body was refused.
void input_done(const char *who);

}  // namespace orvane::fuzz
