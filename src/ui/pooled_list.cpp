#include "ui/pooled_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/markup.h"
#include "ui/item_list.h"
#include "ui/row_marquee.h"
#include "ui/ui_input.h"
#include "ui/layouts.h"

namespace orvane {

namespace {

constexpr const char *LIST_KEY = "pooled_list";
constexpr const char *CONTENT_KEY = "content";
// Rows made before the list knows its height: what a list page shows
// between its title and its rule.
constexpr size_t FIRST_ROWS = 4;
// A row's height until the theme has told it (a line of text and two
// pixels above and below it).
constexpr int ROW_HEIGHT = 11;
// Pixels of a row that are not its text: the padding on both sides, and
// the icon with its gap when the row has one.
constexpr int TEXT_PADDING = 4;
constexpr int ICON_TEXT_PADDING = 14;
// The room a mark at the end of a row takes from its text: the gap before
// it and its own width.
constexpr int MARK_GAP = 2;
// The bar at the right that tells where the rows shown lie among all the
// entries, when they are not all shown: as a scroller's bar, 2 pixels wide
// after a 1-pixel gap, white on black.
constexpr int BAR_WIDTH = 2;
constexpr int BAR_ROOM = 3;
constexpr int BAR_MIN = 3;

struct pool_row {
    Evas_Object *button;
    const char *icon_name;   // what its icon shows; null: no icon
    const char *mark_name;   // what its end mark shows; null: no mark
};

struct pooled_list {
    pooled_list_source source;
    Evas_Object *scroller = nullptr;
    Evas_Object *box = nullptr;
    std::vector<pool_row> rows;   // on screen, top first
    size_t top = 0;               // the entry of the first row
    size_t focus = 0;             // the focused entry
    size_t fits = FIRST_ROWS;     // rows the height shows
    int row_height = 0;           // 0 until measured
    Ecore_Event_Handler *knob_down = nullptr;
    Ecore_Event_Handler *knob_up = nullptr;
    Ecore_Job *refocus = nullptr;   // the focus back on the focused entry's row
    Evas_Object *bar = nullptr;
    bool bar_shown = false;
    // The focused entry's label and its movement through its row.
    std::string focus_label;
    bool focus_has_icon = false;
    ui_marquee marquee;
};

pooled_list *list_of(const Evas_Object *obj)
{
    return obj ? static_cast<pooled_list *>(evas_object_data_get(obj, LIST_KEY)) : nullptr;
}

size_t entries(const pooled_list *p)
{
    return p->source.count ? p->source.count(p->source.data) : 0;
}

std::string label_of(const pooled_list *p, size_t index)
{
    return p->source.label ? p->source.label(p->source.data, index) : std::string();
}

const char *icon_of(const pooled_list *p, size_t index)
{
    return p->source.icon ? p->source.icon(p->source.data, index) : nullptr;
}

const char *mark_of(const pooled_list *p, size_t index)
{
    return p->source.mark ? p->source.mark(p->source.data, index) : nullptr;
}

void mark_set(Evas_Object *button, pool_row &row, const char *name)
{
    if (row.mark_name == name || (row.mark_name && name && strcmp(row.mark_name, name) == 0)) return;
    row.mark_name = name;
    if (Evas_Object *old = elm_object_part_content_unset(button, "orvane.swallow.end")) evas_object_del(old);
    if (!name) return;
    Evas_Object *mark = elm_icon_add(button);
    elm_icon_standard_set(mark, name);
    Evas_Coord w = 0, h = 0;
    if (Evas_Object *edje = elm_image_object_get(mark)) edje_object_size_min_get(edje, &w, &h);
    evas_object_size_hint_min_set(mark, w, h);
    evas_object_size_hint_max_set(mark, w, h);
    evas_object_show(mark);
    elm_object_part_content_set(button, "orvane.swallow.end", mark);
}

// The row showing the focused entry, or null when it has none.
Evas_Object *focus_row(const pooled_list *p)
{
    if (p->focus < p->top || p->focus - p->top >= p->rows.size()) return nullptr;
    return p->rows[p->focus - p->top].button;
}

void icon_set(Evas_Object *button, pool_row &row, const char *name)
{
    if (row.icon_name == name || (row.icon_name && name && strcmp(row.icon_name, name) == 0)) return;
    row.icon_name = name;
    if (Evas_Object *old = elm_object_part_content_unset(button, "icon")) evas_object_del(old);
    if (!name) return;
    Evas_Object *icon = elm_icon_add(button);
    elm_icon_standard_set(icon, name);
    evas_object_show(icon);
    elm_object_part_content_set(button, "icon", icon);
}

// Row i shows entry top + i; the focused one from where its marquee is.
void row_show(pooled_list *p, size_t i)
{
    pool_row &row = p->rows[i];
    size_t index = p->top + i;
    if (index == p->focus) {
        std::string_view shown = markup_shown_from(p->focus_label, p->marquee.offset);
        elm_object_text_set(row.button, std::string(shown).c_str());
    } else {
        elm_object_text_set(row.button, label_of(p, index).c_str());
    }
    icon_set(row.button, row, icon_of(p, index));
    mark_set(row.button, row, mark_of(p, index));
}

// The bar: its length the share of the entries shown, its place where
// they lie; the rows leave it room.
void bar_update(pooled_list *p)
{
    size_t count = entries(p), shown = p->rows.size();
    bool needed = shown > 0 && count > shown;
    if (needed != p->bar_shown) {
        p->bar_shown = needed;
        for (pool_row &row : p->rows) evas_object_size_hint_padding_set(row.button, 0, needed ? BAR_ROOM : 0, 0, 0);
    }
    if (!needed) {
        evas_object_hide(p->bar);
        return;
    }
    Evas_Coord x = 0, y = 0, w = 0, h = 0;
    evas_object_geometry_get(p->scroller, &x, &y, &w, &h);
    Evas_Coord length = std::max<Evas_Coord>(BAR_MIN, static_cast<Evas_Coord>(h * shown / count));
    Evas_Coord at = static_cast<Evas_Coord>((h - length) * p->top / (count - shown));
    evas_object_geometry_set(p->bar, x + w - BAR_WIDTH, y + at, BAR_WIDTH, length);
    evas_object_raise(p->bar);
    evas_object_show(p->bar);
}

void rows_show(pooled_list *p)
{
    for (size_t i = 0; i < p->rows.size(); i++) row_show(p, i);
    bar_update(p);
}

size_t _marquee_fits(void *data)
{
    auto *p = static_cast<pooled_list *>(data);
    Evas_Object *row = focus_row(p);
    Evas_Coord w = 0;
    if (row) evas_object_geometry_get(row, nullptr, nullptr, &w, nullptr);
    int padding = p->focus_has_icon ? ICON_TEXT_PADDING : TEXT_PADDING;
    if (Evas_Object *mark = row ? elm_object_part_content_get(row, "orvane.swallow.end") : nullptr) {
        Evas_Coord mark_w = 0;
        evas_object_size_hint_min_get(mark, &mark_w, nullptr);
        padding += mark_w + MARK_GAP;
    }
    return ui_marquee_cells(w, padding);
}

void _marquee_show(void *data, size_t)
{
    auto *p = static_cast<pooled_list *>(data);
    if (focus_row(p)) row_show(p, p->focus - p->top);
}

// The first entry shown keeps the focused one in view, moving as little as
// it can, and leaves no empty row below the last entry.
void top_fit(pooled_list *p, size_t count)
{
    size_t shown = std::min(p->fits, count);
    if (p->focus < p->top) p->top = p->focus;
    if (shown && p->focus >= p->top + shown) p->top = p->focus + 1 - shown;
    if (p->top + shown > count) p->top = count - shown;
}

void _cb_row_clicked(void *data, Evas_Object *obj, void *);
void _cb_row_focused(void *data, Evas_Object *obj, void *);

// As many rows as the height shows and there are entries.
void rows_fit(pooled_list *p, size_t count)
{
    size_t want = std::min(p->fits, count);
    while (p->rows.size() > want) {
        evas_object_del(p->rows.back().button);
        p->rows.pop_back();
    }
    while (p->rows.size() < want) {
        Evas_Object *button = elm_button_add(p->box);
        elm_object_style_set(button, "list");
        orvane_hints_set(button, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 0);
        evas_object_smart_callback_add(button, "clicked", _cb_row_clicked, p);
        evas_object_smart_callback_add(button, "focused", _cb_row_focused, p);
        if (p->bar_shown) evas_object_size_hint_padding_set(button, 0, BAR_ROOM, 0, 0);
        evas_object_show(button);
        elm_box_pack_end(p->box, button);
        p->rows.push_back({button, nullptr, nullptr});
    }
}

// Lays the list out again for count entries: the rows, the first entry
// shown, the labels and the focus. Keeps the window's focus on the list
// when it had it.
void relayout(pooled_list *p)
{
    bool had_focus = pooled_list_has_focus(p->scroller);
    size_t count = entries(p);
    if (count && p->focus >= count) p->focus = count - 1;
    if (!count) p->focus = 0;
    rows_fit(p, count);
    top_fit(p, count);
    rows_show(p);
    if (had_focus) pooled_list_focus_take(p->scroller);
}

// The focus is on entry index now (after a knob step or a reload).
void focus_moved(pooled_list *p, size_t index, bool reload)
{
    // The moving label goes back to its start on the row it leaves.
    ui_marquee_stop(&p->marquee);
    bool had_focus = pooled_list_has_focus(p->scroller);
    size_t count = entries(p);
    p->focus = index;
    if (count && p->focus >= count) p->focus = count - 1;
    p->focus_label = count ? label_of(p, p->focus) : std::string();
    p->focus_has_icon = count && icon_of(p, p->focus);
    size_t top = p->top;
    if (reload) {
        rows_fit(p, count);
        top_fit(p, count);
        rows_show(p);
    } else {
        top_fit(p, count);
        if (p->top != top) rows_show(p);
    }
    if (had_focus) pooled_list_focus_take(p->scroller);
    p->marquee.length = markup_shown_length(p->focus_label);
    if (count && p->source.focused) p->source.focused(p->source.data, p->focus);
    ui_marquee_start(&p->marquee);
}

void _cb_row_clicked(void *data, Evas_Object *obj, void *)
{
    auto *p = static_cast<pooled_list *>(data);
    for (size_t i = 0; i < p->rows.size(); i++) {
        if (p->rows[i].button != obj) continue;
        size_t index = p->top + i;
        // The owner may delete the list or reload it from here on.
        if (index < entries(p) && p->source.chosen) p->source.chosen(p->source.data, index);
        return;
    }
}

void _refocus_job(void *data)
{
    auto *p = static_cast<pooled_list *>(data);
    p->refocus = nullptr;
    if (pooled_list_has_focus(p->scroller)) pooled_list_focus_take(p->scroller);
}

// The toolkit gives the focus to a row of its choosing: the first one when
// the page comes back on top, any one in its own walk. The focused entry's
// row takes it back, right after.
void _cb_row_focused(void *data, Evas_Object *obj, void *)
{
    auto *p = static_cast<pooled_list *>(data);
    if (obj != focus_row(p) && !p->refocus) p->refocus = ecore_job_add(_refocus_job, p);
}

// Each knob step moves the focus one entry, from the entry it is on,
// stopping at both ends. The wheel does not scroll the list by itself.
Eina_Bool knob_step(pooled_list *p, bool down)
{
    if (!pooled_list_has_focus(p->scroller)) return ECORE_CALLBACK_PASS_ON;
    size_t count = entries(p);
    if (!count) return ECORE_CALLBACK_PASS_ON;
    size_t to = down ? std::min(p->focus + 1, count - 1) : (p->focus ? p->focus - 1 : 0);
    if (to != p->focus)
        focus_moved(p, to, false);
    else   // at an end: the toolkit's walk may have left the row
        pooled_list_focus_take(p->scroller);
    return ECORE_CALLBACK_PASS_ON;
}

Eina_Bool _cb_knob_down(void *data, int, void *)
{
    return knob_step(static_cast<pooled_list *>(data), true);
}

Eina_Bool _cb_knob_up(void *data, int, void *)
{
    return knob_step(static_cast<pooled_list *>(data), false);
}

void _cb_move(void *data, Evas *, Evas_Object *, void *)
{
    bar_update(static_cast<pooled_list *>(data));
}

// The list's height decides how many rows it has.
void _cb_resize(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *p = static_cast<pooled_list *>(data);
    Evas_Coord h = 0;
    evas_object_geometry_get(obj, nullptr, nullptr, nullptr, &h);
    bar_update(p);
    if (h <= 0) return;
    if (!p->row_height && !p->rows.empty()) {
        Evas_Object *row = p->rows[0].button;
        evas_object_smart_calculate(row);
        Evas_Coord min_h = 0;
        evas_object_size_hint_min_get(row, nullptr, &min_h);
        if (min_h > 0) p->row_height = min_h;
    }
    int row_height = p->row_height > 0 ? p->row_height : ROW_HEIGHT;
    size_t fits = std::max<size_t>(1, static_cast<size_t>(h / row_height));
    if (fits == p->fits) return;
    p->fits = fits;
    relayout(p);
}

// The list goes: nothing of it may run any more.
void _cb_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *p = static_cast<pooled_list *>(data);
    if (p->marquee.timer) ecore_timer_del(p->marquee.timer);
    p->marquee.timer = nullptr;
    if (p->refocus) ecore_job_del(p->refocus);
    p->refocus = nullptr;
    if (p->knob_down) ecore_event_handler_del(p->knob_down);
    if (p->knob_up) ecore_event_handler_del(p->knob_up);
    p->knob_down = p->knob_up = nullptr;
}

void _cb_free(void *data, Evas *, Evas_Object *obj, void *)
{
    evas_object_data_del(obj, LIST_KEY);
    delete static_cast<pooled_list *>(data);
}

}  // namespace

