// The item list: a scroller holding a column of button, check or radio rows.
// Rows are collected first and laid out in one step by orvane_item_list_go().
#pragma once

#include <Elementary.h>

namespace orvane {

enum item_type { LIST_ITEM_BUTTON = 0, LIST_ITEM_CHECK = 1, LIST_ITEM_RADIO = 2 };

struct list_item {
    enum item_type type;
    union {
        Eina_Bool state;
        int radio_value;
    };
    Evas_Object *_widget;
};

// Lays out a scroller that only the focus moves: no bounce, no dragging,
// the knob's wheel events do not scroll it by themselves; vertical is its
// vertical bar's policy. It fills the room it is given.
void orvane_scroller_knob_only(Evas_Object *scroller, Elm_Scroller_Policy vertical);

Evas_Object *orvane_item_list_add(Evas_Object *parent);
Evas_Object *orvane_item_list_prepend(Evas_Object *list, Evas_Object *icon, const char *label,
                                      list_item *item, Evas_Smart_Cb func, const void *data);
Evas_Object *orvane_item_list_append(Evas_Object *list, Evas_Object *icon, const char *label,
                                     list_item *item, Evas_Smart_Cb func, const void *data);
Evas_Object *orvane_item_list_sorted_insert(Evas_Object *list, Evas_Object *icon,
                                            const char *label, list_item *item,
                                            Evas_Smart_Cb func, const void *data,
                                            Eina_Compare_Cb cmp_func);
void orvane_item_list_go(Evas_Object *list);

}  // namespace orvane
