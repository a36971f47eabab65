// A window as start-up builds it for the knob pages: a naviframe with a
// bottom page, the invisible knob catcher over everything, and an
// application state that names the naviframe.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "app/orvane_data.h"
#include "ui/dial.h"
#include "harness.h"
#include "navi_fixture.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "ui_settle.h"

namespace orvane::test {

// A dial resends its value once, a while after the last knob step, and
// refreshes its end text periodically. Nothing marks that a resend or a
// refresh will not come, so a check that none comes waits out one window:
// the longer period and a margin for a loaded machine.
constexpr double dial_quiet_window(double resend_delay, double refresh_period)
{
    return (resend_delay > refresh_period ? resend_delay : refresh_period) + 0.2;
}

// The periods the dial tests set on their naviframe: shorter than the
// program's, the resend still well above the user's pace between detents
// (a tenth of a second) on a loaded machine.
constexpr double TEST_DIAL_RESEND = 0.3;
constexpr double TEST_DIAL_REFRESH = 0.2;
constexpr double DIAL_QUIET_WINDOW = dial_quiet_window(TEST_DIAL_RESEND, TEST_DIAL_REFRESH);

struct KnobWindow {
    TestWindow w;
    orvane_data state{};
    Evas_Object *navi = nullptr;
    Evas_Object *catcher = nullptr;

    KnobWindow()
    {
        navi = test_navi_add(w.win);
        state.navi = navi;

        Evas_Object *menu = elm_button_add(navi);
        elm_object_text_set(menu, "menu");
        evas_object_show(menu);
        ui_stack_push(navi, menu, PAGE_BOTTOM);

        catcher = input_catcher_add(w.win);
        ui_settle();
    }

    // Pushes page and waits for the naviframe's transition to end.
    Elm_Object_Item *push(Evas_Object *page, navi_page_state page_state = PAGE_NORMAL)
    {
        Elm_Object_Item *item = ui_stack_push(navi, page, page_state);
        ui_settle();
        return item;
    }

    // One knob detent; z > 0 turns clockwise (INPUT_MOUSE_WHEEL_DOWN). The
    // knob page has it inside the feed; the posted event reaches other
    // listeners within the next iterations.
    void knob(int z)
    {
        feed_wheel(w.win, z);
        ecore_main_loop_iterate();
    }

    Evas_Object *top_content()
    {
        Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
        return top ? elm_object_item_content_get(top) : nullptr;
    }

    int page_count()
    {
        Eina_List *items = elm_naviframe_items_get(navi);
        int n = static_cast<int>(eina_list_count(items));
        eina_list_free(items);
        return n;
    }

    // The dial pages opened from now on resend and refresh at the tests'
    // short periods.
    void short_dial_periods() { ui_dial_periods_set(navi, TEST_DIAL_RESEND, TEST_DIAL_REFRESH); }

    // A plain page of the given kind over whatever is on top (an error page).
    void push_plain(const char *text, navi_page_state page_state)
    {
        Evas_Object *label = elm_label_add(navi);
        elm_object_text_set(label, text);
        evas_object_show(label);
        push(label, page_state);
    }
};

struct KnobPageFixture : ::testing::Test, KnobWindow {};

// The dial's legend (or the reason shown in its place) when it reads text.
inline Evas_Object *legend_reading(Evas_Object *root, const std::string &text)
{
    for (Evas_Object *o : find_widgets(root, "Elm_Label")) {
        char *plain = elm_entry_markup_to_utf8(elm_object_text_get(o));
        bool same = plain && text == plain;
        free(plain);
        if (same) return o;
    }
    return nullptr;
}

}  // namespace orvane::test
