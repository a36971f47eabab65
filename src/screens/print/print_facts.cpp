/*
 * Turns the facts read from a print file into short texts, and builds the preview row and the time
 * estimate that depend on them. Both take the same path: cached facts are used at once, otherwise
 * a reading is started whose callback fills in a heap object passed as its data. That object holds
 * the reading's handle until the callback clears it, so whoever frees the object can cancel a
 * reading still under way. The preview's object goes with its box's delete event, the estimate's
 * when its caller frees it.
 */
#include "screens/print/print_facts.h"

#include <libintl.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "core/log.h"
#include "core/markup.h"
#include "storage/gcode_reader.h"
#include "ui/one_bit_image.h"

namespace orvane {

namespace {

// Key under which a box carries its preview_part, so the picture can be looked up from the box
// alone.
constexpr const char *PREVIEW_KEY = "print_preview";

// The format, translated or not, must hold exactly one conversion for a double; text beyond 63
// characters is cut.
std::string printf_text(const char *format, double value)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::string print_facts_time_text(int32_t seconds)
{
    if (seconds < 0) return "";
    // Left-over seconds are dropped, not rounded: 3725 s gives 62 minutes, then 62 / 60 = 1 and 62
    // % 60 = 2, so "1 h 02 min".
    int32_t minutes = seconds / 60;
    char buf[64];
    if (minutes < 1) return gettext("< 1 min");
    if (minutes < 60) {
        snprintf(buf, sizeof buf, gettext("%d min"), minutes);
        return buf;
    }
    snprintf(buf, sizeof buf, gettext("%d h %02d min"), minutes / 60, minutes % 60);
    return buf;
}

std::string print_facts_filament_text(const gcode_facts &facts)
{
    // A negative weight or length counts as not told, while 0 is shown as a value. std::round
    // takes halves away from zero, so 12.5 reads "13 g".
    if (facts.grams >= 0)
        return facts.grams < 10 ? printf_text(gettext("%.1f g"), facts.grams)
                                : printf_text(gettext("%.0f g"), std::round(facts.grams));
    if (facts.metres >= 0) return printf_text(gettext("%.1f m"), facts.metres);
    return "";
}

std::string print_facts_summary(const gcode_facts &facts)
{
    std::string time = print_facts_time_text(facts.seconds), filament = print_facts_filament_text(facts);
    if (time.empty()) return filament;
    if (filament.empty()) return time;
    return time + " \u00b7 " + filament;
}

std::string print_estimate_text(int32_t seconds)
{
    std::string time = print_facts_time_text(seconds);
    if (time.empty()) return "";
    char buf[128];
    snprintf(buf, sizeof buf, gettext("Estimate: %s"), time.c_str());
    // Escaped after formatting, since the "<" of "< 1 min" would otherwise be read as the start of
    // a tag.
    return markup_escape(buf);
}

namespace {

// The preview part of one pre-print page; freed with its box.
struct preview_part {
    Evas_Object *box;
    std::string jobname;
    // Set while a reading is under way; cleared by _facts_read.
    gcode_reading *reading = nullptr;
    Evas_Object *image = nullptr;
};

// Takes markup, so callers escape plain text first; a line too long for the width ends in an
// ellipsis.
Evas_Object *line_add(Evas_Object *parent, const std::string &markup)
{
    Evas_Object *label = elm_label_add(parent);
    elm_object_text_set(label, markup.c_str());
    elm_label_ellipsis_set(label, EINA_TRUE);
    evas_object_size_hint_weight_set(label, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(label, EVAS_HINT_FILL, 0.0);
    evas_object_show(label);
    elm_box_pack_end(parent, label);
    return label;
}

void preview_show(preview_part *part, const gcode_facts_ptr &facts)
{
    if (!facts || facts->thumbnail.image.empty()) return;
    const gcode_thumbnail &t = facts->thumbnail;
    // Created before the box is cleared, so that an image that cannot be made leaves the old
    // content in place.
    Evas_Object *image = one_bit_image_add(evas_object_evas_get(part->box), t.image.data(), t.image.size(),
                                           t.format == GCODE_IMAGE_JPEG ? "jpeg" : "png", PRINT_PREVIEW_SIDE);
    if (!image) return;
    // Deletes the box's children but not the box itself, so part and the delete callback stay
    // valid.
    elm_box_clear(part->box);
    Evas_Object *row = elm_box_add(part->box);
    elm_box_horizontal_set(row, EINA_TRUE);
    elm_box_padding_set(row, 3, 0);
    evas_object_size_hint_weight_set(row, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(row, EVAS_HINT_FILL, EVAS_HINT_FILL);
    // The picture in a frame of its box's size, centred; the texts beside it.
    Evas_Object *frame = elm_table_add(row);
    // Transparent spacer sharing the picture's table cell: it keeps the cell at least 48 by 48, so
    // a smaller picture is centred and the texts do not move left.
    Evas_Object *room = evas_object_rectangle_add(evas_object_evas_get(row));
    evas_object_color_set(room, 0, 0, 0, 0);
    evas_object_size_hint_min_set(room, PRINT_PREVIEW_SIDE, PRINT_PREVIEW_SIDE);
    elm_table_pack(frame, room, 0, 0, 1, 1);
    evas_object_size_hint_align_set(image, 0.5, 0.5);
    elm_table_pack(frame, image, 0, 0, 1, 1);
    evas_object_show(image);
    evas_object_size_hint_align_set(frame, 0.0, 0.5);
    evas_object_show(frame);
    elm_box_pack_end(row, frame);

    Evas_Object *texts = elm_box_add(row);
    evas_object_size_hint_weight_set(texts, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(texts, EVAS_HINT_FILL, 0.5);
    line_add(texts, markup_escape_name(part->jobname));
    std::string time = print_facts_time_text(facts->seconds), filament = print_facts_filament_text(*facts);
    if (!time.empty()) line_add(texts, markup_escape(time));
    if (!filament.empty()) line_add(texts, markup_escape(filament));
    line_add(texts, markup_escape(gettext("Preparing ...")));
    evas_object_show(texts);
    elm_box_pack_end(row, texts);

    evas_object_show(row);
    elm_box_pack_end(part->box, row);
    part->image = image;
}

void _facts_read(void *data, const gcode_facts_ptr &facts)
{
    auto *part = static_cast<preview_part *>(data);
    // The reading has delivered, so its handle must not reach the cancel in _box_del later.
    part->reading = nullptr;
    preview_show(part, facts);
}

void _box_del(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *part = static_cast<preview_part *>(data);
    // Cancelled before the delete, because the pending callback holds part as its data.
    gcode_facts_read_cancel(part->reading);
    evas_object_data_del(obj, PREVIEW_KEY);
    delete part;
}

}  // namespace

void print_preview_attach(Evas_Object *box, const char *path, const char *jobname)
{
    if (!box || !path) return;
    auto *part = new (std::nothrow) preview_part{box, jobname ? jobname : ""};
    if (!part) return;
    // Ownership passes to the box before any facts are used, so part is freed with it whichever
    // branch follows.
    evas_object_data_set(box, PREVIEW_KEY, part);
    evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _box_del, part);
    if (gcode_facts_ptr facts = gcode_facts_cached(path))
        preview_show(part, facts);
    else
        part->reading = gcode_facts_read(path, _facts_read, part);
}

Evas_Object *print_preview_image_get(const Evas_Object *box)
{
    auto *part = box ? static_cast<preview_part *>(evas_object_data_get(box, PREVIEW_KEY)) : nullptr;
    return part ? part->image : nullptr;
}

struct print_estimate {
    int32_t seconds = -1;
    gcode_reading *reading = nullptr;
};

namespace {

void _estimate_read(void *data, const gcode_facts_ptr &facts)
{
    auto *e = static_cast<print_estimate *>(data);
    e->reading = nullptr;
    // Null facts leave the estimate at -1, the same as not known yet.
    if (facts) e->seconds = facts->seconds;
}

}  // namespace

print_estimate *print_estimate_new(const char *path)
{
    auto *e = new (std::nothrow) print_estimate;
    // Without a path the estimate is still returned, but nothing is read and it stays at -1.
    if (!e || !path) return e;
    if (gcode_facts_ptr facts = gcode_facts_cached(path))
        e->seconds = facts->seconds;
    else
        e->reading = gcode_facts_read(path, _estimate_read, e);
    return e;
}

void print_estimate_free(print_estimate *estimate)
{
    if (!estimate) return;
    gcode_facts_read_cancel(estimate->reading);
    delete estimate;
}

int32_t print_estimate_seconds(const print_estimate *estimate)
{
    return estimate ? estimate->seconds : -1;
}

}  // namespace orvane
