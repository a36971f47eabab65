#include "ui/dial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "core/numbers.h"
#include "core/log.h"
#include "ui/knob_accel.h"
#include "ui/knob_handlers.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

constexpr double DIAL_DELAY = 0.5;     // resend after the last knob step
constexpr double DIAL_REFRESH = 0.5;   // metadata refresh of the end text
constexpr double DIAL_WAIT = 0.05;     // how often an opening dial looks for its first answer

// printf into a string of whatever length the text needs. The formats come
// from the static dial tables.
template <typename... Args>
std::string format_whole(const char *fmt, Args... args)
{
    if (!fmt) return "";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int n = snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return "";
    std::string out(static_cast<size_t>(n), '\0');
    snprintf(out.data(), out.size() + 1, fmt, args...);
#pragma GCC diagnostic pop
    return out;
}

}  // namespace

const char *dial_text_tr(const char *text)
{
    // gettext("") would give the catalogue's header.
    return text && *text ? gettext(text) : "";
}

std::string dial_value_text(const settings_dial_data *dial_data, double value)
{
    return decimal_sign_local(format_whole(dial_data->format, value));
}

std::string dial_end_text(const settings_dial_data *dial_data)
{
    const char *unit = dial_data->unit ? dial_data->unit : "";
    if (dial_data->value_end < 0) return unit;
    return decimal_sign_local(format_whole(dial_data->format_end, dial_data->value_end, unit));
}

namespace {

// One open dial page. A dial that asks the printer for its values waits
// for the first answer before it follows the knob: until then the slider
// stands at a value the printer may no longer hold.
struct dial_page {
    settings_dial_data *dial;
    Evas_Object *slider;
    bool waiting;
    unsigned answers;      // the record's count when the page opened
    Ecore_Timer *wait;     // looks for the first answer
};

dial_page *_page_of(const Evas_Object *slider)
{
    return static_cast<dial_page *>(evas_object_data_get(slider, "dial_page"));
}

char *_dial_units_format(double value, void *data)
{
    auto *page = static_cast<dial_page *>(data);
    // TRANSLATORS: a dial's value while it waits for the printer's answer.
    if (page->waiting) return strdup(gettext("waiting"));
    return strdup(dial_value_text(page->dial, value).c_str());
}

// The printer's target as the slider can stand at it: within the limits,
// clamped with a warning; none for a value that is not a number.
bool _usable_target(const settings_dial_data *dial, double *value)
{
    if (!std::isfinite(*value)) {
        ERR("Dial %s: target %f not usable, nothing sent", dial->label ? dial->label : "", *value);
        return false;
    }
    double clamped = std::clamp(*value, dial->min, dial->max);
    if (clamped != *value) {
        WRN("Dial %s: target %f outside %g..%g, clamped to %g", dial->label ? dial->label : "", *value,
            dial->min, dial->max, clamped);
        *value = clamped;
    }
    return true;
}

void _dial_units_format_free(char *str);

// The first answer came: the slider stands at the printer's target (or,
// when that is not usable, at the record's last good value) and the knob
// works.
Eina_Bool _timer_dial_wait(void *data)
{
    auto *page = static_cast<dial_page *>(data);
    if (page->dial->answers == page->answers) return ECORE_CALLBACK_RENEW;
    page->wait = nullptr;
    page->waiting = false;
    double target = page->dial->value;
    if (_usable_target(page->dial, &target)) {
        page->dial->value = target;
    } else {
        target = elm_slider_value_get(page->slider);
        page->dial->value = target;
    }
    elm_slider_value_set(page->slider, target);
    INF("Dial ready at %g", target);
    // The value text is made again only through its function.
    elm_slider_units_format_function_set_full(page->slider, _dial_units_format, _dial_units_format_free,
                                              page);
    return ECORE_CALLBACK_CANCEL;
}

void _dial_units_format_free(char *str)
{
    free(str);
}

void _dial_units_end_object_text_set(Evas_Object *end, const settings_dial_data *dial_data)
{
    // The refresh runs twice a second; a label set to the text it already
    // shows is laid out and drawn again all the same.
    std::string text = dial_end_text(dial_data);
    const char *shown = elm_object_text_get(end);
    if (shown && text == shown) return;
    elm_object_text_set(end, text.c_str());
}

// The slider's "changed": store the value and send it.
void _dial_send_update(void *data, Evas_Object *obj, void *)
{
    auto *dial_data = static_cast<settings_dial_data *>(data);
    dial_page *page = _page_of(obj);
    if (page && page->waiting) return;
    double value = elm_slider_value_get(obj);
    if (!_usable_target(dial_data, &value)) return;
    dial_data->value = value;
    if (dial_data->method_set) dial_data->method_set(dial_data->proc_key);
}

Eina_Bool _dial_change_delay(void *data)
{
    auto *slider = static_cast<Evas_Object *>(data);
    evas_object_data_del(slider, "delay");
    // A page that has been left keeps its widgets until the naviframe's
    // transition ends: it sends nothing more.
    if (ui_knob_handlers_active(slider)) evas_object_smart_callback_call(slider, "changed", nullptr);
    return ECORE_CALLBACK_CANCEL;
}

// The change of one detent: a step, or more while the knob turns fast
// (the turn's detent times hang on the slider).
double _dial_detent_change(Evas_Object *slider, int direction)
{
    double step = elm_slider_step_get(slider);
    auto *accel = static_cast<knob_accel *>(evas_object_data_get(slider, "knob_accel"));
    if (!accel) return step;
    double min = 0, max = 0;
    elm_slider_min_max_get(slider, &min, &max);
    return knob_accel_change(step, min, max, knob_accel_detent(accel, ecore_time_get(), direction));
}

Eina_Bool _dial_change(void *data, int type, void *)
{
    auto *slider = static_cast<Evas_Object *>(data);
    // Not yet at the printer's value: the knob waits too.
    if (dial_page *page = _page_of(slider); page && page->waiting) return ECORE_CALLBACK_PASS_ON;
    double value = elm_slider_value_get(slider);
    if (type == INPUT_MOUSE_WHEEL_UP)
        value -= _dial_detent_change(slider, -1);
    else if (type == INPUT_MOUSE_WHEEL_DOWN)
        value += _dial_detent_change(slider, 1);
    else
        return ECORE_CALLBACK_PASS_ON;
    double min = 0, max = 0;
    elm_slider_min_max_get(slider, &min, &max);
    value = std::clamp(value, min, max);
    // The request leaves first, then the slider shows the value: moving it
    // lays out its knob and value text, which the printer need not wait for.
    // (The resend emits "changed", which reads the slider.)
    auto *dial_data = static_cast<settings_dial_data *>(evas_object_data_get(slider, "dial_record"));
    if (dial_data && _usable_target(dial_data, &value)) {
        dial_data->value = value;
        if (dial_data->method_set) dial_data->method_set(dial_data->proc_key);
    }
    elm_slider_value_set(slider, value);

    if (auto *delay = static_cast<Ecore_Timer *>(evas_object_data_del(slider, "delay")))
        ecore_timer_del(delay);
    evas_object_data_set(slider, "delay", ecore_timer_add(DIAL_DELAY, _dial_change_delay, slider));
    return ECORE_CALLBACK_PASS_ON;
}

// A pending resend ends with the slider.
void _cb_slider_del(void *data, Evas *, Evas_Object *obj, void *)
{
    if (auto *delay = static_cast<Ecore_Timer *>(evas_object_data_del(obj, "delay")))
        ecore_timer_del(delay);
    auto *page = static_cast<dial_page *>(data);
    if (page->wait) ecore_timer_del(page->wait);
    delete page;
    delete static_cast<knob_accel *>(evas_object_data_del(obj, "knob_accel"));
}

Eina_Bool _timer_dial_units_update(void *data)
{
    auto *end = static_cast<Evas_Object *>(data);
    auto *dial_data = static_cast<settings_dial_data *>(evas_object_data_get(end, "dial_data"));
    if (!dial_data) return ECORE_CALLBACK_RENEW;
    if (dial_data->proc_key != PROC_NONE && dial_data->method_get)
        dial_data->method_get(dial_data->proc_key);
    // The reply comes later: this shows what the previous reply stored.
    _dial_units_end_object_text_set(end, dial_data);
    return ECORE_CALLBACK_RENEW;
}

void _timer_del(void *data, Evas *, Evas_Object *, void *)
{
    ecore_timer_del(static_cast<Ecore_Timer *>(data));
}

}  // namespace

