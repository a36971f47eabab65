// The main menu (bottom page) and the three-button screens behind it.
#pragma once

#include <Elementary.h>

#include "app/orvane_data.h"

namespace orvane {

Evas_Object *orvane_main_menu(Evas_Object *window, orvane_data *state);

}  // namespace orvane
