// "Print again": once a finished print has been taken off the plate and the
// printer is idle, a page offers to print the same file again.
#pragma once

#include <string>

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

// The clean-bed prompt was answered: remember the job that just finished
// (its file, name and where it lies) for the page shown once the printer
// is idle. The job is kept on state.
void print_again_remember(screen_context *state, const print_data *job);
// The printer's print procedure finished: with a remembered job, push the
// page for it (once). "Print" on it starts the file through the context's
// print road.
void print_again_printer_idle(screen_context *state);
// Forgets a remembered job (a new print was chosen meanwhile, or tests).
void print_again_forget(screen_context *state);

// The page for the file at path, called name, not pushed. "Print" starts
// it again when it is still there; a file that is gone is said so and
// only "No" is left.
Evas_Object *print_again_page(screen_context *state, const char *path, const char *name);

// Where a file lies, as the page says it: internal storage, the SD card or
// USB storage (a medium state tracks, by its disk type).
std::string print_again_source(const screen_context *state, const char *path);

}  // namespace orvane
