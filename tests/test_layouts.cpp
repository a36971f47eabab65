// Button layouts and the theme overlay: the shapes, the captions, the
// setters, the confirmation, the focus that shows, and every kind of page
// fitting the 128 x 64 window.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/button_actions.h"
#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "screens/menus/version_page.h"
#include "screens/network/network_screens.h"
#include "screens/print/job_prompts.h"
#include "page_kinds.h"
#include "screens_fixture.h"
#include "screens/files/file_browser.h"
#include "ui/layouts.h"
#include "ui/object_record.h"
#include "screens/material_wizards.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Shared by the tests that press buttons. A test sets the count back to zero before each press it
// wants to count, while the data keeps the value of the last call.
int pressed_count = 0;
void *pressed_data = nullptr;
// Stands in for a button's action. The setter test only compares its address, and the confirmation
// test lets a real press run it.
void _count_cb(void *data, Evas_Object *, void *)
{
    pressed_count++;
    pressed_data = data;
}

// A page of the window: a plain bottom page, then the page under test.
Evas_Object *bottom_page(Screens &s)
{
    // Gives the stack a page to fall back to. With the page under test above it the depth is 2,
    // and a press that goes back brings it to 1.
    Evas_Object *label = elm_label_add(s.navi);
    elm_object_text_set(label, "bottom");
    evas_object_show(label);
    ui_stack_push(s.navi, label, PAGE_BOTTOM);
    return label;
}

}  // namespace

TEST(ButtonTable, EveryDefinitionAsDesigned)
{
    // The actions are bound at start-up.
    button_actions_bind(nullptr);
    struct Row {
        button_def *def;
        const char *text;
        Evas_Smart_Cb func;
        const char *info;
    };
    // The rows stand in the same order as all_buttons and are compared by index, so a new button
    // needs its row at the same place. A null info means that the button has none. The SD and USB
    // buttons share both callback and info and differ only in their caption.
    const Row rows[] = {
        {&but_return, "RETURN", _cb_content_prev_set, "return button pressed"},
        {&but_print_ignore, "IGNORE THIS JOB", _print_ignore_cb, "print ignore button pressed"},
        {&but_print_abort, "Yes", _print_abort_cb, "print abort button pressed"},
        {&but_print_tune, "TUNE", _but_print_tune_cb, "tune progress button pressed"},
        {&but_print_abort_confirm, "ABORT", _print_abort_confirm_cb,
         "print abort confirm button pressed"},
        {&but_system_settings, "SETTINGS", _but_system_settings_cb, nullptr},
        {&but_system_maintenance, "MAINTE-<br>NANCE", _but_system_maintenance_cb,
         "maintenance button pressed"},
        {&but_mathot_material, "MATERIAL", _but_mathot_material_cb, "material button pressed"},
        {&but_mathot_hotend, "HOT END", _but_mathot_hotend_cb, "hot-end button pressed"},
        {&but_hotend_change, "CHANGE", _but_hotend_change_cb, nullptr},
        {&but_hotend_settings, "SETTINGS", _but_hotend_settings_cb, nullptr},
        {&but_settings_hotend_1, "HOT END 1", _but_settings_hotend_1_cb, nullptr},
        {&but_settings_hotend_2, "HOT END 2", _but_settings_hotend_2_cb, nullptr},
        {&but_change_hotend_1, "HOT END 1", _but_change_hotend_1_cb, nullptr},
        {&but_change_hotend_2, "HOT END 2", _but_change_hotend_2_cb, nullptr},
        {&but_material_change, "CHANGE", _but_material_change_cb, nullptr},
        {&but_material_settings, "SETTINGS", _but_material_settings_cb, nullptr},
        {&but_settings_material_1, "MATERIAL 1", _but_settings_material_1_cb, nullptr},
        {&but_settings_material_2, "MATERIAL 2", _but_settings_material_2_cb, nullptr},
        {&but_change_material_1, "MATERIAL 1", _but_change_material_1_cb, nullptr},
        {&but_change_material_2, "MATERIAL 2", _but_change_material_2_cb, nullptr},
        {&but_print_local, "LOCAL", _but_print_local_cb, "local storage button pressed"},
        {&but_print_mmc, "SD", _but_print_usb_cb, "usb storage button pressed"},
        {&but_print_usb, "USB", _but_print_usb_cb, "usb storage button pressed"},
        {&but_main_print, "PRINT", _cb_button_main_print, "print button pressed"},
        {&but_main_mathot, "MATERIAL<br>/HOT END", _but_main_mathot_cb,
         "material / hot-end button pressed"},
        {&but_main_system, "SYSTEM", _but_main_system_cb, "system button pressed"},
    };
    // The loop below uses one index for both arrays, so the sizes have to match before it starts.
    ASSERT_EQ(std::size(rows), std::size(all_buttons));
    for (size_t i = 0; i < std::size(rows); i++) {
        const Row &r = rows[i];
        SCOPED_TRACE(r.text);
        EXPECT_EQ(all_buttons[i], r.def) << "all_buttons[" << i << "]";
        EXPECT_STREQ(r.def->text, r.text);
        EXPECT_EQ(r.def->cb.func, r.func);
        if (r.info)
            EXPECT_STREQ(r.def->cb.info, r.info);
        else
            EXPECT_EQ(r.def->cb.info, nullptr);
        EXPECT_EQ(r.def->label, nullptr);
        EXPECT_EQ(r.def->data, nullptr);
        // The bind call above was given a null pointer, so the callback data of every button is
        // expected to be null here.
        EXPECT_EQ(r.def->cb.data, nullptr) << "callback data is wired at start-up only";
    }
}

