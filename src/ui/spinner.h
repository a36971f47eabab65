// The knob-move page: every knob step sends one signed move.
#pragma once

#include <string>

#include <Elementary.h>

#include "core/settings_data.h"

namespace orvane {

// The knob-move page for dial_data, not pushed: its label and, when it has
// one, its help text, and "Click when done". parent is the naviframe, which
// receives the knob handlers; each knob step stores -step (knob back) or
// +step (knob forward) into value and calls method_set(proc_key).
Evas_Object *ui_widget_spinner(Evas_Object *parent, Evas_Object *navi, settings_dial_data *dial_data);

// The page's text: label, then "<br>" and help when help is set.
std::string ui_widget_spinner_text(const settings_dial_data *dial_data);

}  // namespace orvane
