// The knob: wheel steps move the focus, call the knob page's own handler
// at once and post one of two events that anything else may listen to.
#pragma once

#include <Elementary.h>

namespace orvane {

extern int INPUT_MOUSE_WHEEL_UP;
extern int INPUT_MOUSE_WHEEL_DOWN;

// The event pointer of the knob events the wheel callback posts: the knob
// page's handler (input_knob_page_set) has already had that step.
extern const char input_knob_delivered[];

void input_init();
void input_mouse_wheel_cb(void *data, Evas *e, Evas_Object *obj, void *event_info);
// The knob catcher: a transparent rectangle over the whole of win that
// turns wheel steps into focus moves and knob events and lets every event
// through to what lies below. Null when it cannot be made.
Evas_Object *input_catcher_add(Evas_Object *win);

// The handler of the page that edits a value with the knob. The wheel
// callback calls it itself, right after the focus move, with
// INPUT_MOUSE_WHEEL_UP or INPUT_MOUSE_WHEEL_DOWN as type: no frame, timer or
// other event runs between a detent and what the page does with it. One per
// window; the record is the caller's and must stay until it is cleared.
struct input_knob_page {
    void (*step)(void *data, int type);
    void *data;
};
// When the detent being handled was turned, in seconds: the wheel event's
// own timestamp while the wheel callback runs (detents that queued behind
// a busy moment keep the pace they were turned at), the loop's clock
// otherwise or when the event carries none.
double input_knob_time();
void input_knob_page_set(Evas_Object *win, const input_knob_page *page);
// Clears the window's knob page when it is page (a later page may have
// taken its place).
void input_knob_page_clear(Evas_Object *win, const input_knob_page *page);

}  // namespace orvane
