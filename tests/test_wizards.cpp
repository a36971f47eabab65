// Wizards: page contents, paging with the knob, counters, skip, the end of
// a wizard, and the button records released once each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens_fixture.h"
#include "ui/layouts.h"
#include "screens/material_wizards.h"

using namespace orvane;
using namespace orvane::test;

namespace {

std::vector<std::string> title_texts(Evas_Object *page)
{
    std::vector<std::string> out;
    for (Evas_Object *l : widgets_of(page, "Elm_Label"))
        if (strcmp(elm_object_style_get(l), "title") == 0) out.push_back(text_of(l));
    return out;
}

std::string counter(Evas_Object *page)
{
    std::vector<std::string> t = title_texts(page);
    return t.empty() ? "" : t.back();
}

std::string counter_text(int page, int count)
{
    return "<align=right>" + std::to_string(page) + "/" + std::to_string(count) + "</align>";
}

std::vector<uint_fast32_t> built_with;
void _record_func(uint_fast32_t nr) { built_with.push_back(nr); }

constexpr button_def next_button(const char *label)
{
    button_def b{label, nullptr, {_wizard_next_cb, {nullptr}, nullptr}, nullptr};
    return b;
}

}  // namespace

TEST(Wizards, CountedAtStartUp)
{
    EXPECT_EQ(material_unload.count, 4u);
    EXPECT_EQ(material_load.count, 4u);
    EXPECT_STREQ(material_unload.title, "Remove Material");
    EXPECT_STREQ(material_load.title, "Insert Material");
    EXPECT_EQ(material_unload.proc_key, PROC_MATERIAL_UNLOAD);
}

TEST(Wizards, CountStartsAtTheStoredCount)
{
    // Counting starts at the stored count and stops at the next end.
    struct count_case {
        const char *name;
        std::vector<wizard_type> types;
        unsigned stored;
        unsigned counted;
    };
    const count_case cases[] = {
        {"from 0", {WIZARD_NONE, WIZARD_PROGRESS, WIZARD_END}, 0, 2},
        {"counted again: already at the end", {WIZARD_NONE, WIZARD_PROGRESS, WIZARD_END}, 2, 2},
        // From 0 this one would stop at the earlier end, 1.
        {"stored past an earlier end", {WIZARD_NONE, WIZARD_END, WIZARD_PROGRESS, WIZARD_END}, 2, 3},
    };
    for (const count_case &c : cases) {
        std::vector<wizard_screen> screens(c.types.size());
        for (size_t i = 0; i < c.types.size(); i++) screens[i].type = c.types[i];
        wizard_data w{static_cast<uint_fast8_t>(c.stored), nullptr, PROC_NONE, screens.data()};
        wizard_init(&w);
        EXPECT_EQ(w.count, c.counted) << c.name;
    }

    wizard_screen only_end[1]{};
    only_end[0].type = WIZARD_END;
    wizard_data none{0, nullptr, PROC_NONE, only_end};
    wizard_init(&none);
    EXPECT_EQ(none.count, 0u);

    TestWindow win;
    Evas_Object *navi = elm_naviframe_add(win.win);
    LogCapture log;
    EXPECT_EQ(wizard_add(navi, &none, 0, true), nullptr);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_WARN, "Tut tut, we can't have 0 wizard screens!\n"))
        << log.dump();
}

// Start-up shows the removal wizard's first page over the main menu.
TEST(Wizards, FirstPageAfterStartUp)
{
    Screens s;
    EXPECT_EQ(s.depth(), 2u);
    EXPECT_EQ(s.top_state(), PAGE_WIZARD);
    Evas_Object *page = s.page();
    EXPECT_EQ(title_texts(page), (std::vector<std::string>{"Remove Material", counter_text(1, 4)}));
    Evas_Object *title = widget_by_text(page, "Elm_Label", "Remove Material");
    Evas_Object *count = widget_by_text(page, "Elm_Label", counter_text(1, 4));
    ASSERT_TRUE(title && count);
    EXPECT_LT(geometry_of(title).x, geometry_of(count).x);
    EXPECT_NE(widget_by_text(page, "Elm_Label", "To remove material<br>we need to do stuff"), nullptr);
    EXPECT_EQ(texts_of(page, "Elm_Button"), (std::vector<std::string>{"Skip Wiz.", "Continue"}));
    EXPECT_TRUE(widgets_of(page, "Elm_Progressbar").empty());
}

