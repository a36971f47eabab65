// What the screens are given: the naviframe they push on, the footer of the
// list page being built, the chosen job, the media being tracked and read
// access to the printer's state. Button and row callbacks get this record as
// their data; the bus connection and proxies are not in it.
#pragma once

#include <memory>

#include <Eina.h>
#include <Elementary.h>

#include "printer/print_data.h"
#include "printer/printer_data.h"
#include "printer/procedures.h"
#include "ui/ui_stack.h"

namespace orvane {

struct screen_context;

// What the print's own pages ask of the road that pushed them: start the
// file at path (false when nothing was sent), and abort the print under
// way. Set with the printer's listener; null until then.
struct print_actions {
    bool (*start)(screen_context *ctx, const char *path);
    void (*abort)(screen_context *ctx);
};

// The print's road as the flow follows it, and the finished job offered
// again: records of their own modules, made when first needed and freed
// with the context.
struct print_road;
struct print_road_free {
    void operator()(print_road *road) const;
};
struct print_again_job;
struct print_again_free {
    void operator()(print_again_job *job) const;
};

// The newest print progress page and the live ignore prompt: each page
// owns its record and clears this when it goes. A context that goes first
// lets them go on without it (their timers stop, they no longer reach it).
struct progress_page;
struct progress_page_release {
    void operator()(progress_page *page) const;
};
struct ignore_prompt;
struct ignore_prompt_release {
    void operator()(ignore_prompt *prompt) const;
};

// The periods of the print pages' timers. The program runs with these;
// tests set short ones through print_ignore_step_set() and
// print_progress_refresh_set().
constexpr double PRINT_IGNORE_STEP = 1.0;        // one second of the ignore prompt's countdown
constexpr double PRINT_PROGRESS_REFRESH = 0.5;   // the progress page's refresh
struct print_periods {
    double ignore_step = PRINT_IGNORE_STEP;
    double progress_refresh = PRINT_PROGRESS_REFRESH;
};

struct screen_context {
    Evas_Object *navi;
    Evas_Object *footer;        // footer label of the list page built last
    printer_data printer;
    print_data print;           // the job chosen on a file page
    Eina_List *mounts;          // mount_data records, newest last (kept by mount tracking)
    procedure_data *procedures;
    print_actions print_road_actions{};
    std::unique_ptr<print_road, print_road_free> road;
    std::unique_ptr<print_again_job, print_again_free> again;
    std::unique_ptr<progress_page, progress_page_release> print_progress;
    std::unique_ptr<ignore_prompt, ignore_prompt_release> ignore;
    print_periods periods;      // read when a page starts its timer
};

// A button or row callback (data: the screen context) that goes back to the
// page below, as the stack's pop does.
inline void _cb_content_prev_set(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    ui_stack_pop(state->navi);
}

}  // namespace orvane
