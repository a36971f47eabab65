#include "screens/print/print_screens.h"

#include <libintl.h>

#include <cstdio>

#include "screens/buttons.h"
#include "core/log.h"
#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "screens/print/print_facts.h"
#include "ui/layouts.h"
#include "core/markup.h"
#include "screens/print/print_temperatures.h"

namespace orvane {

// The live progress page: its widgets, its refresh timer and what the
// refresh compares against. Made when the page is built, freed when its
// box is deleted, so a later print starts from a fresh page and no tick
// outlives the page.
struct progress_page {
    screen_context *ctx;         // null once the context went
    print_data *record;          // the record the page was built from
    Evas_Object *box;
    Evas_Object *time, *status, *name, *progress;
    Ecore_Timer *refresh;        // null once another page took over
    Eldbus_Pending *asked;       // the PRINT metadata request of its last tick (compared only)
    bool step_seen;              // false until the first tick looked at the step
    const procedure_step *last_step;
    bool last_answering;         // whether the printer answered at the last tick
    int last_printer_status;     // -1: no status has this value
    double last_value;
    std::string last_jobname;
    print_estimate *estimate;    // the slicer's, while the printer tells no time
    std::string step_text;       // the status line's step, "" before one is known
    print_temperatures temperatures;
};

namespace {

// The PRINT progress record the metadata replies fill, or the record the
// page was built from when the procedure has no progress record bound.
print_data *_progress_record(const progress_page *page)
{
    screen_context *ctx = page->ctx;
    if (ctx->procedures) {
        if (print_data *record = procedure_progress(&ctx->procedures[PROC_PRINT])) return record;
    }
    return page->record;
}

void _refresh_stop(progress_page *page)
{
    if (page->refresh) ecore_timer_del(page->refresh);
    page->refresh = nullptr;
    // An answer still to come was for this page: with the page its job is
    // over (or a newer page asks for itself), so the answer must not fill
    // the job's record again.
    procedure_metadata_key_drop(PROC_PRINT, page->asked);
    page->asked = nullptr;
}

void _progress_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<progress_page *>(data);
    // Whichever way the page goes (its pop callback, a pop passing over it
    // as invalid, the naviframe's end), its timer goes too.
    _refresh_stop(page);
    print_estimate_free(page->estimate);
    if (page->ctx && page->ctx->print_progress.get() == page) page->ctx->print_progress.release();
    delete page;
}

Evas_Object *_label_add(Evas_Object *box, const char *text)
{
    Evas_Object *label = elm_label_add(box);
    elm_label_slide_mode_set(label, ELM_LABEL_SLIDE_MODE_NONE);
    evas_object_size_hint_align_set(label, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(label, text);
    elm_box_pack_end(box, label);
    evas_object_show(label);
    return label;
}

void _jobname_show(progress_page *page, const char *jobname)
{
    page->last_jobname = jobname ? jobname : "";
    elm_object_text_set(page->name, markup_escape_name(page->last_jobname).c_str());
}

Eina_Bool _timer_progress_data_update_cb(void *data);

}  // namespace

std::optional<std::string> print_time_left_text(int32_t t)
{
    if (t == -1) return std::nullopt;
    if (t <= 0) return std::string(gettext("Print time unknown"));

    // Each unit covers up to and including its upper bound; a month is four
    // weeks and a year 52 weeks. The count is truncated.
    const char *format;
    int n;
    if (t <= 60) {
        n = t;
        format = ngettext("Time left: %d second", "Time left: %d seconds", n);
    } else if (t <= 3600) {
        n = t / 60;
        format = ngettext("Time left: %d minute", "Time left: %d minutes", n);
    } else if (t <= 86400) {
        n = t / 3600;
        format = ngettext("Time left: %d hour", "Time left: %d hours", n);
    } else if (t <= 604800) {
        n = t / 86400;
        format = ngettext("Time left: %d day", "Time left: %d days", n);
    } else if (t <= 2419200) {
        n = t / 604800;
        format = ngettext("Time left: %d week", "Time left: %d weeks", n);
    } else if (t <= 31449600) {
        n = t / 2419200;
        format = ngettext("Time left: %d month", "Time left: %d months", n);
    } else {
        n = t / 31449600;
        format = ngettext("Time left: %d year", "Time left: %d years", n);
    }
    char buf[255];
    snprintf(buf, sizeof buf, format, n);
    return std::string(buf);
}

Evas_Object *orvane_pre_print(Evas_Object *parent, screen_context *state)
{
    Evas_Object *box = elm_box_add(parent);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_homogeneous_set(box, EINA_FALSE);
    evas_object_show(box);
    _label_add(box, gettext("Preparing printer ..."));
    print_preview_attach(box, state->print.path, state->print.jobname);

    Evas_Object *button = elm_button_add(parent);
    evas_object_size_hint_weight_set(button, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(button, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(button, gettext(but_print_abort_confirm.text));
    if (but_print_abort_confirm.cb.func)
        evas_object_smart_callback_add(button, "clicked", but_print_abort_confirm.cb.func,
                                       but_print_abort_confirm.cb.data);
    evas_object_show(button);

    Evas_Object *page = orvane_split_screen(state->navi, box, button);
    if (!page) {
        evas_object_del(box);
        evas_object_del(button);
    }
    return page;
}

Evas_Object *orvane_print_progress(Evas_Object *parent, screen_context *ctx, print_data *print)
{
    if (!parent || !ctx) return nullptr;

    auto *page = new progress_page{};
    page->ctx = ctx;
    page->record = print;
    page->last_printer_status = -1;
    print_temperatures_start(&page->temperatures, ctx->procedures);
    page->last_value = print ? print->value : 0.0;
    page->estimate = print_estimate_new(ctx->print.path);

    Evas_Object *box = elm_box_add(parent);
    page->box = box;
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_homogeneous_set(box, EINA_FALSE);
    evas_object_show(box);
    evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _progress_page_del, page);

    page->time = _label_add(box, gettext("Calculating time ..."));
    page->status = _label_add(box, gettext("Unknown print status"));

    page->name = elm_label_add(box);
    elm_object_style_set(page->name, "slide_bounce");
    elm_label_slide_mode_set(page->name, ELM_LABEL_SLIDE_MODE_AUTO);
    evas_object_size_hint_align_set(page->name, EVAS_HINT_FILL, EVAS_HINT_FILL);
    page->last_jobname = print && print->jobname ? print->jobname : "";
    elm_object_text_set(page->name, markup_escape_name(page->last_jobname).c_str());
    elm_label_slide_go(page->name);
    elm_box_pack_end(box, page->name);
    evas_object_show(page->name);

    page->progress = elm_progressbar_add(box);
    elm_progressbar_horizontal_set(page->progress, EINA_TRUE);
    elm_progressbar_pulse_set(page->progress, EINA_FALSE);
    elm_progressbar_pulse(page->progress, EINA_FALSE);
    elm_progressbar_value_set(page->progress, page->last_value);
    elm_progressbar_unit_format_set(page->progress, "%1.1f %%");
    evas_object_size_hint_align_set(page->progress, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_pack_end(box, page->progress);
    evas_object_show(page->progress);

    page->refresh = ecore_timer_add(ctx->periods.progress_refresh, _timer_progress_data_update_cb, page);
    if (!page->refresh) {
        CRI("Unable to create progress update timer");
        evas_object_del(box);
        return nullptr;
    }
    // One page refreshes at a time: the newest, which the context keeps.
    if (ctx->print_progress) _refresh_stop(ctx->print_progress.get());
    ctx->print_progress.release();
    ctx->print_progress.reset(page);

    Evas_Object *buttons = orvane_dual_button_add(parent, &but_print_tune, &but_print_abort_confirm);
    if (buttons) evas_object_show(buttons);

    Evas_Object *content = orvane_split_screen(parent, box, buttons);
    if (!content) {
        CRI("Unable to lay out the print progress page");
        evas_object_del(buttons);
        evas_object_del(box);   // stops the timer
        return nullptr;
    }
    return content;
}

bool print_progress_page_live(const screen_context *ctx, const Evas_Object *content)
{
    progress_page *page = ctx ? ctx->print_progress.get() : nullptr;
    if (!page || !page->refresh || !content) return false;
    for (const Evas_Object *o = page->box; o; o = evas_object_smart_parent_get(o))
        if (o == content) return true;
    return false;
}

void print_progress_page_stop(const screen_context *ctx, const Evas_Object *content)
{
    if (print_progress_page_live(ctx, content)) _refresh_stop(ctx->print_progress.get());
}

void print_progress_refresh_set(screen_context *ctx, double seconds)
{
    if (ctx) ctx->periods.progress_refresh = seconds > 0 ? seconds : PRINT_PROGRESS_REFRESH;
}

void print_progress_refresh_now(const screen_context *ctx)
{
    progress_page *page = ctx ? ctx->print_progress.get() : nullptr;
    if (page && page->refresh) _timer_progress_data_update_cb(page);
}

print_progress_view print_progress_view_get(const screen_context *ctx)
{
    const progress_page *page = ctx ? ctx->print_progress.get() : nullptr;
    if (!page) return {};
    return {page->time, page->status, page->name, page->progress, page->refresh != nullptr};
}

void progress_page_release::operator()(progress_page *page) const
{
    if (!page) return;
    _refresh_stop(page);
    page->ctx = nullptr;
}

namespace {

// The status line: the temperatures the printer gives, then the step.
void _status_show(progress_page *page, const std::string &temperatures)
{
    std::string text = temperatures;
    if (!text.empty() && !page->step_text.empty()) text += "  ";
    text += page->step_text;
    if (text.empty()) return;   // the placeholder stays
    const char *shown = elm_object_text_get(page->status);
    if (!shown || text != shown) elm_object_text_set(page->status, text.c_str());
}

Eina_Bool _timer_progress_data_update_cb(void *data)
{
    auto *page = static_cast<progress_page *>(data);
    screen_context *ctx = page->ctx;

    page->asked = procedure_metadata_key_get(PROC_PRINT);

    // The status line follows the PRINT procedure's current step.
    // While the printer service is away it says so instead.
    const procedure_step *step = ctx->procedures ? ctx->procedures[PROC_PRINT].step_active : nullptr;
    bool answering = printer_answering();
    if (!page->step_seen || step != page->last_step || answering != page->last_answering) {
        page->step_seen = true;
        page->last_step = step;
        page->last_answering = answering;
        if (!answering) page->step_text = gettext("Printer not answering");
        else if (step && step->key) page->step_text = gettext(step->key);
    }
    // No temperatures of a printer that is not answering: they would be old.
    std::string temperatures = print_temperatures_tick(&page->temperatures, ctx->procedures);
    _status_show(page, answering ? temperatures : "");

    if (static_cast<int>(ctx->printer.status) != page->last_printer_status) {
        if (ctx->printer.status == COOLING) elm_progressbar_inverted_set(page->progress, EINA_TRUE);
        page->last_printer_status = ctx->printer.status;
    }

    print_data *record = _progress_record(page);
    if (!record) return ECORE_CALLBACK_RENEW;

    if ((record->jobname ? record->jobname : "") != page->last_jobname)
        _jobname_show(page, record->jobname);

    if (record->value != page->last_value) {
        elm_progressbar_value_set(page->progress, record->value);
        page->last_value = record->value;
    }

    std::optional<std::string> text = print_time_left_text(record->time);
    // Until the printer tells a time, the slicer's estimate of the file.
    int32_t estimate = print_estimate_seconds(page->estimate);
    if (record->time <= 0 && record->total_time <= 0 && estimate >= 0) text = print_estimate_text(estimate);
    // Set only when it changes: a label given its own text again is laid
    // out and drawn again all the same.
    if (text) {
        const char *shown = elm_object_text_get(page->time);
        if (!shown || *text != shown) elm_object_text_set(page->time, text->c_str());
    }
    return ECORE_CALLBACK_RENEW;
}

}  // namespace

}  // namespace orvane
