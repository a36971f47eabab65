// Questions about a print job: abort, clean bed, ignore.
#pragma once

#include <Elementary.h>

#include "screens/screen_context.h"
#include "ui/button_def.h"

namespace orvane {

// "IGNORE THIS JOB" on the ignore prompt and "Yes" on the abort question.
extern button_def but_print_ignore;
extern button_def but_print_abort;

void _print_abort_confirm_cb(void *data, Evas_Object *obj, void *event_info);
void _print_abort_cb(void *data, Evas_Object *obj, void *event_info);
Evas_Object *orvane_print_ignore(screen_context *state);
Eina_Bool _timer_print_unblock_cb(void *data);
// The length of one step of the ignore prompts' countdown that state builds
// from now on (0: the program's second).
void print_ignore_step_set(screen_context *state, double seconds);
void _print_ignore_cb(void *data, Evas_Object *obj, void *event_info);
Evas_Object *orvane_clean_print_bed(screen_context *state);

// What the live ignore prompt of state shows; all null without one.
struct print_ignore_view {
    Evas_Object *label, *bar;
    bool counting;   // its countdown runs
};
print_ignore_view print_ignore_view_get(const screen_context *state);
void _cleaned_bed_cb(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
