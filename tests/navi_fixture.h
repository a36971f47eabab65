// The naviframe every screen test stands its pages on, made as start-up
// makes it: no automatic back button, contents deleted on pop, filling the
// window.
#pragma once

#include <Elementary.h>

namespace orvane::test {

inline Evas_Object *test_navi_add(Evas_Object *win)
{
    Evas_Object *navi = elm_naviframe_add(win);
    elm_naviframe_prev_btn_auto_pushed_set(navi, EINA_FALSE);
    elm_naviframe_content_preserve_on_pop_set(navi, EINA_FALSE);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);
    return navi;
}

}  // namespace orvane::test
