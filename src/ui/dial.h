// The settings dial: one numeric setting edited with the knob.
#pragma once

#include <string>

#include <Elementary.h>

#include "core/settings_data.h"

namespace orvane {

// The dial page for dial_data, not pushed. parent is the naviframe: the knob
// handlers are stored on it; navi is what "Click when done" pops.
Evas_Object *ui_widget_slider(Evas_Object *parent, Evas_Object *navi, settings_dial_data *dial_data);

// The slider's value text and the end text of a record, whole (never cut).
std::string dial_value_text(const settings_dial_data *dial_data, double value);
std::string dial_end_text(const settings_dial_data *dial_data);

// A record's text through the catalogue; "" for none or empty.
const char *dial_text_tr(const char *text);

// A knob page: top above a "Click when done" button that pops the page.
Evas_Object *ui_knob_page(Evas_Object *parent, Evas_Object *navi, Evas_Object *top);

// Registers cb with data for both knob events and stores the handlers on
// navi under "event_inc" (INPUT_MOUSE_WHEEL_UP) and "event_dec"
// (INPUT_MOUSE_WHEEL_DOWN), deleting handlers a page left there. Every pop
// deletes them; should owner be deleted while navi still holds them (the
// window closing), they are deleted with owner. All knob pages register
// through this function so that the naviframe's "event_owner" stays true.
// cb runs only while owner's page is the top page: a page covered by
// another one does not follow the knob. A wheel step calls cb at once, from
// the wheel callback (input_knob_page_set), with a null event; the posted
// event is then passed over, so each step reaches cb once.
void ui_knob_handlers_set(Evas_Object *navi, Evas_Object *owner, Ecore_Event_Handler_Cb cb,
                          void *data);
// True while owner's knob handlers are still registered: not yet removed by
// a pop (the page's widgets outlive the pop by the naviframe's transition).
bool ui_knob_handlers_active(const Evas_Object *owner);

}  // namespace orvane