Evas_Object *pooled_list_add(Evas_Object *parent, const pooled_list_source &source)
{
    Evas_Object *scroller = elm_scroller_add(parent);
    if (!scroller) return nullptr;
    auto *p = new pooled_list;
    p->source = source;
    p->scroller = scroller;
    p->marquee.fits = _marquee_fits;
    p->marquee.show = _marquee_show;
    p->marquee.data = p;
    evas_object_data_set(scroller, LIST_KEY, p);
    evas_object_event_callback_add(scroller, EVAS_CALLBACK_DEL, _cb_del, p);
    evas_object_event_callback_add(scroller, EVAS_CALLBACK_FREE, _cb_free, p);
    evas_object_event_callback_add(scroller, EVAS_CALLBACK_RESIZE, _cb_resize, p);
    evas_object_event_callback_add(scroller, EVAS_CALLBACK_MOVE, _cb_move, p);

    // The rows never leave the list's height: nothing scrolls it.
    orvane_scroller_knob_only(scroller, ELM_SCROLLER_POLICY_OFF);

    p->box = elm_box_add(scroller);
    orvane_hints_set(p->box, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 0);
    evas_object_data_set(scroller, CONTENT_KEY, p->box);
    elm_object_content_set(scroller, p->box);
    evas_object_show(p->box);

    // The bar is drawn over the scroller's content and goes with it.
    p->bar = evas_object_rectangle_add(evas_object_evas_get(scroller));
    evas_object_color_set(p->bar, 255, 255, 255, 255);
    evas_object_pass_events_set(p->bar, EINA_TRUE);
    evas_object_smart_member_add(p->bar, scroller);

    p->knob_down = ecore_event_handler_add(INPUT_MOUSE_WHEEL_DOWN, _cb_knob_down, p);
    p->knob_up = ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, _cb_knob_up, p);

    size_t count = entries(p);
    p->focus_label = count ? label_of(p, 0) : std::string();
    p->focus_has_icon = count && icon_of(p, 0);
    p->marquee.length = markup_shown_length(p->focus_label);
    relayout(p);
    evas_object_show(scroller);
    return scroller;
}

