// The screens as start-up builds them: a 128 x 64 window holding the
// naviframe with the main menu and the removal wizard, and the knob catcher
// on top; helpers to turn and press the knob and to look at the top page.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <Elementary.h>

#include "app/button_actions.h"
#include "screens/buttons.h"
#include "screens/files/file_browser.h"
#include "screens/network/network_screens.h"
#include "screens/main_menu.h"
#include "app/orvane_data.h"
#include "harness.h"
#include "navi_fixture.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "ui_settle.h"

namespace orvane::test {

// Points every button definition at the given state, as the start-up
// wiring does, and back to null when it ends.
struct ButtonsWired {
    explicit ButtonsWired(orvane_data *state)
    {
        button_actions_bind(state);
        orvane_layouts_return_set(&but_return);
        file_browser_list_source_register();
        network_screens_list_source_register();
    }
    ~ButtonsWired()
    {
        for (button_def *b : all_buttons) b->cb.data = nullptr;
        orvane_layouts_return_set(nullptr);
    }
};

struct Screens {
    TestWindow w;
    orvane_data state{};
    ButtonsWired wired{&state};
    Evas_Object *navi = nullptr;
    Evas_Object *knob = nullptr;

    // With main_menu false only an empty naviframe is made.
    explicit Screens(bool main_menu = true)
    {
        if (main_menu) {
            navi = orvane_main_menu(w.win, &state);
            evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
            evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
            elm_win_resize_object_add(w.win, navi);
            evas_object_show(navi);
        } else {
            navi = state.navi = test_navi_add(w.win);
        }

        knob = input_catcher_add(w.win);
        settle();
    }

    // Lets pushes, pops and their transitions finish (the theme's pages
    // change at once; the naviframe ends them on its next frame).
    void settle() { ui_settle(); }

    Elm_Object_Item *top() const { return elm_naviframe_top_item_get(navi); }
    Evas_Object *page() const { return top() ? elm_object_item_content_get(top()) : nullptr; }
    navi_page_state top_state() const { return ui_stack_page_state_get(top()); }
    size_t depth() const
    {
        Eina_List *items = elm_naviframe_items_get(navi);
        size_t n = eina_list_count(items);
        eina_list_free(items);
        return n;
    }

    Evas_Object *focused() const { return elm_object_focused_object_get(w.win); }
    std::string focused_text() const { return text_of(focused()); }

    void wheel(int steps)
    {
        for (int i = 0; i < (steps < 0 ? -steps : steps); i++) {
            feed_wheel(w.win, steps < 0 ? -1 : 1);
            ui_settle(0);
        }
    }
    // The knob's click: Return to the focused widget.
    void press()
    {
        feed_key(w.win, "Return");
        settle();
    }

    // Turns the knob until the focused widget shows text (at most a full
    // round of the page's widgets); true when found.
    bool focus_text(const std::string &text, int max_steps = 40)
    {
        for (int i = 0; i <= max_steps; i++) {
            if (focused_text() == text) return true;
            wheel(1);
        }
        return false;
    }

    void window_size(int *width, int *height) const
    {
        evas_object_geometry_get(w.win, nullptr, nullptr, width, height);
    }
};

// Every widget below root (root included) of type type_name ("Elm_Button"),
// in tree order; only smart objects are descended into.
inline void _widgets_collect(Evas_Object *obj, const char *type_name,
                             std::vector<Evas_Object *> &out)
{
    const char *kind = evas_object_type_get(obj);
    if (!kind) return;
    for (const char *plain : {"rectangle", "text", "textblock", "image", "line", "polygon",
                              "textgrid", "vg", "snapshot"})
        if (strcmp(kind, plain) == 0) return;
    if (elm_object_widget_check(obj)) {
        const char *type = elm_object_widget_type_get(obj);
        if (type && strcmp(type, type_name) == 0) out.push_back(obj);
    }
    Eina_List *members = evas_object_smart_members_get(obj);
    void *m;
    EINA_LIST_FREE(members, m) _widgets_collect(static_cast<Evas_Object *>(m), type_name, out);
}

inline std::vector<Evas_Object *> widgets_of(Evas_Object *root, const char *type_name)
{
    std::vector<Evas_Object *> out;
    if (root) _widgets_collect(root, type_name, out);
    return out;
}

// The texts of those widgets, in the same order.
inline std::vector<std::string> texts_of(Evas_Object *root, const char *type_name)
{
    std::vector<std::string> out;
    for (Evas_Object *o : widgets_of(root, type_name)) out.push_back(text_of(o));
    return out;
}

// The first widget of that type below root showing text, or null.
inline Evas_Object *widget_by_text(Evas_Object *root, const char *type_name,
                                   const std::string &text)
{
    for (Evas_Object *o : widgets_of(root, type_name))
        if (text_of(o) == text) return o;
    return nullptr;
}

// The theme state of a part of a widget's layout ("focused", "default").
inline std::string part_state(Evas_Object *widget, const char *part)
{
    double value = 0;
    const char *state = edje_object_part_state_get(elm_layout_edje_get(widget), part, &value);
    return state ? state : "";
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};
inline Geometry geometry_of(const Evas_Object *obj)
{
    Geometry g;
    evas_object_geometry_get(obj, &g.x, &g.y, &g.w, &g.h);
    return g;
}

}  // namespace orvane::test
