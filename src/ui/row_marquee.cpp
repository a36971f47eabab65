#include "ui/row_marquee.h"

#include <string>
#include <vector>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/markup.h"

namespace orvane {

namespace {

// The label's padding inside a list row, in pixels.
constexpr int ROW_PADDING = 4;

struct marquee {
    Evas_Object *row;
    std::string text;             // plain, valid UTF-8
    std::vector<size_t> starts;   // byte offset of each character
    size_t offset = 0;            // characters moved out on the left
    Ecore_Timer *timer = nullptr;
};

void show_from(marquee *m, size_t offset)
{
    m->offset = offset;
    std::string shown = offset < m->starts.size() ? m->text.substr(m->starts[offset]) : std::string();
    elm_object_text_set(m->row, markup_escape(shown).c_str());
}

// Characters the row shows at once.
size_t capacity(const marquee *m)
{
    Evas_Coord w = 0;
    evas_object_geometry_get(m->row, nullptr, nullptr, &w, nullptr);
    int cells = (w - ROW_PADDING) / MARQUEE_CELL;
    return cells > 0 ? static_cast<size_t>(cells) : 1;
}

void stop(marquee *m)
{
    if (m->timer) ecore_timer_del(m->timer);
    m->timer = nullptr;
}

Eina_Bool _timer_marquee_cb(void *data)
{
    auto *m = static_cast<marquee *>(data);
    size_t fits = capacity(m);
    if (m->starts.size() - m->offset <= fits) {
        // The end shows: rest, then start over from the beginning.
        if (m->offset == 0) {
            m->timer = nullptr;
            return ECORE_CALLBACK_CANCEL;
        }
        show_from(m, 0);
        ecore_timer_interval_set(m->timer, MARQUEE_WAIT);
        return ECORE_CALLBACK_RENEW;
    }
    show_from(m, m->offset + 1);
    bool at_end = m->starts.size() - m->offset <= fits;
    ecore_timer_interval_set(m->timer, at_end ? MARQUEE_REST : MARQUEE_STEP);
    return ECORE_CALLBACK_RENEW;
}

void _cb_row_focused(void *data, Evas_Object *, void *)
{
    auto *m = static_cast<marquee *>(data);
    stop(m);
    if (m->starts.size() <= capacity(m)) return;   // it fits: nothing moves
    m->timer = ecore_timer_add(MARQUEE_WAIT, _timer_marquee_cb, m);
}

void _cb_row_unfocused(void *data, Evas_Object *, void *)
{
    auto *m = static_cast<marquee *>(data);
    stop(m);
    if (m->offset != 0) show_from(m, 0);
}

void _cb_row_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *m = static_cast<marquee *>(data);
    stop(m);
    delete m;
}

}  // namespace

void ui_row_marquee_set(Evas_Object *row, const char *text)
{
    if (!row || !text) return;
    auto *m = new marquee{row, utf8_sanitize(text), {}};
    const auto *s = reinterpret_cast<const unsigned char *>(m->text.data());
    for (size_t i = 0; i < m->text.size();) {
        m->starts.push_back(i);
        size_t n = utf8_sequence_length(s + i, m->text.size() - i);
        i += n ? n : 1;
    }
    evas_object_smart_callback_add(row, "focused", _cb_row_focused, m);
    evas_object_smart_callback_add(row, "unfocused", _cb_row_unfocused, m);
    evas_object_event_callback_add(row, EVAS_CALLBACK_DEL, _cb_row_del, m);
}

}  // namespace orvane