TEST(ButtonSetters, CopyAndNeverClear)
{
    // A definition has two separate data slots: cb.data, which goes with the callback, and data,
    // which belongs to the owner. The checks below set them to different addresses, so a setter
    // that wrote to the wrong one would show.
    button_def b{nullptr, "X", {nullptr, {nullptr}, nullptr}, nullptr};
    int a = 0, c = 0;

    button_cb cb{_count_cb, {&a}, "info"};
    orvane_button_cb_set(&b, &cb);
    EXPECT_EQ(b.cb.func, _count_cb);
    EXPECT_EQ(b.cb.data, &a);
    EXPECT_STREQ(b.cb.info, "info");
    // A null source means no change. The callback set above has to survive this call.
    orvane_button_cb_set(&b, nullptr);
    orvane_button_cb_set(nullptr, &cb);   // must not crash
    EXPECT_EQ(b.cb.func, _count_cb);

    orvane_button_cb_data_set(&b, &c);
    EXPECT_EQ(b.cb.data, &c);
    // Null is ignored here as well, so callback data can be replaced through this setter but not
    // cleared.
    orvane_button_cb_data_set(&b, nullptr);
    EXPECT_EQ(b.cb.data, &c);
    orvane_button_cb_data_set(nullptr, &a);

    orvane_button_data_set(&b, &a);
    EXPECT_EQ(b.data, &a);
    orvane_button_data_set(&b, nullptr);
    EXPECT_EQ(b.data, &a);
    // At this point cb.data holds the address of c and data holds that of a.
    EXPECT_EQ(b.cb.data, &c) << "data_set touches only the owner's slot";
    orvane_button_data_set(nullptr, &a);
}

// A record kept on an object is made once, found again under its key only,
// and goes with the object (a record left behind would be a leak the
// sanitized build reports, a key left behind a pointer to freed memory).
TEST(ObjectRecord, MadeOnceFoundByKeyGoneWithItsObject)
{
    // The default of 0 shows that a new record is properly constructed, and the 7 written later
    // shows that the same record is found again.
    struct counted {
        int n = 0;
    };
    Evas_Object *win = elm_win_add(nullptr, "record", ELM_WIN_BASIC);
    Evas_Object *a = elm_box_add(win);
    Evas_Object *b = elm_box_add(win);
    // The find call never makes a record, so before the first object_record call it returns null.
    // object_record makes one, except on a null object.
    EXPECT_EQ(object_record_find<counted>(a, "k"), nullptr);
    EXPECT_EQ(object_record<counted>(nullptr, "k"), nullptr);
    counted *r = object_record<counted>(a, "k");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->n, 0);
    r->n = 7;
    EXPECT_EQ(object_record<counted>(a, "k"), r) << "made once";
    EXPECT_EQ(object_record_find<counted>(a, "k")->n, 7);
    EXPECT_EQ(object_record_find<counted>(a, "other"), nullptr);
    EXPECT_EQ(object_record_find<counted>(b, "k"), nullptr) << "each object its own";
    evas_object_del(a);
    // The first request on b gives it a record of its own that starts at 0, even though the record
    // on a had reached 7 under the same key.
    EXPECT_EQ(object_record<counted>(b, "k")->n, 0);
    evas_object_del(win);
}

