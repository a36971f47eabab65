// The pages of a print: pre-print and progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

Evas_Object *orvane_pre_print(Evas_Object *parent, screen_context *state);
Evas_Object *orvane_print_progress(Evas_Object *parent, screen_context *ctx, print_data *print);

// True while content holds the progress page of ctx that refreshes.
bool print_progress_page_live(const screen_context *ctx, const Evas_Object *content);

// Stops the refresh of the progress page content holds, if it refreshes.
void print_progress_page_stop(const screen_context *ctx, const Evas_Object *content);

// The refresh period of the progress pages ctx builds from now on (0: the
// program's half second).
void print_progress_refresh_set(screen_context *ctx, double seconds);

// Runs the refreshing page's refresh at once, as its timer would.
void print_progress_refresh_now(const screen_context *ctx);

// What the newest progress page of ctx shows; all null without one.
struct print_progress_view {
    Evas_Object *time, *status, *name, *progress;
    bool refreshing;   // its refresh timer runs
};
print_progress_view print_progress_view_get(const screen_context *ctx);

// The time-left line for t seconds, translated; none for -1 (no time to
// show, the label keeps its text).
std::optional<std::string> print_time_left_text(int32_t t);

}  // namespace orvane
