#include "ui/item_list.h"

#include <cerrno>

#include "core/log.h"
#include "ui/layouts.h"

namespace orvane {

namespace {

constexpr const char *CONTENT_KEY = "content";
constexpr const char *ROWS_KEY = "orvane_item_list";
// Set on a row that was given data: a comparison function receives two row widgets and can read
// their data back under this key.
constexpr const char *SORT_DATA_KEY = "sort_data";

// The ordered rows live in an Eina_List stored on the scroller; the list
// nodes are released with the scroller.
void _list_rows_free_cb(void *, Evas *, Evas_Object *obj, void *)
{
    auto *rows = static_cast<Eina_List *>(evas_object_data_del(obj, ROWS_KEY));
    // Only the nodes are freed here; the rows themselves are children of the box.
    eina_list_free(rows);
}

// A check row's record forgets its widget when the widget goes.
void _item_destroy_cb(void *data, Evas *, Evas_Object *obj, void *)
{
    auto *item = static_cast<list_item *>(data);
    // A record reused for a newer row keeps that row's pointer, since only the widget it still
    // names clears it.
    if (item->_widget == obj) item->_widget = nullptr;
}

Evas_Object *_item_new(Evas_Object *box, Evas_Object *icon, const char *label, list_item *item,
                       Evas_Smart_Cb func, const void *data)
{
    list_item temporary{LIST_ITEM_BUTTON, {EINA_FALSE}, nullptr};
    if (!item) item = &temporary;

    Evas_Object *widget = nullptr;
    const char *signal = nullptr;
    switch (item->type) {
    case LIST_ITEM_BUTTON:
        widget = elm_button_add(box);
        elm_object_style_set(widget, "list");
        signal = "clicked";
        break;
    case LIST_ITEM_CHECK:
        widget = elm_check_add(box);
        elm_check_state_pointer_set(widget, &item->state);
        eina_error_set(0);
        evas_object_event_callback_add(widget, EVAS_CALLBACK_DEL, _item_destroy_cb, item);
        if (eina_error_get() == ENOMEM)
            CRI("Callback registering failed! Problems ensured!\n");
        signal = "changed";
        break;
    case LIST_ITEM_RADIO:
        widget = elm_radio_add(box);
        elm_radio_value_pointer_set(widget, &item->radio_value);
        elm_object_style_set(widget, "list");
        signal = "changed";
        break;
    default:
        return nullptr;
    }
    if (!widget) return nullptr;

    if (label) elm_object_text_set(widget, label);
    if (icon) elm_object_part_content_set(widget, "icon", icon);
    if (data) evas_object_data_set(widget, SORT_DATA_KEY, data);
    if (func) evas_object_smart_callback_add(widget, signal, func, data);

    orvane_hints_set(widget, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 0);
    evas_object_show(widget);
    item->_widget = widget;
    return widget;
}

enum class place { FRONT, BACK, SORTED };

// Returns null, with nothing linked and icon not attached, when list is null or has no box, when
// item's type is unknown, or when no widget could be made.
Evas_Object *_item_add(Evas_Object *list, Evas_Object *icon, const char *label, list_item *item,
                       Evas_Smart_Cb func, const void *data, place where, Eina_Compare_Cb cmp)
{
    if (!list) return nullptr;
    auto *box = static_cast<Evas_Object *>(evas_object_data_get(list, CONTENT_KEY));
    if (!box) return nullptr;
    auto *rows = static_cast<Eina_List *>(evas_object_data_get(list, ROWS_KEY));

    Evas_Object *widget = _item_new(box, icon, label, item, func, data);
    if (!widget) return nullptr;

    switch (where) {
    case place::FRONT: rows = eina_list_prepend(rows, widget); break;
    case place::BACK: rows = eina_list_append(rows, widget); break;
    case place::SORTED:
        // A sorted insert expects the rows already there to be in cmp's order; without cmp the row
        // simply goes last.
        rows = cmp ? eina_list_sorted_insert(rows, cmp, widget) : eina_list_append(rows, widget);
        break;
    }
    // An insert can change the head of the list, so it is stored again after each add; with a
    // stale head, rows would be missed when packing and when freeing.
    evas_object_data_set(list, ROWS_KEY, rows);
    return widget;
}

}  // namespace

Evas_Object *orvane_item_list_add(Evas_Object *parent)
{
    Evas_Object *list = elm_scroller_add(parent);
    if (!list) return nullptr;
    evas_object_data_set(list, ROWS_KEY, nullptr);
    evas_object_event_callback_add(list, EVAS_CALLBACK_DEL, _list_rows_free_cb, nullptr);

    Evas_Object *box = elm_box_add(list);
    // Full width but no share of spare height: the column stays as tall as its rows need.
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, 0);
    evas_object_data_set(list, CONTENT_KEY, box);
    elm_object_content_set(list, box);
    evas_object_show(box);
    return list;
}

Evas_Object *orvane_item_list_prepend(Evas_Object *list, Evas_Object *icon, const char *label,
                                      list_item *item, Evas_Smart_Cb func, const void *data)
{
    return _item_add(list, icon, label, item, func, data, place::FRONT, nullptr);
}

Evas_Object *orvane_item_list_append(Evas_Object *list, Evas_Object *icon, const char *label,
                                     list_item *item, Evas_Smart_Cb func, const void *data)
{
    return _item_add(list, icon, label, item, func, data, place::BACK, nullptr);
}

Evas_Object *orvane_item_list_sorted_insert(Evas_Object *list, Evas_Object *icon,
                                            const char *label, list_item *item,
                                            Evas_Smart_Cb func, const void *data,
                                            Eina_Compare_Cb cmp_func)
{
    return _item_add(list, icon, label, item, func, data, place::SORTED, cmp_func);
}

// Call it once the rows are in: a row added later is linked but stays out of the box.
void orvane_item_list_go(Evas_Object *list)
{
    if (!list) return;
    auto *box = static_cast<Evas_Object *>(evas_object_data_get(list, CONTENT_KEY));
    if (!box) return;
    auto *rows = static_cast<Eina_List *>(evas_object_data_get(list, ROWS_KEY));
    Eina_List *node;
    void *row;
    EINA_LIST_FOREACH(rows, node, row) elm_box_pack_end(box, static_cast<Evas_Object *>(row));
}

void orvane_scroller_knob_only(Evas_Object *scroller, Elm_Scroller_Policy vertical)
{
    elm_scroller_bounce_set(scroller, EINA_FALSE, EINA_FALSE);
    elm_scroller_policy_set(scroller, ELM_SCROLLER_POLICY_OFF, vertical);
    elm_scroller_movement_block_set(scroller, static_cast<Elm_Scroller_Movement_Block>(
                                                  ELM_SCROLLER_MOVEMENT_BLOCK_VERTICAL |
                                                  ELM_SCROLLER_MOVEMENT_BLOCK_HORIZONTAL));
    elm_scroller_wheel_disabled_set(scroller, EINA_TRUE);
    orvane_expand_fill(scroller);
}

}  // namespace orvane
