// The settings dial: one numeric setting edited with the knob.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"
#include "ui/settings_data.h"

namespace orvane {

Evas_Object *ui_widget_slider(Evas_Object *parent, orvane_data *orvane, settings_dial_data *dial_data);

}  // namespace orvane
