#include "ui/ui_input.h"

#include "core/log.h"

namespace orvane {

int INPUT_MOUSE_WHEEL_UP = 0;
int INPUT_MOUSE_WHEEL_DOWN = 0;
const char input_knob_delivered[] = "knob page called";

namespace {
constexpr const char *KNOB_PAGE_KEY = "knob_page";
// The timestamp of the wheel event being handled (seconds), 0 outside one.
double _event_time;
}  // namespace

double input_knob_time()
{
    return _event_time > 0 ? _event_time : ecore_time_get();
}

void input_init()
{
    if (INPUT_MOUSE_WHEEL_UP) return;
    INPUT_MOUSE_WHEEL_UP = ecore_event_type_new();
    INPUT_MOUSE_WHEEL_DOWN = ecore_event_type_new();
}

void input_mouse_wheel_cb(void *data, Evas *, Evas_Object *, void *event_info)
{
    auto *ev = static_cast<Evas_Event_Mouse_Wheel *>(event_info);
    auto *window = static_cast<Evas_Object *>(data);
    int type = ev->z > 0 ? INPUT_MOUSE_WHEEL_DOWN : INPUT_MOUSE_WHEEL_UP;
    // The knob page acts first, in this callback: its request leaves before
    // the focus walk, and before the loop renders or runs a timer. (The
    // focus never lands on what a knob page edits, so the order does not
    // change what either does.)
    auto *page = static_cast<const input_knob_page *>(evas_object_data_get(window, KNOB_PAGE_KEY));
    _event_time = ev->timestamp / 1000.0;
    if (page && page->step) page->step(page->data, type);
    _event_time = 0;
    elm_object_focus_next(window, ev->z > 0 ? ELM_FOCUS_NEXT : ELM_FOCUS_PREVIOUS);
    // The event data says the page had the step; nothing frees it.
    Ecore_Event *posted = ecore_event_add(type, const_cast<char *>(input_knob_delivered),
                                          [](void *, void *) {}, nullptr);
    if (!posted) ERR("Wheel event failed to queue.");
}

void input_knob_page_set(Evas_Object *win, const input_knob_page *page)
{
    if (!win) return;
    evas_object_data_set(win, KNOB_PAGE_KEY, page);
}

void input_knob_page_clear(Evas_Object *win, const input_knob_page *page)
{
    if (win && evas_object_data_get(win, KNOB_PAGE_KEY) == page) evas_object_data_del(win, KNOB_PAGE_KEY);
}

Evas_Object *input_catcher_add(Evas_Object *win)
{
    Evas_Object *knob = evas_object_rectangle_add(evas_object_evas_get(win));
    if (!knob) return nullptr;
    evas_object_size_hint_weight_set(knob, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_color_set(knob, 0, 0, 0, 0);
    evas_object_repeat_events_set(knob, EINA_TRUE);
    evas_object_event_callback_add(knob, EVAS_CALLBACK_MOUSE_WHEEL, input_mouse_wheel_cb, win);
    evas_object_show(knob);
    elm_win_resize_object_add(win, knob);
    return knob;
}

}  // namespace orvane
