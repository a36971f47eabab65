#include "screens/menu_list.h"

#include <libintl.h>

#include <array>
#include <cstdio>

#include "core/log.h"
#include "ui/item_list.h"

// Marks a text for the catalogue; the footer translates it.
#define N_(text) text

namespace orvane {

namespace {

// The footer's phase: one flag for every row of every screen, for the whole
// run; it is not reset when a row takes the focus.
Eina_Bool toggle = EINA_FALSE;

// The sources of the list kinds, by kind; a table's rows are the builder's own.
std::array<menu_list_source, 3> _sources{};

const menu_list_source *_source_of(list_type type)
{
    if (type == LIST_MENU || static_cast<size_t>(type) >= _sources.size()) return nullptr;
    return &_sources[type];
}

void _footer_text_set(menu_entry_def *row, const char *text)
{
    auto *footer = static_cast<Evas_Object *>(row->data);
    if (footer && text) elm_object_text_set(footer, gettext(text));
}

void _toggle_timer_stop(menu_entry_def *row)
{
    if (!row->toggle_timer) return;
    ecore_timer_del(row->toggle_timer);
    row->toggle_timer = nullptr;
}

Eina_Bool _timer_footer_toggle_cb(void *data)
{
    auto *row = static_cast<menu_entry_def *>(data);
    _footer_text_set(row, toggle ? row->footer : row->footer_alt);
    toggle = !toggle;
    return ECORE_CALLBACK_RENEW;
}

// A row without an action says so in the footer for one toggle period,
// then shows its own footer again.
constexpr double TOGGLE_PERIOD = 1.5;

Eina_Bool _timer_footer_restore_cb(void *data)
{
    auto *row = static_cast<menu_entry_def *>(data);
    _footer_text_set(row, row->footer ? row->footer : row->label);
    row->toggle_timer = nullptr;
    if (row->footer && row->footer_alt) {
        row->toggle_timer = ecore_timer_add(TOGGLE_PERIOD, _timer_footer_toggle_cb, row);
        if (!row->toggle_timer) ERR("Unable to create toggle timer for entry %s", row->label);
    }
    return ECORE_CALLBACK_CANCEL;
}

void _cb_row_not_available(void *data, Evas_Object *obj, void *)
{
    auto *row = static_cast<menu_entry_def *>(data);
    if (auto *footer = static_cast<Evas_Object *>(evas_object_data_get(obj, "footer"))) row->data = footer;
    _toggle_timer_stop(row);
    _footer_text_set(row, N_("Not available"));
    // The timer is the row's toggle timer: unfocusing or deleting the row
    // stops it as it stops the toggle.
    row->toggle_timer = ecore_timer_add(TOGGLE_PERIOD, _timer_footer_restore_cb, row);
    if (!row->toggle_timer) ERR("Unable to create toggle timer for entry %s", row->label);
}

void _update_menu_footer_focus_cb(void *data, Evas_Object *obj, void *)
{
    auto *row = static_cast<menu_entry_def *>(data);
    // A table can stand on two pages at once (LED SETTINGS open when a
    // print starts, and opened again from TUNE); the record then points at
    // the footer of the page built last. The focused row's own page wins.
    if (auto *footer = static_cast<Evas_Object *>(evas_object_data_get(obj, "footer"))) row->data = footer;
    if (!row->footer) {
        _footer_text_set(row, row->label);
        return;
    }
    _footer_text_set(row, row->footer);
    if (!row->footer_alt) return;
    // A second focus without an unfocus in between must not leave a timer
    // behind that nobody stops.
    _toggle_timer_stop(row);
    row->toggle_timer = ecore_timer_add(TOGGLE_PERIOD, _timer_footer_toggle_cb, row);
    if (!row->toggle_timer) ERR("Unable to create toggle timer for entry %s", row->label);
}

void _update_menu_footer_unfocus_cb(void *data, Evas_Object *, void *)
{
    _toggle_timer_stop(static_cast<menu_entry_def *>(data));
}

// A row deleted while it holds the focus gets no "unfocused": stop its
// timer here, unless the table was built again since and the record now
// belongs to a newer row.
void _row_del_cb(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *row = static_cast<menu_entry_def *>(data);
    if (row->item._widget == obj || !row->item._widget) _toggle_timer_stop(row);
}

void _menu_generate_menulist(screen_context *state, Evas_Object *list, menu_def *menu)
{
    if (!menu->entry) return;
    for (menu_entry_def *row = menu->entry; row->label; row++) {
        Evas_Object *icon = nullptr;
        if (row->icon) {
            icon = elm_icon_add(list);
            elm_icon_standard_set(icon, row->icon);
            evas_object_show(icon);
        }
        // The label is looked up when the row is drawn: the table keeps it in English.
        Evas_Object *widget = orvane_item_list_append(list, icon, *row->label ? gettext(row->label) : "",
                                                      &row->item, row->func, state);
        row->data = state->footer;
        if (!widget) continue;
        evas_object_data_set(widget, "footer", state->footer);
        evas_object_smart_callback_add(widget, "focused", _update_menu_footer_focus_cb, row);
        evas_object_smart_callback_add(widget, "unfocused", _update_menu_footer_unfocus_cb, row);
        evas_object_event_callback_add(widget, EVAS_CALLBACK_DEL, _row_del_cb, row);
        if (!row->func && row->item.type == LIST_ITEM_BUTTON)
            evas_object_smart_callback_add(widget, "clicked", _cb_row_not_available, row);
    }
}

// The item list of a table-driven menu, its rows laid out.
Evas_Object *menu_item_list(screen_context *state, Evas_Object *parent, menu_def *menu)
{
    Evas_Object *list = orvane_item_list_add(parent);
    if (!list) return nullptr;
    // Only the focus moves the list.
    orvane_scroller_knob_only(list, ELM_SCROLLER_POLICY_AUTO);
    if (menu->type == LIST_MENU) _menu_generate_menulist(state, list, menu);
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

    state->footer = elm_label_add(box);
    elm_object_text_set(state->footer, "");
    elm_label_ellipsis_set(state->footer, EINA_TRUE);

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
    Evas_Object *list = source ? source->rows(state, box, menu) : menu_item_list(state, box, menu);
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

}  // namespace orvane