void pooled_list_reload(Evas_Object *list, size_t focus)
{
    if (pooled_list *p = list_of(list)) focus_moved(p, focus, true);
}

void pooled_list_focus_take(Evas_Object *list)
{
    pooled_list *p = list_of(list);
    Evas_Object *row = p ? focus_row(p) : nullptr;
    if (!row) return;
    if (!elm_object_focus_get(row)) elm_object_focus_set(row, EINA_TRUE);
    // The first focus of a page starts its marquee too.
    if (!p->marquee.timer && p->marquee.offset == 0) ui_marquee_start(&p->marquee);
}

void pooled_list_marquee_periods_set(Evas_Object *list, const marquee_periods &periods)
{
    if (pooled_list *p = list_of(list)) p->marquee.periods = marquee_periods_checked(periods, p->marquee.periods);
}

bool pooled_list_has_focus(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    if (!p || p->rows.empty()) return false;
    Evas_Object *focused = elm_object_focused_object_get(elm_object_top_widget_get(p->scroller));
    if (!focused) return false;
    for (const pool_row &row : p->rows)
        if (row.button == focused) return true;
    return false;
}

size_t pooled_list_focus_get(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    return p ? p->focus : 0;
}

size_t pooled_list_top_get(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    return p ? p->top : 0;
}

size_t pooled_list_count(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    return p ? entries(p) : 0;
}

std::string pooled_list_label_at(const Evas_Object *list, size_t index)
{
    pooled_list *p = list_of(list);
    return p && index < entries(p) ? label_of(p, index) : std::string();
}

size_t pooled_list_rows_shown(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    return p ? p->rows.size() : 0;
}

Evas_Object *pooled_list_row_get(const Evas_Object *list, size_t row)
{
    pooled_list *p = list_of(list);
    return p && row < p->rows.size() ? p->rows[row].button : nullptr;
}

Evas_Object *pooled_list_bar_get(const Evas_Object *list)
{
    pooled_list *p = list_of(list);
    return p && p->bar_shown ? p->bar : nullptr;
}

bool pooled_list_is(const Evas_Object *obj)
{
    return list_of(obj) != nullptr;
}

}  // namespace orvane
