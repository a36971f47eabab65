// The settings dial: one numeric setting edited with the knob.
#pragma once

#include <string>

#include <Elementary.h>

#include "core/settings_data.h"
#include "ui/knob_handlers.h"

namespace orvane {

// How long a dial waits after the last knob step before it sends its value
// once more, and how often it asks for the printer's values and shows them.
constexpr double DIAL_RESEND_DELAY = 0.5;
constexpr double DIAL_REFRESH_PERIOD = 0.5;

// The resend delay and refresh period of the dial pages built on navi from
// now on (a figure not above zero: that period's default). The periods
// hang on the naviframe and end with it.
void ui_dial_periods_set(Evas_Object *navi, double resend_delay, double refresh_period);

// The dial page for dial_data, not pushed. parent is the naviframe: the knob
// handlers are stored on it; navi is what "Click when done" pops.
Evas_Object *ui_widget_slider(Evas_Object *parent, Evas_Object *navi, settings_dial_data *dial_data);

// One refresh of a page ui_widget_slider built, as its timer runs it twice
// a second: the request for the printer's values, the end text and legend
// from the record, a gap in a heating dial's trace when no answer came
// since the last one. (The benchmark times it.)
void ui_dial_refresh(Evas_Object *page);

// The record a dial page's slider edits, and whether a resend of its value
// is pending (null, false: not a dial's slider); for tests.
const settings_dial_data *ui_dial_record(const Evas_Object *slider);
bool ui_dial_resend_pending(const Evas_Object *slider);

// The slider's value text and the end text of a record, whole (never cut).
std::string dial_value_text(const settings_dial_data *dial_data, double value);
std::string dial_end_text(const settings_dial_data *dial_data);

// A record's text through the catalogue; "" for none or empty.
const char *dial_text_tr(const char *text);

// A knob page: top above a "Click when done" button that pops the page.
Evas_Object *ui_knob_page(Evas_Object *parent, Evas_Object *navi, Evas_Object *top);

}  // namespace orvane
