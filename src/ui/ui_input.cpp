#include "ui/ui_input.h"

#include "app/log.h"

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

}  // namespace orvane