// The whole removal wizard with the knob: Continue, a nozzle, the heating
// page; the chosen nozzle is the heating page's number.
TEST(Wizards, PagingWritesTheChosenNumber)
{
    struct Case {
        const char *nozzle;
        uint_fast32_t nr;
    };
    for (const Case &c : {Case{"Right", 1}, Case{"Left", 0}}) {
        SCOPED_TRACE(c.nozzle);
        Screens s;
        ASSERT_TRUE(s.focus_text("Continue"));
        s.press();
        ASSERT_EQ(s.depth(), 3u);
        EXPECT_EQ(s.top_state(), PAGE_WIZARD);
        EXPECT_EQ(counter(s.page()), counter_text(2, 4));
        EXPECT_EQ(texts_of(s.page(), "Elm_Button"), (std::vector<std::string>{"Left", "Right"}));

        ASSERT_TRUE(s.focus_text(c.nozzle));
        s.press();
        ASSERT_EQ(s.depth(), 4u);
        Evas_Object *page = s.page();
        uint_fast32_t nr = 77;
        ASSERT_TRUE(wizard_page_nr_get(page, &nr));
        EXPECT_EQ(nr, c.nr);
        EXPECT_EQ(counter(page), counter_text(3, 4));
        EXPECT_EQ(texts_of(page, "Elm_Button"), std::vector<std::string>{"Skip Wiz."});
        std::vector<Evas_Object *> bars = widgets_of(page, "Elm_Progressbar");
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_TRUE(elm_progressbar_pulse_get(bars[0]));
        EXPECT_TRUE(elm_progressbar_horizontal_get(bars[0]));
        EXPECT_STREQ(elm_progressbar_unit_format_get(bars[0]), "%1.0f%%");
    }
}

TEST(Wizards, ContinueOnTheLastPageReturnsToTheMainMenu)
{
    Screens s;
    // Pages 1..3 over page 0, as the presses would leave them.
    for (uint_fast8_t p = 1; p <= 3; p++)
        ui_stack_push(s.navi, wizard_add(s.navi, &material_unload, p, true), PAGE_WIZARD);
    s.settle();
    ASSERT_EQ(s.depth(), 5u);
    EXPECT_EQ(counter(s.page()), counter_text(4, 4));
    EXPECT_EQ(texts_of(s.page(), "Elm_Button"), std::vector<std::string>{"Continue"});
    ASSERT_EQ(s.focused_text(), "Continue");
    s.press();
    EXPECT_EQ(s.depth(), 1u);
    EXPECT_EQ(s.top_state(), PAGE_BOTTOM);
    EXPECT_EQ(s.focused_text(), "PRINT");
}