Evas_Object *ui_widget_slider(Evas_Object *parent, Evas_Object *navi, settings_dial_data *dial_data)
{
    if (!parent || !navi || !dial_data) {
        CRI("Unable to build a dial page without its naviframe and record");
        return nullptr;
    }

    Evas_Object *slider = elm_slider_add(parent);
    auto *page = new dial_page{dial_data, slider, false, dial_data->answers, nullptr};
    evas_object_data_set(slider, "dial_page", page);
    // A dial of a printer setting asks for its values at once and waits for
    // the answer; the others start from the record.
    if (dial_data->proc_key != PROC_NONE && dial_data->method_get) {
        page->waiting = true;
        page->wait = ecore_timer_add(DIAL_WAIT, _timer_dial_wait, page);
        dial_data->method_get(dial_data->proc_key);
    }
    elm_object_text_set(slider, dial_text_tr(dial_data->label));
    elm_slider_units_format_function_set_full(slider, _dial_units_format, _dial_units_format_free,
                                              page);
    elm_slider_min_max_set(slider, dial_data->min, dial_data->max);
    elm_slider_step_set(slider, dial_data->step);
    double start = dial_data->value;
    if (!std::isfinite(start)) start = dial_data->min;
    elm_slider_value_set(slider, start);
    evas_object_size_hint_weight_set(slider, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(slider, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_smart_callback_add(slider, "changed", _dial_send_update, dial_data);
    evas_object_data_set(slider, "dial_record", dial_data);
    evas_object_data_set(slider, "knob_accel", new knob_accel{});
    evas_object_event_callback_add(slider, EVAS_CALLBACK_DEL, _cb_slider_del, page);
    ui_knob_handlers_set(parent, slider, _dial_change, slider);
    evas_object_show(slider);

    Evas_Object *end = elm_label_add(slider);
    evas_object_data_set(end, "dial_data", dial_data);
    _dial_units_end_object_text_set(end, dial_data);
    elm_object_part_content_set(slider, "end", end);
    evas_object_show(end);
    // The knob moves the focus among the other widgets; the slider follows
    // the knob through its handlers. (Setting the end content allows focus
    // again, so this comes after it.)
    elm_object_focus_allow_set(slider, EINA_FALSE);

    Ecore_Timer *refresh = ecore_timer_add(DIAL_REFRESH, _timer_dial_units_update, end);
    evas_object_event_callback_add(end, EVAS_CALLBACK_DEL, _timer_del, refresh);

    return ui_knob_page(parent, navi, slider);
}

Evas_Object *ui_knob_page(Evas_Object *parent, Evas_Object *navi, Evas_Object *top)
{
    Evas_Object *button = elm_button_add(parent);
    elm_object_text_set(button, gettext("Click when done"));
    evas_object_size_hint_weight_set(button, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(button, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_smart_callback_add(button, "clicked", ui_stack_pop_cb, navi);
    evas_object_show(button);
    return orvane_split_screen(parent, top, button);
}

}  // namespace orvane
