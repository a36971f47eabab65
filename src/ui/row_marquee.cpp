/*
 * Moves a text that is too long for its row by redrawing it from a growing character offset on a
 * timer. The stepping works on a ui_marquee alone: ui_marquee_start arms the timer,
 * _timer_marquee_cb moves the offset and picks the next interval, ui_marquee_stop ends it, and the
 * record's fits and show supply the width and the drawing. Button rows use it through a heap
 * record that starts on focus, stops on unfocus and is freed with the row. A non-null timer means
 * one is running, so whatever ends it also nulls the pointer or frees the record.
 */
#include "ui/row_marquee.h"

#include <string>
#include <vector>

#include "core/dbus_util.h"
#include "core/markup.h"

namespace orvane {

namespace {

// The label's padding inside a list row, in pixels.
constexpr int ROW_PADDING = 4;
// A button row's marquee record.
constexpr const char *MARQUEE_KEY = "row_marquee";

// With length 10 and room for 6, the offsets run 0, 1, 2, 3, 4; at 4 the last 6 characters show,
// so the rest period follows, then offset 0 and the wait period. The offset grows only while more
// than fits is left, so length - offset cannot wrap below zero.
Eina_Bool _timer_marquee_cb(void *data)
{
    auto *m = static_cast<ui_marquee *>(data);
    size_t fits = m->fits(m->data);
    if (m->length - m->offset <= fits) {
        // The end shows: start over from the beginning, or stop when the
        // whole text fits now.
        if (m->offset == 0) {
            // Cancelling frees the timer, so the pointer must go first, or a later start or stop
            // would delete it a second time.
            m->timer = nullptr;
            return ECORE_CALLBACK_CANCEL;
        }
        m->offset = 0;
        m->show(m->data, 0);
        ecore_timer_interval_set(m->timer, m->periods.wait);
        return ECORE_CALLBACK_RENEW;
    }
    m->offset++;
    m->show(m->data, m->offset);
    bool at_end = m->length - m->offset <= fits;
    ecore_timer_interval_set(m->timer, at_end ? m->periods.rest : m->periods.step);
    return ECORE_CALLBACK_RENEW;
}

// A button row's text and its marquee.
struct button_marquee {
    Evas_Object *row;
    std::string text;             // plain, valid UTF-8
    std::vector<size_t> starts;   // byte offset of each character
    ui_marquee m;
};

// Cuts at a character's first byte, so a UTF-8 sequence is never split, and escapes after the cut,
// so an entity is never split either.
void _button_show(void *data, size_t offset)
{
    auto *b = static_cast<button_marquee *>(data);
    std::string shown = offset < b->starts.size() ? b->text.substr(b->starts[offset]) : std::string();
    elm_object_text_set(b->row, markup_escape(shown).c_str());
}

size_t _button_fits(void *data)
{
    Evas_Coord w = 0;
    evas_object_geometry_get(static_cast<button_marquee *>(data)->row, nullptr, nullptr, &w, nullptr);
    return ui_marquee_cells(w, ROW_PADDING);
}

void _cb_row_focused(void *data, Evas_Object *, void *)
{
    ui_marquee_start(&static_cast<button_marquee *>(data)->m);
}

void _cb_row_unfocused(void *data, Evas_Object *, void *)
{
    ui_marquee_stop(&static_cast<button_marquee *>(data)->m);
}

void _cb_row_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *b = static_cast<button_marquee *>(data);
    if (b->m.timer) ecore_timer_del(b->m.timer);
    // A second ui_row_marquee_set on the row replaces the key's value; the key goes only while it
    // still names this record.
    if (evas_object_data_get(b->row, MARQUEE_KEY) == b) evas_object_data_del(b->row, MARQUEE_KEY);
    delete b;
}

}  // namespace

void ui_marquee_start(ui_marquee *m)
{
    if (m->timer) ecore_timer_del(m->timer);
    m->timer = nullptr;
    if (m->offset != 0) {
        m->offset = 0;
        m->show(m->data, 0);
    }
    if (m->length <= m->fits(m->data)) return;   // it fits: nothing moves
    m->timer = ecore_timer_add(m->periods.wait, _timer_marquee_cb, m);
}

void ui_marquee_stop(ui_marquee *m)
{
    if (m->timer) ecore_timer_del(m->timer);
    m->timer = nullptr;
    if (m->offset == 0) return;
    m->offset = 0;
    m->show(m->data, 0);
}

size_t ui_marquee_cells(int width, int padding)
{
    // Width 128 with padding 4 gives 124 / 5 = 24 cells. A row not laid out yet has width 0 and
    // still counts as 1 cell.
    int cells = (width - padding) / MARQUEE_CELL;
    return cells > 0 ? static_cast<size_t>(cells) : 1;
}

void ui_row_marquee_set(Evas_Object *row, const char *text)
{
    if (!row || !text) return;
    auto *b = new button_marquee{row, utf8_sanitize(text), {}, {}};
    const auto *s = reinterpret_cast<const unsigned char *>(b->text.data());
    // Records where each character starts: sequences of 1, 2 and 1 bytes give 0, 1, 3 and a length
    // of 3. A sequence length of 0 still advances one byte, so the loop ends.
    for (size_t i = 0; i < b->text.size();) {
        b->starts.push_back(i);
        size_t n = utf8_sequence_length(s + i, b->text.size() - i);
        i += n ? n : 1;
    }
    b->m.length = b->starts.size();
    b->m.fits = _button_fits;
    b->m.show = _button_show;
    b->m.data = b;
    evas_object_data_set(row, MARQUEE_KEY, b);
    evas_object_smart_callback_add(row, "focused", _cb_row_focused, b);
    evas_object_smart_callback_add(row, "unfocused", _cb_row_unfocused, b);
    evas_object_event_callback_add(row, EVAS_CALLBACK_DEL, _cb_row_del, b);
}

void ui_row_marquee_periods_set(Evas_Object *row, const marquee_periods &periods)
{
    auto *b = row ? static_cast<button_marquee *>(evas_object_data_get(row, MARQUEE_KEY)) : nullptr;
    if (b) b->m.periods = marquee_periods_checked(periods, b->m.periods);
}

marquee_periods marquee_periods_checked(const marquee_periods &periods, const marquee_periods &fallback)
{
    // With the default fallback, {0, 0.1, -1} becomes {0.5, 0.1, 1.0}.
    return {periods.wait > 0 ? periods.wait : fallback.wait, periods.step > 0 ? periods.step : fallback.step,
            periods.rest > 0 ? periods.rest : fallback.rest};
}

}  // namespace orvane
