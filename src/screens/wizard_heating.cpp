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
    Evas_Object *navi;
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

// The page of navi that follows its procedure, while it exists, hangs on
// the naviframe under this key.
constexpr const char *FOLLOWING_KEY = "wizard_heating_page";

heating_page *_following(const Evas_Object *navi)
{
    return navi ? static_cast<heating_page *>(evas_object_data_get(navi, FOLLOWING_KEY)) : nullptr;
}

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

// The page stops following: the newer one, or none, does.
void _unfollow(heating_page *page)
{
    _polling_stop(page);
    if (_following(page->navi) == page) evas_object_data_del(page->navi, FOLLOWING_KEY);
}

void _heating_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<heating_page *>(data);
    if (_following(page->navi) == page) _unfollow(page);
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
    if (!parts || !parts->navi || !parts->content || !procedure) return;
    // The older page is left standing as it is; only the newest asks.
    if (heating_page *older = _following(parts->navi)) _unfollow(older);
    auto *page = new heating_page{parts->navi, parts->content, parts->text, parts->progress, procedure, texts,
                                  nullptr, nullptr, true, false, false};
    // Whatever the record holds is of an earlier run: nothing is known of
    // this one until the printer reports it.
    if (print_data *record = _record(page)) record->value = -1.0;
    page->handler = record_watch_add(_record(page), _heating_update, page);
    evas_object_event_callback_add(parts->content, EVAS_CALLBACK_DEL, _heating_page_del, page);
    evas_object_data_set(parts->navi, FOLLOWING_KEY, page);
}

void wizard_heating_step(Evas_Object *navi, procedure_data *procedure)
{
    heating_page *page = _following(navi);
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

bool wizard_heating_finished(Evas_Object *navi, procedure_data *procedure)
{
    heating_page *page = _following(navi);
    if (!page || page->procedure != procedure) return false;
    _polling_stop(page);
    return !page->error && procedure_step_is_last(procedure, page->shown);
}

void wizard_heating_error(Evas_Object *navi)
{
    if (heating_page *page = _following(navi)) page->error = true;
}

void wizard_heating_printer_gone(Evas_Object *navi, const char *text)
{
    heating_page *page = _following(navi);
    if (!page) return;
    _polling_stop(page);
    // The step is told again once a service that came back reports it.
    page->shown = nullptr;
    if (page->text && text) elm_object_text_set(page->text, text);
}

wizard_heating_view wizard_heating_view_get(const Evas_Object *navi)
{
    const heating_page *page = _following(navi);
    if (!page) return {};
    return {page->content, page->text, page->bar, page->procedure, page->polling};
}

}  // namespace orvane
