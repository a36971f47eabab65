// The knob: wheel steps move the focus and post one of two events that
// value pages (dial, knob-move page) listen to.
#pragma once

#include <Elementary.h>

namespace orvane {

extern int INPUT_MOUSE_WHEEL_UP;
extern int INPUT_MOUSE_WHEEL_DOWN;

void input_init();
void input_mouse_wheel_cb(void *data, Evas *e, Evas_Object *obj, void *event_info);
// The knob catcher: a transparent rectangle over the whole of win that
// turns wheel steps into focus moves and knob events and lets every event
// through to what lies below. Null when it cannot be made.
Evas_Object *input_catcher_add(Evas_Object *win);

}  // namespace orvane
