// The pages of a print: pre-print and progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <Elementary.h>

#include "app/orvane_data.h"

namespace orvane {

Evas_Object *orvane_pre_print(Evas_Object *parent, orvane_data *state);
Evas_Object *orvane_print_progress(Evas_Object *parent, orvane_data *state, print_data *print);
Eina_Bool _timer_progress_data_update_cb(void *data);

// The time-left line for t seconds, translated; none for -1 (no time to
// show, the label keeps its text).
std::optional<std::string> print_time_left_text(int32_t t);

}  // namespace orvane
