#include "screens/menu_list.h"

#include <libintl.h>

#include <array>
#include <cstdio>
#include <vector>

#include "core/log.h"
#include "ui/item_list.h"
#include "ui/object_record.h"

// Marks a text for the catalogue; the footer translates it.
#define N_(text) text

namespace orvane {

// One row of a table as one page shows it.
struct menu_row_state {
    menu_page *page = nullptr;
    menu_entry_def *def = nullptr;
    list_item own{};                      // a button row's item (a check's is the table's)
    Evas_Object *widget = nullptr;
    Ecore_Timer *toggle_timer = nullptr;
};

struct menu_page {
    Evas_Object *footer = nullptr;
    double toggle_period = 0;             // set when the page is built
    std::vector<menu_row_state> rows;     // by table index; sized once, the callbacks point into it
};

namespace {

// The footer's phase: one flag for every row of every screen, for the whole
// run; it is not reset when a row takes the focus.
Eina_Bool toggle = EINA_FALSE;

// The sources of the list kinds, by kind; a table's rows are the builder's own.
std::array<menu_list_source, 3> _sources{};

// A focused row with two footers shows each for one toggle period; a row
// without an action says so for one period, then shows its own footer
// again. The pages of a naviframe can be given another period.
constexpr double TOGGLE_PERIOD = 1.5;

constexpr const char *PAGE_KEY = "menu_page";
constexpr const char *LISTS_KEY = "menu_lists";

// What the list pages of one naviframe share; it hangs on the naviframe.
struct menu_lists {
    double toggle_period = TOGGLE_PERIOD;
};


const menu_list_source *_source_of(list_type type)
{
    if (type == LIST_MENU || static_cast<size_t>(type) >= _sources.size()) return nullptr;
    return &_sources[type];
}

void _footer_text_set(menu_row_state *row, const char *text)
{
    Evas_Object *footer = row->page->footer;
    if (footer && text) elm_object_text_set(footer, gettext(text));
}

void _toggle_timer_stop(menu_row_state *row)
{
    if (!row->toggle_timer) return;
    ecore_timer_del(row->toggle_timer);
    row->toggle_timer = nullptr;
}

void _toggle_timer_start(menu_row_state *row, Ecore_Task_Cb cb)
{
    row->toggle_timer = ecore_timer_add(row->page->toggle_period, cb, row);
    if (!row->toggle_timer) ERR("Unable to create toggle timer for entry %s", row->def->label);
}

Eina_Bool _timer_footer_toggle_cb(void *data)
{
    auto *row = static_cast<menu_row_state *>(data);
    _footer_text_set(row, toggle ? row->def->footer : row->def->footer_alt);
    toggle = !toggle;
    return ECORE_CALLBACK_RENEW;
}

Eina_Bool _timer_footer_restore_cb(void *data)
{
    auto *row = static_cast<menu_row_state *>(data);
    const menu_entry_def *def = row->def;
    _footer_text_set(row, def->footer ? def->footer : def->label);
    row->toggle_timer = nullptr;
    if (def->footer && def->footer_alt) _toggle_timer_start(row, _timer_footer_toggle_cb);
    return ECORE_CALLBACK_CANCEL;
}

void _cb_row_not_available(void *data, Evas_Object *, void *)
{
    auto *row = static_cast<menu_row_state *>(data);
    _toggle_timer_stop(row);
    _footer_text_set(row, N_("Not available"));
    // The timer is the row's toggle timer: unfocusing or deleting the row
    // stops it as it stops the toggle.
    _toggle_timer_start(row, _timer_footer_restore_cb);
}

// A check's setting record follows one check, the one shown last: a page
// in use takes it back, and its checks show what the record learnt while
// another page of the table was on top.
void _page_checks_follow(menu_page *page)
{
    for (menu_row_state &row : page->rows) {
        if (!row.widget || row.def->item.type != LIST_ITEM_CHECK) continue;
        row.def->item._widget = row.widget;
        if (elm_check_state_get(row.widget) != row.def->item.state)
            elm_check_state_set(row.widget, row.def->item.state);
    }
}

void _update_menu_footer_focus_cb(void *data, Evas_Object *, void *)
{
    auto *row = static_cast<menu_row_state *>(data);
    _page_checks_follow(row->page);
    const menu_entry_def *def = row->def;
    if (!def->footer) {
        _footer_text_set(row, def->label);
        return;
    }
    _footer_text_set(row, def->footer);
    if (!def->footer_alt) return;
    // A second focus without an unfocus in between must not leave a timer
    // behind that nobody stops.
    _toggle_timer_stop(row);
    _toggle_timer_start(row, _timer_footer_toggle_cb);
}

void _update_menu_footer_unfocus_cb(void *data, Evas_Object *, void *)
{
    _toggle_timer_stop(static_cast<menu_row_state *>(data));
}

// A row deleted on its own (while it holds the focus it gets no
// "unfocused"): its timer stops and the page forgets it.
void _row_del_cb(void *data, Evas *, Evas_Object *, void *)
{
    auto *row = static_cast<menu_row_state *>(data);
    _toggle_timer_stop(row);
    row->widget = nullptr;
}

// The page goes before its rows: nothing of theirs may reach the record
// afterwards, and no timer may run on.
void _menu_page_del(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *held = static_cast<std::shared_ptr<menu_page> *>(data);
    for (menu_row_state &row : (*held)->rows) {
        _toggle_timer_stop(&row);
        if (!row.widget) continue;
        evas_object_smart_callback_del_full(row.widget, "focused", _update_menu_footer_focus_cb, &row);
        evas_object_smart_callback_del_full(row.widget, "unfocused", _update_menu_footer_unfocus_cb, &row);
        evas_object_smart_callback_del_full(row.widget, "clicked", _cb_row_not_available, &row);
        evas_object_event_callback_del_full(row.widget, EVAS_CALLBACK_DEL, _row_del_cb, &row);
        row.widget = nullptr;
    }
    (*held)->footer = nullptr;
    evas_object_data_del(obj, PAGE_KEY);
    delete held;
}

void _menu_generate_menulist(screen_context *state, Evas_Object *list, menu_def *menu, menu_page *page)
{
    if (!menu->entry) return;
    size_t count = 0;
    while (menu->entry[count].label) count++;
    page->rows.resize(count);
    for (size_t i = 0; i < count; i++) {
        menu_entry_def *def = &menu->entry[i];
        menu_row_state *row = &page->rows[i];
        row->page = page;
        row->def = def;
        row->own = list_item{def->item.type, {EINA_FALSE}, nullptr};
        Evas_Object *icon = nullptr;
        if (def->icon) {
            icon = elm_icon_add(list);
            elm_icon_standard_set(icon, def->icon);
            evas_object_show(icon);
        }
        // A check or radio shows the table's setting; a button is the page's own.
        list_item *item = def->item.type == LIST_ITEM_BUTTON ? &row->own : &def->item;
        // The label is looked up when the row is drawn: the table keeps it in English.
        Evas_Object *widget = orvane_item_list_append(list, icon, *def->label ? gettext(def->label) : "",
                                                      item, def->func, state);
        if (!widget) continue;
        row->widget = widget;
        evas_object_smart_callback_add(widget, "focused", _update_menu_footer_focus_cb, row);
        evas_object_smart_callback_add(widget, "unfocused", _update_menu_footer_unfocus_cb, row);
        evas_object_event_callback_add(widget, EVAS_CALLBACK_DEL, _row_del_cb, row);
        if (!def->func && def->item.type == LIST_ITEM_BUTTON)
            evas_object_smart_callback_add(widget, "clicked", _cb_row_not_available, row);
    }
}

// The item list of a table-driven menu, its rows laid out.
Evas_Object *menu_item_list(screen_context *state, Evas_Object *parent, menu_def *menu, menu_page *page)
{
    Evas_Object *list = orvane_item_list_add(parent);
    if (!list) return nullptr;
    // Only the focus moves the list.
    orvane_scroller_knob_only(list, ELM_SCROLLER_POLICY_AUTO);
    if (menu->type == LIST_MENU) _menu_generate_menulist(state, list, menu, page);
    orvane_item_list_go(list);
    return list;
}

}  // namespace

Evas_Object *menu_widget_list(screen_context *state, Evas_Object *parent, menu_def *menu)
{
    if (!state || !parent || !menu) return nullptr;
    const menu_list_source *source = _source_of(menu->type);
    if (source && source->page) return source->page(state, parent, menu);
    if (source && !source->rows) {
        ERR("No source for list kind %d", static_cast<int>(menu->type));
        return nullptr;
    }

    Evas_Object *box = elm_box_add(parent);
    // A table's rows keep their state in the page's record, freed with the box.
    auto *held = source ? nullptr : new std::shared_ptr<menu_page>(std::make_shared<menu_page>());
    if (held) {
        const menu_lists *lists = object_record_find<menu_lists>(state->navi, LISTS_KEY);
        (*held)->toggle_period = lists ? lists->toggle_period : TOGGLE_PERIOD;
        evas_object_data_set(box, PAGE_KEY, held);
        evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _menu_page_del, held);
    }

