// The knob-move page: every knob step sends one signed move.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"
#include "ui/settings_data.h"

namespace orvane {

Evas_Object *ui_widget_spinner(Evas_Object *parent, orvane_data *orvane, settings_dial_data *dial_data);

}  // namespace orvane
