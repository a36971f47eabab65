#include "ui/ui_input.h"

#include "core/log.h"

namespace orvane {

int INPUT_MOUSE_WHEEL_UP = 0;
int INPUT_MOUSE_WHEEL_DOWN = 0;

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
    Ecore_Event *posted;
    if (ev->z > 0) {
        elm_object_focus_next(window, ELM_FOCUS_NEXT);
        posted = ecore_event_add(INPUT_MOUSE_WHEEL_DOWN, nullptr, nullptr, nullptr);
    } else {
        elm_object_focus_next(window, ELM_FOCUS_PREVIOUS);
        posted = ecore_event_add(INPUT_MOUSE_WHEEL_UP, nullptr, nullptr, nullptr);
    }
    if (!posted) ERR("Wheel event failed to queue.");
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