// Skip on any page with a skip button lands on the first page below the
// wizard that is not a wizard page.
TEST(Wizards, SkipLeavesEveryWizardPage)
{
    struct Case {
        const char *name;
        bool normal_page_below;
        uint_fast8_t last_page;   // pages 0..last_page are on the stack
        size_t depth_after;
    };
    const Case cases[] = {
        {"first page, main menu below", false, 0, 1},
        {"heating page, main menu below", false, 2, 1},
        {"heating page over a normal page", true, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Screens s(false);
        Evas_Object *bottom = orvane_tripple_button_menu(s.navi, &but_main_print,
                                                         &but_main_mathot, &but_main_system);
        ui_stack_push(s.navi, bottom, PAGE_BOTTOM);
        if (c.normal_page_below)
            ui_stack_push(s.navi,
                          orvane_tripple_button_menu(s.navi, &but_return, &but_return, &but_return),
                          PAGE_NORMAL);
        for (uint_fast8_t p = 0; p <= c.last_page; p++)
            ui_stack_push(s.navi, wizard_add(s.navi, &material_unload, p, true), PAGE_WIZARD);
        s.settle();
        ASSERT_TRUE(s.focus_text("Skip Wiz."));
        s.press();
        EXPECT_EQ(s.depth(), c.depth_after);
        EXPECT_EQ(s.top_state(), c.normal_page_below ? PAGE_NORMAL : PAGE_BOTTOM);
    }
}

TEST(Wizards, PageNumberBeyondTheEndBuildsTheLastPage)
{
    Screens s(false);
    Evas_Object *page = wizard_add(s.navi, &material_unload, 9, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(counter(page), counter_text(4, 4));
    EXPECT_NE(widget_by_text(page, "Elm_Label", "Material has<br>been removed."), nullptr);
    evas_object_del(page);
}

// A wizard without a title, first built without the counter: no header;
// the pages its buttons open show the counter all the same. The page's
// function runs with the number the button handed over.
TEST(Wizards, UntitledWizardWithoutCounter)
{
    static wizard_screen screens[] = {
        {WIZARD_NONE, "one", {}, next_button("Next"), nullptr, {nullptr}},
        {WIZARD_NONE, "two", {}, next_button("Next"), _record_func, {nullptr}},
        {WIZARD_END, nullptr, {}, {}, nullptr, {nullptr}},
    };
    screens[0].next_button.cb.nr = 42;
    wizard_data w{0, nullptr, PROC_NONE, screens};
    wizard_init(&w);
    ASSERT_EQ(w.count, 2u);

    Screens s;
    built_with.clear();
    ui_stack_push(s.navi, wizard_add(s.navi, &w, 0, false), PAGE_WIZARD);
    s.settle();
    EXPECT_TRUE(title_texts(s.page()).empty());
    ASSERT_TRUE(s.focus_text("Next"));
    s.press();
    EXPECT_EQ(title_texts(s.page()), std::vector<std::string>{counter_text(2, 2)});
    EXPECT_EQ(built_with, std::vector<uint_fast32_t>{42});
    uint_fast32_t nr = 0;
    ASSERT_TRUE(wizard_page_nr_get(s.page(), &nr));
    EXPECT_EQ(nr, 42u);

    // Next on the last page: back to the bottom page.
    ASSERT_TRUE(s.focus_text("Next"));
    s.press();
    EXPECT_EQ(s.depth(), 1u);
}

// Each page keeps the number it was built with, also when the same screen
// stands twice with different ones; other content has none.
TEST(Wizards, EachPageKeepsItsOwnNumber)
{
    Screens s;
    Evas_Object *left = wizard_add(s.navi, &material_unload, 1, true, 0);
    Evas_Object *right = wizard_add(s.navi, &material_unload, 1, true, 1);
    ASSERT_TRUE(left && right);
    uint_fast32_t nr_left = 9, nr_right = 9;
    ASSERT_TRUE(wizard_page_nr_get(left, &nr_left));
    ASSERT_TRUE(wizard_page_nr_get(right, &nr_right));
    EXPECT_EQ(nr_left, 0u);
    EXPECT_EQ(nr_right, 1u);
    EXPECT_FALSE(wizard_page_nr_get(s.navi, &nr_left));
    EXPECT_FALSE(wizard_page_nr_get(nullptr, &nr_left));
    evas_object_del(left);
    evas_object_del(right);
}

TEST(Wizards, PageWithoutButtonsSaysSo)
{
    static wizard_screen screens[] = {
        {WIZARD_NONE, "nothing to press", {}, {}, nullptr, {nullptr}},
        {WIZARD_END, nullptr, {}, {}, nullptr, {nullptr}},
    };
    wizard_data w{0, "T", PROC_NONE, screens};
    wizard_init(&w);
    TestWindow win;
    Evas_Object *navi = elm_naviframe_add(win.win);
    LogCapture log;
    Evas_Object *page = wizard_add(navi, &w, 0, true);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Both buttons empty, need to add an empty button here"));
    EXPECT_TRUE(widgets_of(page, "Elm_Button").empty());
}

// Every button's record goes with its button, pressed or not; the
// sanitized build reports a second release.
TEST(Wizards, EachButtonRecordReleasedOnce)
{
    const int before = _wizard_records_alive();
    {
        Screens s;   // page 0: two buttons
        EXPECT_EQ(_wizard_records_alive(), before + 2);
        ASSERT_TRUE(s.focus_text("Continue"));
        s.press();   // page 1: two more
        EXPECT_EQ(_wizard_records_alive(), before + 4);
        ASSERT_TRUE(s.focus_text("Left"));
        s.press();   // page 2: one more
        EXPECT_EQ(_wizard_records_alive(), before + 5);
        ASSERT_TRUE(s.focus_text("Skip Wiz."));
        s.press();   // every wizard page removed
        EXPECT_EQ(s.depth(), 1u);
        EXPECT_EQ(_wizard_records_alive(), before);

        // A page that is never left by its buttons: released with the window.
        ui_stack_push(s.navi, wizard_add(s.navi, &material_load, 1, true), PAGE_WIZARD);
        s.settle();
        EXPECT_EQ(_wizard_records_alive(), before + 2);
    }
    EXPECT_EQ(_wizard_records_alive(), before);
}