TEST(Layouts, ThreeButtonShape)
{
    // Without the start pages the stack is empty, so the bottom page pushed next is the first one
    // and the page under test the second.
    Screens s(false);
    bottom_page(s);
    // The arguments are the top left, top right and bottom button, in that order. The position
    // checks below rely on it.
    Evas_Object *page = orvane_tripple_button_menu(s.navi, &but_system_settings,
                                                   &but_system_maintenance, &but_return);
    ui_stack_push(s.navi, page, PAGE_NORMAL);
    s.settle();

    Evas_Object *left = widget_by_text(page, "Elm_Button", "SETTINGS");
    Evas_Object *right = widget_by_text(page, "Elm_Button", "MAINTE-<br>NANCE");
    Evas_Object *bottom = widget_by_text(page, "Elm_Button", "RETURN");
    ASSERT_TRUE(left && right && bottom);
    Geometry l = geometry_of(left), r = geometry_of(right), b = geometry_of(bottom);
    EXPECT_NEAR(l.w, r.w, 2) << "the top buttons share the width";
    EXPECT_EQ(l.y, r.y);
    EXPECT_LT(l.x, r.x);
    EXPECT_GE(b.w, 126) << "the bottom button spans the screen";
    EXPECT_GE(b.y, l.y + l.h);
    // The foot is checked exactly, as 64 is the window's height, while the width check above
    // leaves 2 of the 128 pixels free.
    EXPECT_EQ(b.y + b.h, 64) << "the bottom button sits at the foot of the screen";

    // One horizontal rule between the rows, one visible vertical rule
    // between the top buttons (the left half's rule stays hidden).
    int horizontal = 0, vertical_shown = 0, vertical_hidden = 0;
    // Each separator falls into exactly one of three groups, and the position checks apply only to
    // those that are visible. The three counts together also fix the total, so an additional rule
    // fails the test.
    for (Evas_Object *sep : widgets_of(page, "Elm_Separator")) {
        Geometry g = geometry_of(sep);
        if (elm_separator_horizontal_get(sep)) {
            horizontal++;
            EXPECT_TRUE(evas_object_visible_get(sep));
            EXPECT_GE(g.y, l.y + l.h);
            EXPECT_LE(g.y + g.h, b.y);
        } else if (evas_object_visible_get(sep)) {
            vertical_shown++;
            // The rule has to start at or after the right edge of the left button and end at or
            // before the left edge of the right one.
            EXPECT_GE(g.x, l.x + l.w);
            EXPECT_LE(g.x + g.w, r.x);
        } else {
            vertical_hidden++;
        }
    }
    EXPECT_EQ(horizontal, 1);
    EXPECT_EQ(vertical_shown, 1);
    EXPECT_EQ(vertical_hidden, 1);
}

TEST(Layouts, LineBreakCaptionsTakeTwoLines)
{
    Screens s(false);
    bottom_page(s);
    Evas_Object *page = orvane_tripple_button_menu(s.navi, &but_main_print, &but_main_mathot,
                                                   &but_main_system);
    ui_stack_push(s.navi, page, PAGE_NORMAL);
    s.settle();
    // Reads the minimum size hint and not the laid-out height, because the layout may stretch a
    // button beyond what its caption needs. A missing button is reported with EXPECT and gives 0,
    // since gtest's ASSERT cannot be used in a function that returns a value.
    auto min_height = [&](const char *text) {
        Evas_Object *b = widget_by_text(page, "Elm_Button", text);
        EXPECT_NE(b, nullptr) << text;
        int h = 0;
        if (b) evas_object_size_hint_min_get(b, nullptr, &h);
        return h;
    };
    int one_line = min_height("SYSTEM");
    int two_lines = min_height("MATERIAL<br>/HOT END");
    // Without this check, two heights of 0 would satisfy the comparison below.
    EXPECT_GT(one_line, 0);
    // Half a line more is enough to tell two lines from one without counting the button's padding.
    // For a single-line height of 12 the other button needs at least 12 + 6 = 18.
    EXPECT_GE(two_lines, one_line + one_line / 2) << one_line << " vs " << two_lines;
}

