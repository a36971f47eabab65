/*
 * Builds a page that mirrors a procedure's progress record and keeps it current without a timer.
 * The builder creates the widgets from the record, then registers a watch on it. The watch
 * callback copies job name, status and value from the record into the widgets, while the title is
 * set only at build. A small page record ties these together and is released when the page's
 * content object is deleted.
 */
#include "screens/print/procedure_progress.h"

#include <cstdlib>
#include <libintl.h>

#include "core/record_watch.h"
#include "printer/print_data.h"
#include "ui/layouts.h"
#include "core/markup.h"

namespace orvane {

namespace {

// One per progress page; released with the page.
struct _progress_screen_data {
    Evas_Object *title;
    Evas_Object *status;
    Evas_Object *jobname;
    Evas_Object *progressbar;
    // Borrowed from the procedure and read again on each update, so it must outlive the watch.
    const print_data *progress_data;
    record_watch *handler;
};

// The job name comes from the printer: shown as written, never as markup.
void jobname_set(Evas_Object *label, const char *jobname)
{
    // Blank rather than empty: see the status line below.
    elm_object_text_set(label, jobname && *jobname ? markup_escape_name(jobname).c_str() : " ");
}

void _widget_progress_update(void *data)
{
    auto *page = static_cast<_progress_screen_data *>(data);
    const print_data *print = page->progress_data;
    jobname_set(page->jobname, print->jobname);
    // A label that has been laid out keeps its old text when given an empty
    // one; a blank shows the empty line instead.
    elm_object_text_set(page->status, print->status && *print->status ? print->status : " ");
    elm_progressbar_value_set(page->progressbar, print->value);
}

void _widget_progress_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<_progress_screen_data *>(data);
    // The watch holds this page as its callback data, so it goes before the memory does.
    record_watch_del(page->handler);
    free(page);
}

Evas_Object *label_add(Evas_Object *box, const char *text, Elm_Label_Slide_Mode mode)
{
    Evas_Object *label = elm_label_add(box);
    elm_object_text_set(label, text);
    elm_label_slide_mode_set(label, mode);
    evas_object_size_hint_align_set(label, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(label);
    elm_box_pack_end(box, label);
    return label;
}

}  // namespace

Evas_Object *ui_widget_progress(Evas_Object *parent, procedure_data *procedure)
{
    const print_data *print = procedure_progress(procedure);
    if (!parent || !print) return nullptr;
    // Zeroed C memory paired with free(), which suits a struct of plain pointers; a member with a
    // constructor or destructor would need new and delete.
    auto *page = static_cast<_progress_screen_data *>(calloc(1, sizeof(_progress_screen_data)));
    if (!page) return nullptr;
    page->progress_data = print;

    Evas_Object *box = elm_box_add(parent);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_homogeneous_set(box, EINA_FALSE);
    evas_object_show(box);

    page->title = label_add(box, print->title && *print->title ? gettext(print->title) : "",
                            ELM_LABEL_SLIDE_MODE_NONE);
    // The record's own status is not read here; this text stands until an update callback runs.
    page->status = label_add(box, gettext("Unknown status"), ELM_LABEL_SLIDE_MODE_NONE);
    page->jobname = label_add(box, nullptr, ELM_LABEL_SLIDE_MODE_AUTO);
    jobname_set(page->jobname, print->jobname);
    elm_object_style_set(page->jobname, "slide_bounce");
    elm_label_slide_go(page->jobname);

    Evas_Object *bar = elm_progressbar_add(box);
    elm_progressbar_horizontal_set(bar, EINA_TRUE);
    // A negative value means no known fraction: -1 gives a pulsing bar, 0 a still, empty one.
    // Otherwise 0.425 reads "42.5 %".
    bool pulse = print->value < 0;
    elm_progressbar_pulse_set(bar, pulse);
    elm_progressbar_pulse(bar, pulse);
    elm_progressbar_value_set(bar, print->value);
    elm_progressbar_unit_format_set(bar, "%1.1f %%");
    evas_object_size_hint_align_set(bar, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(bar);
    elm_box_pack_end(box, bar);
    page->progressbar = bar;

    page->handler = record_watch_add(print, _widget_progress_update, page);

    Evas_Object *content = orvane_split_screen(parent, box, nullptr);
    if (!content) {
        // The delete callback is not attached yet, so deleting the box would release neither the
        // watch nor the page record; both go by hand here.
        record_watch_del(page->handler);
        free(page);
        evas_object_del(box);
        return nullptr;
    }
    evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _widget_progress_del, page);
    return content;
}

}  // namespace orvane
