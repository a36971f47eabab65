/*
 * Puts a row's name on a label, then replaces it with a summary of the file's facts once they
 * arrive. A record hung on the label carries the state between calls: a timer runs first, its end
 * starts a reading, and the reading's callback writes the text. Each new focus cancels whichever
 * step is pending, so a late result cannot overwrite another row's name.
 */
#include "screens/files/facts_footer.h"

#include <new>
#include <string>

#include "core/markup.h"
#include "screens/print/print_facts.h"
#include "storage/gcode_reader.h"

namespace orvane {

namespace {

constexpr const char *FOOTER_KEY = "facts_footer";

// What one footer waits for; freed with the footer.
struct facts_footer {
    Evas_Object *label;
    std::string path;   // the focused file; "" for another row
    Ecore_Timer *rest = nullptr;
    double rest_period = FACTS_FOOTER_REST;
    gcode_reading *reading = nullptr;
};

void stop(facts_footer *f)
{
    if (f->rest) ecore_timer_del(f->rest);
    f->rest = nullptr;
    gcode_facts_read_cancel(f->reading);
    f->reading = nullptr;
}

void facts_show(facts_footer *f, const gcode_facts &facts)
{
    std::string summary = print_facts_summary(facts);
    if (!summary.empty()) elm_object_text_set(f->label, markup_escape(summary).c_str());
}

void _facts_read(void *data, const gcode_facts_ptr &facts)
{
    auto *f = static_cast<facts_footer *>(data);
    // The reading has ended, so stop() must not find its handle and cancel it.
    f->reading = nullptr;
    if (facts) facts_show(f, *facts);
}

Eina_Bool _rest_over(void *data)
{
    auto *f = static_cast<facts_footer *>(data);
    // Ecore deletes the timer on ECORE_CALLBACK_CANCEL, so stop() must not delete it again.
    f->rest = nullptr;
    f->reading = gcode_facts_read(f->path.c_str(), _facts_read, f);
    return ECORE_CALLBACK_CANCEL;
}

void _footer_del(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *f = static_cast<facts_footer *>(data);
    // The timer and the reading both hold f, so they are cancelled before it is freed.
    stop(f);
    evas_object_data_del(obj, FOOTER_KEY);
    delete f;
}

facts_footer *footer_of(Evas_Object *footer)
{
    auto *f = static_cast<facts_footer *>(evas_object_data_get(footer, FOOTER_KEY));
    if (f) return f;
    f = new (std::nothrow) facts_footer{footer};
    if (!f) return nullptr;
    evas_object_data_set(footer, FOOTER_KEY, f);
    evas_object_event_callback_add(footer, EVAS_CALLBACK_DEL, _footer_del, f);
    return f;
}

}  // namespace

void facts_footer_show(Evas_Object *footer, const char *path, const char *label)
{
    if (!footer) return;
    elm_object_text_set(footer, label ? label : "");
    facts_footer *f = footer_of(footer);
    if (!f) return;
    stop(f);
    // Copied, since the timer uses it after the caller's string may be gone.
    f->path = path ? path : "";
    if (!path) return;
    if (gcode_facts_ptr facts = gcode_facts_cached(path)) {
        facts_show(f, *facts);
        return;
    }
    f->rest = ecore_timer_add(f->rest_period, _rest_over, f);
}

void facts_footer_rest_set(Evas_Object *footer, double seconds)
{
    if (!footer || seconds <= 0) return;
    // A timer already running keeps its old period.
    if (facts_footer *f = footer_of(footer)) f->rest_period = seconds;
}

}  // namespace orvane
