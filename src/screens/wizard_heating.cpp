#include "screens/wizard_heating.h"

#include <cmath>
#include <libintl.h>

#include "core/log.h"
#include "core/record_watch.h"
#include "printer/metadata.h"
#include "printer/print_data.h"

namespace orvane {

namespace {

// One per heating page; released with the page.
struct heating_page {
    Evas_Object *content;
    Evas_Object *text;
    Evas_Object *bar;
    procedure_data *procedure;
    std::span<const heating_step_text> texts;
    const procedure_step *shown;   // the step the page shows, or null before the first
    record_watch *handler;
    bool pulsing;                  // the bar says that no progress is known
    bool polling;                  // this page turned the procedure's polling on
    bool error;                    // the printer raised an error meanwhile
};

// The page that follows its procedure, while it exists.
heating_page *_page;

// The procedure's progress record, or null when none is bound.
print_data *_record(const heating_page *page)
{
    return procedure_progress(page->procedure);
}

// The bar shows the record's progress, a fraction from 0 to 1; a value
// below 0 (or not a number) means none is known and the bar pulses.
void _bar_show(heating_page *page)
{
    if (!page->bar) return;
    const print_data *record = _record(page);
    double value = record ? record->value : -1.0;
    if (!std::isfinite(value) || value < 0) {
        if (page->pulsing) return;
        elm_progressbar_pulse_set(page->bar, EINA_TRUE);
        elm_progressbar_pulse(page->bar, EINA_TRUE);
        page->pulsing = true;
        return;
    }
    if (page->pulsing) {
        elm_progressbar_pulse(page->bar, EINA_FALSE);
        elm_progressbar_pulse_set(page->bar, EINA_FALSE);
        page->pulsing = false;
        INF("Procedure %s: progress known", page->procedure->key);
    }
    elm_progressbar_value_set(page->bar, value > 1.0 ? 1.0 : value);
}

void _heating_update(void *data)
{
    _bar_show(static_cast<heating_page *>(data));
}

void _polling_stop(heating_page *page)
{
    if (!page->polling) return;
    procedure_metadata_poll(page->procedure, false);
    page->polling = false;
}

void _heating_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<heating_page *>(data);
    if (page == _page) {
        _polling_stop(page);
        _page = nullptr;
    }
    record_watch_del(page->handler);
    delete page;
}

const char *_step_text(const heating_page *page, enum steps step)
{
    for (const heating_step_text &t : page->texts)
        if (t.step == step) return t.text;
    return nullptr;
}

}  // namespace

void wizard_heating_follow(const wizard_page_parts *parts, procedure_data *procedure,
                           std::span<const heating_step_text> texts)
{
    if (!parts || !parts->content || !procedure) return;
    if (_page) {
        // The older page is left standing as it is; only the newest asks.
        _polling_stop(_page);
        _page = nullptr;
    }
    auto *page = new heating_page{parts->content, parts->text, parts->progress, procedure, texts,
                                  nullptr, nullptr, true, false, false};
    // Whatever the record holds is of an earlier run: nothing is known of
    // this one until the printer reports it.
    if (print_data *record = _record(page)) record->value = -1.0;
    page->handler = record_watch_add(_record(page), _heating_update, page);
    evas_object_event_callback_add(parts->content, EVAS_CALLBACK_DEL, _heating_page_del, page);
    _page = page;
}

void wizard_heating_step(procedure_data *procedure)
{
    heating_page *page = _page;
    if (!page || !procedure || page->procedure != procedure || !procedure->step_active) return;
    const procedure_step *step = procedure->step_active;
    if (step != page->shown) {
        // The progress of the step before is not this step's.
        page->shown = step;
        INF("Procedure %s: heating page shows step %s", procedure->key, step->key);
        if (print_data *record = _record(page)) record->value = -1.0;
        if (const char *text = _step_text(page, step->step); text && page->text)
            elm_object_text_set(page->text, gettext(text));
        _bar_show(page);
        procedure_metadata_get(procedure);
    }
    if (!page->polling) {
        procedure_metadata_poll(procedure, true);
        page->polling = procedure->poll.timer != nullptr;
    }
}

bool wizard_heating_finished(procedure_data *procedure)
{
    if (!_page || _page->procedure != procedure) return false;
    _polling_stop(_page);
    return !_page->error && procedure_step_is_last(procedure, _page->shown);
}

void wizard_heating_error()
{
    if (_page) _page->error = true;
}

void wizard_heating_printer_gone(const char *text)
{
    if (!_page) return;
    _polling_stop(_page);
    // The step is told again once a service that came back reports it.
    _page->shown = nullptr;
    if (_page->text && text) elm_object_text_set(_page->text, text);
}

wizard_heating_view wizard_heating_view_get()
{
    if (!_page) return {};
    return {_page->content, _page->text, _page->bar, _page->procedure, _page->polling};
}

}  // namespace orvane