TEST(Layouts, ConfirmLeftConfirmsRightGoesBack)
{
    static button_def yes{nullptr, "Yes", {_count_cb, {nullptr}, nullptr}, nullptr};
    Screens s(false);
    bottom_page(s);
    int marker = 0;
    // The record is static but the marker is a local, so the address is filled in on each run. It
    // comes back through pressed_data when "Yes" is pressed.
    yes.cb.data = &marker;

    // Both rounds start from the bottom page alone. "No" pops its own page, while the "Yes" round
    // has to pop it by hand, because its action does not touch the stack.
    for (const char *press : {"No", "Yes"}) {
        SCOPED_TRACE(press);
        pressed_count = 0;
        // The right button is given only as a caption, since going back is built in. The left one
        // is a full definition and brings its own action.
        Evas_Object *page = orvane_menu_confirm(s.navi, "Abort print?", "No", &yes);
        ui_stack_push(s.navi, page, PAGE_NORMAL);
        s.settle();
        ASSERT_EQ(s.depth(), 2u);
        EXPECT_NE(widget_by_text(page, "Elm_Label", "Abort print?"), nullptr);
        Evas_Object *left = widget_by_text(page, "Elm_Button", "Yes");
        Evas_Object *right = widget_by_text(page, "Elm_Button", "No");
        ASSERT_TRUE(left && right);
        EXPECT_LT(geometry_of(left).x, geometry_of(right).x) << "confirming is on the left";

        ASSERT_TRUE(s.focus_text(press));
        s.press();
        if (strcmp(press, "No") == 0) {
            EXPECT_EQ(pressed_count, 0);
            EXPECT_EQ(s.depth(), 1u) << "the right button only pops the page";
        } else {
            EXPECT_EQ(pressed_count, 1);
            EXPECT_EQ(pressed_data, &marker);
            EXPECT_EQ(s.depth(), 2u) << "the left button runs its action only";
            ui_stack_pop(s.navi);
            s.settle();
        }
    }
}

TEST(Theme, FocusedButtonIsInverted)
{
    Screens s;   // main menu with the wizard on top
    Evas_Object *skip = widget_by_text(s.page(), "Elm_Button", "Skip Wiz.");
    Evas_Object *next = widget_by_text(s.page(), "Elm_Button", "Continue");
    ASSERT_TRUE(skip && next);
    // The focus starts on the skip button. One step of the wheel below has to move it to the
    // continue button, and the highlight has to go with it.
    ASSERT_EQ(s.focused(), skip);
    EXPECT_EQ(part_state(skip, "bg"), "focused");
    EXPECT_EQ(part_state(next, "bg"), "default");
    s.wheel(1);
    ASSERT_EQ(s.focused(), next);
    EXPECT_EQ(part_state(skip, "bg"), "default");
    EXPECT_EQ(part_state(next, "bg"), "focused");
    // The caption has to change along with the background. If only the background were inverted,
    // the text would have the same colour as what is behind it.
    EXPECT_EQ(part_state(next, "elm.text"), "focused");
}

TEST(Theme, ListStyleExists)
{
    TestWindow w;
    Evas_Object *b = elm_button_add(w.win);
    // The result of elm_object_style_set is what is tested here. The widgets are never shown, so
    // this says nothing about how the styles look.
    EXPECT_TRUE(elm_object_style_set(b, "list"));
    Evas_Object *r = elm_radio_add(w.win);
    EXPECT_TRUE(elm_object_style_set(r, "list"));
    Evas_Object *l = elm_label_add(w.win);
    EXPECT_TRUE(elm_object_style_set(l, "title"));
    EXPECT_TRUE(elm_object_style_set(l, "slide_bounce"));
}

