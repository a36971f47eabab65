#include "ui/dial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "core/numbers.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/record_watch.h"
#include "ui/dial_trace.h"
#include "ui/knob_accel.h"
#include "ui/knob_handlers.h"
#include "ui/layouts.h"
#include "ui/object_record.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

constexpr double DIAL_WAIT = 0.05;     // how often an opening dial looks for its first answer
constexpr int DIAL_TRACE_MIN_ROWS = 8;  // the trace's least height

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
    // Not known (or not a number): "--" in the figure's place, as the
    // footers show it, never a figure.
    if (!(dial_data->value_end >= 0) || !std::isfinite(dial_data->value_end))
        return std::string(" | --") + unit;
    return decimal_sign_local(format_whole(dial_data->format_end, dial_data->value_end, unit));
}

namespace {

// One open dial page: everything the page holds, hung on its slider and
// freed with it. A dial that asks the printer for its values waits for the
// first answer before it follows the knob: until then the slider stands at
// a value the printer may no longer hold.
struct dial_page {
    settings_dial_data *dial;
    Evas_Object *slider;
    bool waiting;
    unsigned answers;      // the record's count when the page opened
    Ecore_Timer *wait;     // looks for the first answer
    Ecore_Timer *delay = nullptr;   // the resend after the last knob step
    knob_accel accel{};             // the detent times of the turn
    Evas_Object *end = nullptr;
    Evas_Object *legend = nullptr;   // names the figures, or why there are none
    Evas_Object *trace = nullptr;    // heating dials only
    Ecore_Timer *refresh = nullptr;
    record_watch *answered = nullptr;
    // The record's counts at the last refresh.
    unsigned tick_answers = 0;
    unsigned tick_failures = 0;
    bool no_answer = false;   // the printer did not answer the last requests
    unsigned currents = 0;    // the record's count at the last sample
    double resend_delay = DIAL_RESEND_DELAY;
    double refresh_period = DIAL_REFRESH_PERIOD;
};

constexpr const char *PAGE_KEY = "dial_page";

// The periods of the dial pages built on one naviframe, hung on it.
struct dial_periods {
    double resend_delay = DIAL_RESEND_DELAY;
    double refresh_period = DIAL_REFRESH_PERIOD;
};

constexpr const char *PERIODS_KEY = "dial_periods";

dial_page *_page_of(const Evas_Object *slider)
{
    return slider ? static_cast<dial_page *>(evas_object_data_get(slider, PAGE_KEY)) : nullptr;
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
    auto *page = static_cast<dial_page *>(data);
    if (page->waiting) return;
    settings_dial_data *dial_data = page->dial;
    double value = elm_slider_value_get(obj);
    if (!_usable_target(dial_data, &value)) return;
    dial_data->value = value;
    if (dial_data->method_set) dial_data->method_set(dial_data->proc_key);
}

Eina_Bool _dial_change_delay(void *data)
{
    auto *page = static_cast<dial_page *>(data);
    page->delay = nullptr;
    // A page that has been left keeps its widgets until the naviframe's
    // transition ends: it sends nothing more.
    if (ui_knob_handlers_active(page->slider)) evas_object_smart_callback_call(page->slider, "changed", nullptr);
    return ECORE_CALLBACK_CANCEL;
}

// The change of one detent: a step, or more while the knob turns fast
// (the turn's detent times hang on the slider; a detent is timed when it
// was turned, not when it is handled).
double _dial_detent_change(dial_page *page, int direction)
{
    double step = elm_slider_step_get(page->slider);
    double min = 0, max = 0;
    elm_slider_min_max_get(page->slider, &min, &max);
    return knob_accel_change(step, min, max, knob_accel_detent(&page->accel, input_detent_time(), direction));
}

Eina_Bool _dial_change(void *data, int type, void *)
{
    auto *page = static_cast<dial_page *>(data);
    Evas_Object *slider = page->slider;
    // Not yet at the printer's value: the knob waits too.
    if (page->waiting) return ECORE_CALLBACK_PASS_ON;
    double value = elm_slider_value_get(slider);
    if (type == INPUT_MOUSE_WHEEL_UP)
        value -= _dial_detent_change(page, -1);
    else if (type == INPUT_MOUSE_WHEEL_DOWN)
        value += _dial_detent_change(page, 1);
    else
        return ECORE_CALLBACK_PASS_ON;
    double min = 0, max = 0;
    elm_slider_min_max_get(slider, &min, &max);
    value = std::clamp(value, min, max);
    // The request leaves first, then the slider shows the value: moving it
    // lays out its knob and value text, which the printer need not wait for.
    // (The resend emits "changed", which reads the slider.)
    settings_dial_data *dial_data = page->dial;
    if (_usable_target(dial_data, &value)) {
        dial_data->value = value;
        if (dial_data->method_set) dial_data->method_set(dial_data->proc_key);
    }
    elm_slider_value_set(slider, value);

    if (page->delay) ecore_timer_del(page->delay);
    page->delay = ecore_timer_add(page->resend_delay, _dial_change_delay, page);
    return ECORE_CALLBACK_PASS_ON;
}

// A pending resend, the page's timers and handler and its record end with
// the slider (before the widgets in it).
void _cb_slider_del(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *page = static_cast<dial_page *>(data);
    evas_object_data_del(obj, PAGE_KEY);
    if (page->delay) ecore_timer_del(page->delay);
    if (page->wait) ecore_timer_del(page->wait);
    if (page->refresh) ecore_timer_del(page->refresh);
    record_watch_del(page->answered);
    delete page;
}

// A value of the record as the trace can draw it: finite and within the
// dial's limits, NaN (nothing drawn) otherwise.
double _traceable(const settings_dial_data *dial, double v)
{
    return std::isfinite(v) && v >= dial->min && v <= dial->max ? v : NAN;
}

// The printer answered: its current value is the trace's newest sample (a
// gap when the answer held none).
void _dial_answered(void *data)
{
    auto *page = static_cast<dial_page *>(data);
    if (!page->trace) return;
    settings_dial_data *dial = page->dial;
    bool fresh = dial->currents != page->currents;
    page->currents = dial->currents;
    dial_trace_push(page->trace, fresh ? _traceable(dial, dial->value_end) : NAN, _traceable(dial, dial->value));
}

void _legend_set(dial_page *page)
{
    if (!page->legend) return;
    // TRANSLATORS: names the dial's two figures: the value set with the
    // knob, then the printer's current reading.
    const char *text = page->no_answer ? gettext("No answer from the printer") : gettext("set | now");
    // Under the value texts, from the same column. (Catalogue texts only:
    // no outside text goes into this markup.)
    std::string markup = std::string("<align=left>") + markup_escape(text) + "</align>";
    const char *shown = elm_object_text_get(page->legend);
    if (!shown || markup != shown) elm_object_text_set(page->legend, markup.c_str());
}

void _dial_refresh(dial_page *page)
{
    settings_dial_data *dial_data = page->dial;
    bool asks = dial_data->proc_key != PROC_NONE && dial_data->method_get;
    // No request could be made (no printer service to send it to): as good
    // as a failed one.
    bool unsent = asks && !dial_data->method_get(dial_data->proc_key);
    bool answered = dial_data->answers != page->tick_answers;
    bool failed = unsent || dial_data->failures != page->tick_failures;
    page->tick_answers = dial_data->answers;
    page->tick_failures = dial_data->failures;
    if (asks) {
        if (answered) page->no_answer = false;
        else if (failed) page->no_answer = true;
    }
    // No answer in a whole period: a gap in the trace.
    if (page->trace && asks && !answered) dial_trace_push(page->trace, NAN, _traceable(dial_data, dial_data->value));
    _legend_set(page);
    // The reply comes later: this shows what the previous reply stored,
    // unknown while the printer does not answer.
    if (page->no_answer) {
        settings_dial_data unknown = *dial_data;
        unknown.value_end = -1;
        _dial_units_end_object_text_set(page->end, &unknown);
    } else {
        _dial_units_end_object_text_set(page->end, dial_data);
    }
}

Eina_Bool _timer_dial_units_update(void *data)
{
    _dial_refresh(static_cast<dial_page *>(data));
    return ECORE_CALLBACK_RENEW;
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
    evas_object_data_set(slider, PAGE_KEY, page);
    evas_object_event_callback_add(slider, EVAS_CALLBACK_DEL, _cb_slider_del, page);
    if (const dial_periods *periods = object_record_find<dial_periods>(navi, PERIODS_KEY)) {
        page->resend_delay = periods->resend_delay;
        page->refresh_period = periods->refresh_period;
    }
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
    orvane_expand_fill(slider);
    evas_object_smart_callback_add(slider, "changed", _dial_send_update, page);
    ui_knob_handlers_set(parent, slider, _dial_change, page);
    evas_object_show(slider);

    Evas_Object *end = elm_label_add(slider);
    page->end = end;
    _dial_units_end_object_text_set(end, dial_data);
    elm_object_part_content_set(slider, "end", end);
    evas_object_show(end);

    // Under the value texts, a pixel from the window's edges: the legend of
    // the two figures and, on a heating dial, the trace of the last minute.
    Evas_Object *below = elm_box_add(slider);
    elm_box_homogeneous_set(below, EINA_FALSE);

    page->legend = elm_label_add(below);
    elm_label_line_wrap_set(page->legend, ELM_WRAP_WORD);
    orvane_hints_set(page->legend, EVAS_HINT_EXPAND, dial_data->trace ? 0 : EVAS_HINT_EXPAND, EVAS_HINT_FILL, 0);
    evas_object_size_hint_padding_set(page->legend, 1, 1, 0, 0);
    _legend_set(page);
    elm_box_pack_end(below, page->legend);
    evas_object_show(page->legend);

    if (dial_data->trace) {
        page->trace = dial_trace_add(below);
        orvane_expand_fill(page->trace);
        evas_object_size_hint_min_set(page->trace, 0, DIAL_TRACE_MIN_ROWS);
        evas_object_size_hint_padding_set(page->trace, 1, 1, 1, 1);
        elm_box_pack_end(below, page->trace);
        evas_object_show(page->trace);
        page->answered = record_watch_add(dial_data, _dial_answered, page);
    }
    if (elm_layout_content_set(slider, "orvane.swallow.below", below)) {
        evas_object_show(below);
    } else {
        // A theme without the place for them: the page goes without.
        WRN("Dial %s: the theme has no place for the legend", dial_data->label ? dial_data->label : "");
        evas_object_del(below);
        page->legend = page->trace = nullptr;
        record_watch_del(page->answered);
        page->answered = nullptr;
    }
    // The knob moves the focus among the other widgets; the slider follows
    // the knob through its handlers. (Setting contents allows focus again,
    // so this comes after them.)
    elm_object_focus_allow_set(slider, EINA_FALSE);

    page->tick_answers = dial_data->answers;
    page->tick_failures = dial_data->failures;
    page->currents = dial_data->currents;
    page->refresh = ecore_timer_add(page->refresh_period, _timer_dial_units_update, page);
    return ui_knob_page(parent, navi, slider);
}

void ui_dial_periods_set(Evas_Object *navi, double resend_delay, double refresh_period)
{
    dial_periods *periods = object_record<dial_periods>(navi, PERIODS_KEY);
    if (!periods) return;
    periods->resend_delay = resend_delay > 0 ? resend_delay : DIAL_RESEND_DELAY;
    periods->refresh_period = refresh_period > 0 ? refresh_period : DIAL_REFRESH_PERIOD;
}

void ui_dial_refresh(Evas_Object *page)
{
    // The slider stands in the knob page's top cell.
    if (dial_page *p = page ? _page_of(elm_table_child_get(page, 0, 0)) : nullptr) _dial_refresh(p);
}

const settings_dial_data *ui_dial_record(const Evas_Object *slider)
{
    const dial_page *page = _page_of(slider);
    return page ? page->dial : nullptr;
}

bool ui_dial_resend_pending(const Evas_Object *slider)
{
    const dial_page *page = _page_of(slider);
    return page && page->delay;
}

Evas_Object *ui_knob_page(Evas_Object *parent, Evas_Object *navi, Evas_Object *top)
{
    Evas_Object *button = elm_button_add(parent);
    elm_object_text_set(button, gettext("Click when done"));
    orvane_expand_fill(button);
    evas_object_smart_callback_add(button, "clicked", ui_stack_pop_cb, navi);
    evas_object_show(button);
    return orvane_split_screen(parent, top, button);
}

}  // namespace orvane