    state->footer = elm_label_add(box);
    elm_object_text_set(state->footer, "");
    elm_label_ellipsis_set(state->footer, EINA_TRUE);
    if (held) (*held)->footer = state->footer;

    Evas_Object *title = elm_label_add(box);
    elm_object_style_set(title, "title");
    if (menu->title) elm_object_text_set(title, gettext(menu->title));
    elm_label_ellipsis_set(title, EINA_TRUE);
    evas_object_anti_alias_set(title, EINA_FALSE);
    evas_object_size_hint_align_set(title, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(title);
    elm_box_pack_start(box, title);

    // A list of another kind (the Wi-Fi networks, any number of them)
    // builds its own rows.
    Evas_Object *list = source ? source->rows(state, box, menu) : menu_item_list(state, box, menu, held->get());
    if (!list) {
        state->footer = nullptr;
        evas_object_del(box);
        return nullptr;
    }
    evas_object_show(list);
    elm_box_pack_end(box, list);

    Evas_Object *rule = elm_separator_add(box);
    elm_separator_horizontal_set(rule, EINA_TRUE);
    evas_object_size_hint_weight_set(rule, EVAS_HINT_EXPAND, 0);
    evas_object_show(rule);
    elm_box_pack_end(box, rule);

    evas_object_size_hint_align_set(state->footer, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(state->footer);
    elm_box_pack_end(box, state->footer);

    evas_object_show(box);
    return box;
}

void menu_list_source_set(list_type type, menu_list_source source)
{
    if (type == LIST_MENU || static_cast<size_t>(type) >= _sources.size()) return;
    _sources[type] = source;
}

std::shared_ptr<const menu_page> menu_page_of(Evas_Object *page)
{
    auto *held = page ? static_cast<std::shared_ptr<menu_page> *>(evas_object_data_get(page, PAGE_KEY)) : nullptr;
    return held ? *held : nullptr;
}

Evas_Object *menu_row_widget(const menu_page *page, size_t row)
{
    return page && row < page->rows.size() ? page->rows[row].widget : nullptr;
}

Ecore_Timer *menu_row_toggle_timer(const menu_page *page, size_t row)
{
    return page && row < page->rows.size() ? page->rows[row].toggle_timer : nullptr;
}

Evas_Object *menu_page_footer(const menu_page *page)
{
    return page ? page->footer : nullptr;
}

void menu_list_toggle_period_set(Evas_Object *navi, double seconds)
{
    if (menu_lists *lists = object_record<menu_lists>(navi, LISTS_KEY)) lists->toggle_period = seconds > 0 ? seconds : TOGGLE_PERIOD;
}

}  // namespace orvane
