// Questions about a print job: abort, clean bed, ignore.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"

namespace orvane {

void _print_abort_confirm_cb(void *data, Evas_Object *obj, void *event_info);
void _print_abort_cb(void *data, Evas_Object *obj, void *event_info);
Evas_Object *orvane_print_ignore(orvane_data *state);
Eina_Bool _timer_print_unblock_cb(void *data);
void _print_ignore_cb(void *data, Evas_Object *obj, void *event_info);
Evas_Object *orvane_clean_print_bed(orvane_data *state);
void _cleaned_bed_cb(void *data, Evas_Object *obj, void *event_info);

}  // namespace orvane
