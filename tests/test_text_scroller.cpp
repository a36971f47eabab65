// The scrolled text body of the error and information pages: outside text
// of any length wraps inside the window, the knob scrolls it, and the
// page's button keeps the focus.
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "ui/layouts.h"
#include "ui/text_scroller.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "navi_fixture.h"
#include "page_still.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct TextPage : ::testing::Test {
    TestWindow w;
    Evas_Object *navi = nullptr;
    PageWatch pages;

    void SetUp() override
    {
        navi = test_navi_add(w.win);
        input_catcher_add(w.win);
        window_focus_in(w.win);
        ui_stack_push(navi, elm_label_add(navi), PAGE_BOTTOM);
        pages.watch(navi);
    }
    void TearDown() override { pages.unwatch(); }

    // A page of the text above one button, pushed; returns the scroller.
    Evas_Object *push(const std::string &markup, const char *caption)
    {
        Evas_Object *body = ui_text_scroller(navi, navi, markup.c_str());
        Evas_Object *button = elm_button_add(navi);
        elm_object_text_set(button, caption);
        evas_object_show(button);
        ui_stack_push(navi, orvane_split_screen(navi, body, button), PAGE_ERROR);
        rest();
        return body;
    }
    // The naviframe has ended its transition and the window has stopped
    // changing (a scroller moved by the knob has come to rest).
    void rest()
    {
        ASSERT_TRUE(run_until([&] { return pages.still(); }, 5.0)) << "the page came to rest";
        ASSERT_TRUE(ui_settle());
        ASSERT_TRUE(ui_still(w.win));
    }
    void pop()
    {
        ASSERT_TRUE(ui_stack_pop(navi));
        rest();
    }

    std::string focused() const
    {
        Evas_Object *f = elm_object_focused_object_get(w.win);
        return f ? text_of(f) : "(none)";
    }

    Evas_Coord scrolled(Evas_Object *scroller) const
    {
        Evas_Coord y = 0;
        elm_scroller_region_get(scroller, nullptr, &y, nullptr, nullptr);
        return y;
    }
};

}  // namespace

// Texts of every length, with and without spaces: the window stays 128 x 64
// and the text is never wider than the window.
TEST_F(TextPage, AnyTextStaysInsideTheWindow)
{
    for (size_t n : {1u, 33u, 120u, 1000u, 4096u}) {
        for (bool spaces : {false, true}) {
            std::string text;
            for (size_t i = 0; i < n; i++) text += spaces && i % 7 == 6 ? ' ' : char('a' + i % 26);
            SCOPED_TRACE(std::to_string(n) + (spaces ? " with spaces" : " without spaces"));
            Evas_Object *body = push(text, "IGNORE");
            int ww, wh;
            evas_object_geometry_get(w.win, nullptr, nullptr, &ww, &wh);
            EXPECT_EQ(ww, 128);
            EXPECT_EQ(wh, 64);
            int lw = 0;
            evas_object_geometry_get(ui_text_scroller_label(body), nullptr, nullptr, &lw, nullptr);
            EXPECT_LE(lw, 128);
            pop();
            ASSERT_FALSE(HasFatalFailure());
        }
    }
}

// The knob scrolls a text longer than the page down and back up, stopping
// at both ends; a text that fits does not move.
TEST_F(TextPage, KnobScrollsALongText)
{
    std::string text;
    for (int i = 0; i < 40; i++) text += "word" + std::to_string(i) + " ";
    Evas_Object *body = push(text, "IGNORE");
    EXPECT_EQ(scrolled(body), 0);
    feed_wheel(w.win, 1);
    rest();
    Evas_Coord one = scrolled(body);
    EXPECT_GT(one, 0);
    for (int i = 0; i < 50; i++) feed_wheel(w.win, 1);
    rest();
    Evas_Coord bottom = scrolled(body);
    EXPECT_GT(bottom, one);
    feed_wheel(w.win, 1);
    rest();
    EXPECT_EQ(scrolled(body), bottom) << "stops at the end";
    for (int i = 0; i < 60; i++) feed_wheel(w.win, -1);
    rest();
    EXPECT_EQ(scrolled(body), 0) << "back at the start";

    pop();
    Evas_Object *short_body = push("Printer error 3.<br>short", "IGNORE");
    feed_wheel(w.win, 1);
    rest();
    EXPECT_EQ(scrolled(short_body), 0);
}

// The text takes no focus: the page's button has it when the page comes,
// while the knob turns, and again when a page above it goes.
TEST_F(TextPage, TheButtonKeepsTheFocus)
{
    push("first text", "A");
    EXPECT_EQ(focused(), "A");
    push("second text", "B");
    EXPECT_EQ(focused(), "B");
    feed_wheel(w.win, 1);
    feed_wheel(w.win, -1);
    rest();
    EXPECT_EQ(focused(), "B");
    pop();
    EXPECT_EQ(focused(), "A");
}
