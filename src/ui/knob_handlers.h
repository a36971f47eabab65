// The knob handlers of a page: a page that reacts to the knob (a dial, a
// spinner) registers its handler for both knob events here. The handlers
// belong to the page: they run only while the page is the top page, a page
// covered by another one keeps them for when it is on top again, and they
// end with the page (at once when a pop removes it). The naviframe's
// "event_inc" (INPUT_MOUSE_WHEEL_UP) and "event_dec" (INPUT_MOUSE_WHEEL_DOWN)
// name the handlers of the knob page that is on top, "event_owner" its
// record.
#pragma once

#include <Ecore.h>
#include <Elementary.h>

namespace orvane {

// Registers cb with data for both knob events for owner's page on navi.
void ui_knob_handlers_set(Evas_Object *navi, Evas_Object *owner, Ecore_Event_Handler_Cb cb,
                          void *data);
// True while owner's knob handlers are registered: not yet removed by a pop
// that took its page (the page's widgets outlive the pop by the
// naviframe's transition).
bool ui_knob_handlers_active(const Evas_Object *owner);

// The stack is about to pop down to stays (null: nothing is popped): the
// handlers of the pages that go are deleted, handlers stored on navi by
// hand (no page record) too; the naviframe's keys then name the handlers of
// the page on stays, if it has any.
void ui_knob_handlers_pop(Evas_Object *navi, Elm_Object_Item *stays);

}  // namespace orvane