// Each kind of page the screens make, on top of the stack: the window stays
// 128 x 64 and the page asks for no more.
TEST(Theme, EveryKindOfPageFitsTheWindow)
{
    // Every kind gets its own Screens, so a page that left focus or size behind could not affect
    // the next kind.
    for (const page_kind &k : page_kinds()) {
        SCOPED_TRACE(k.name);
        Screens s(false);
        Evas_Object *page = page_kind_show(s, k);
        ASSERT_NE(page, nullptr);
        int w = 0, h = 0, mw = 0, mh = 0;
        s.window_size(&w, &h);
        // The window can keep its size while the page wants more room and is cut off, so the
        // page's minimum size is checked as well as the window's.
        evas_object_size_hint_min_get(page, &mw, &mh);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 64);
        EXPECT_LE(mw, 128);
        EXPECT_LE(mh, 64);
        // Not every kind has something for the knob to act on, so the focus is only required where
        // the kind says so.
        if (k.knob) {
            EXPECT_NE(s.focused(), nullptr) << "something on the page takes the focus";
        }
        // The page is ended while its Screens is still alive, as that is destroyed at the end of
        // each round.
        page_kind_end(s);
    }
}

// What the screen shows, read back from the buffer engine: the focused
// button is white with dark text, the others black with light text; a
// button of one colour only would hide its caption.
TEST(Theme, CaptionsAreDrawnOnBothStates)
{
    Screens s;
    ASSERT_TRUE(s.focus_text("Skip Wiz."));
    // Skipping the wizard leads to the main menu, where PRINT has the focus and SYSTEM does not.
    // That gives one button of each state in a single picture.
    s.press();
    ASSERT_EQ(s.focused_text(), "PRINT");
    run_for(0.2);
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(s.w.evas());
    // Draws whatever is still pending into the buffer, so the pixels read next match the current
    // state of the widgets.
    ecore_evas_manual_render(ee);
    auto *pixels = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
    ASSERT_NE(pixels, nullptr);
    int stride = 0;
    // The third pointer receives the width. The buffer holds one 32-bit value per pixel and a row
    // is as long as the window is wide, so the width serves as the stride.
    ecore_evas_geometry_get(ee, nullptr, nullptr, &stride, nullptr);

    // Share of light pixels inside a widget.
    auto light_share = [&](Evas_Object *o) {
        Geometry g = geometry_of(o);
        int light = 0, all = 0;
        for (int y = g.y; y < g.y + g.h; y++)
            for (int x = g.x; x < g.x + g.w; x++) {
                // With a stride of 128, the pixel at x = 5, y = 2 is entry 2 * 128 + 5 = 261.
                uint32_t p = pixels[y * stride + x];
                int lum = ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
                // The sum of the three colours runs from 0 for black to 765 for white, and a pixel
                // counts as light above 384. A mid grey of 128 in each colour gives exactly 384
                // and does not count. The top byte is left out of the sum.
                light += lum > 3 * 128;
                all++;
            }
        // A widget without any area gives 0.0 instead of a division by zero. That value fails the
        // lower limits below, so a button that was never laid out cannot pass.
        return all ? static_cast<double>(light) / all : 0.0;
    };
    Evas_Object *print = widget_by_text(s.page(), "Elm_Button", "PRINT");
    Evas_Object *system = widget_by_text(s.page(), "Elm_Button", "SYSTEM");
    ASSERT_TRUE(print && system);
    double focused = light_share(print), other = light_share(system);
    // The limits work in pairs. A share of 1.0 would be a white button whose caption cannot be
    // seen, and 0.0 a black one with the same problem, so each button has to lie strictly between
    // its two limits.
    EXPECT_GT(focused, 0.5) << "white background";
    EXPECT_LT(focused, 0.99) << "dark caption on it";
    EXPECT_LT(other, 0.5) << "black background";
    EXPECT_GT(other, 0.01) << "light caption on it";
}
