// The list builder: the screen's parts, the footer that follows the focused
// row, its shared 1.5 s toggle, each page's own row state, and a list that
// only the focus moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "screens_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

menu_entry_def *row_of(menu_def &menu, const char *label)
{
    for (menu_entry_def *r = menu.entry; r->label; r++)
        if (strcmp(r->label, label) == 0) return r;
    return nullptr;
}

// The table index of a row, as the page's record counts its rows.
size_t index_of(menu_def &menu, const menu_entry_def *row)
{
    return static_cast<size_t>(row - menu.entry);
}

// The toggle period the pages of these tests run with, but for the one test
// of the period itself. A change must not come before QUIET; once it is due,
// a wait of AFTER shows what has settled.
constexpr double PERIOD = 0.3;
constexpr double QUIET = 0.8 * PERIOD;
constexpr double AFTER = PERIOD + 0.2;
// The period pages have unless told otherwise.
constexpr double DEFAULT_PERIOD = 1.5;

struct ListScreen : ::testing::Test {
    Screens s{false};
    Evas_Object *page = nullptr;
    // The record of the page opened last; it outlives the page, to show
    // what the page's deletion left in it.
    std::shared_ptr<const menu_page> rows;

    void SetUp() override
    {
        Evas_Object *label = elm_label_add(s.navi);
        evas_object_show(label);
        ui_stack_push(s.navi, label, PAGE_BOTTOM);
        menu_list_toggle_period_set(s.navi, PERIOD);
    }

    void open(menu_def &menu)
    {
        page = menu_widget_list(&s.state, s.navi, &menu);
        ASSERT_NE(page, nullptr);
        rows = menu_page_of(page);
        if (menu.type == LIST_MENU) {
            ASSERT_NE(rows, nullptr);
        }
        ASSERT_NE(ui_stack_push(s.navi, page, PAGE_NORMAL), nullptr);
        s.settle();
    }
    Ecore_Timer *timer_of(menu_def &menu, const menu_entry_def *row) const
    {
        return menu_row_toggle_timer(rows.get(), index_of(menu, row));
    }
    // The next change of a footer, whichever text it shows: the footer is
    // given a mark no row shows and the change awaited. Empty when none came
    // within limit.
    static constexpr const char *MARK = "(no change yet)";
    static std::string next_change(Evas_Object *footer, double limit = 5.0)
    {
        elm_object_text_set(footer, MARK);
        if (!run_until([&] { return plain_text(footer) != MARK; }, limit)) return "";
        return plain_text(footer);
    }
    // A label's text as the user reads it (markup entities resolved).
    static std::string plain_text(Evas_Object *label)
    {
        char *plain = elm_entry_markup_to_utf8(elm_object_text_get(label));
        std::string out = plain ? plain : "";
        free(plain);
        return out;
    }
    std::string footer() const { return plain_text(s.state.footer); }
    Evas_Object *scroller() const
    {
        auto v = widgets_of(page, "Elm_Scroller");
        return v.empty() ? nullptr : v.front();
    }
};

// Counts a scroller's scrolling animations: rest() waits until every one
// that started has ended (the list has come to rest where the focus put it).
struct ScrollWatch {
    Evas_Object *scroller;
    int started = 0, stopped = 0;
    explicit ScrollWatch(Evas_Object *list) : scroller(list)
    {
        evas_object_smart_callback_add(scroller, "scroll,anim,start", count, &started);
        evas_object_smart_callback_add(scroller, "scroll,anim,stop", count, &stopped);
    }
    ~ScrollWatch()
    {
        evas_object_smart_callback_del_full(scroller, "scroll,anim,start", count, &started);
        evas_object_smart_callback_del_full(scroller, "scroll,anim,stop", count, &stopped);
    }
    static void count(void *data, Evas_Object *, void *) { ++*static_cast<int *>(data); }
    bool rest()
    {
        ui_settle();
        return run_until([&] { return stopped >= started; }, 5.0);
    }
};

}  // namespace

TEST_F(ListScreen, TitleRowsRuleAndFooter)
{
    open(menu_settings_network);
    std::vector<Evas_Object *> labels = widgets_of(page, "Elm_Label");
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(text_of(labels.front()), "NETWORK");
    EXPECT_STREQ(elm_object_style_get(labels.front()), "title");
    EXPECT_EQ(labels.back(), s.state.footer);

    // Rows in table order: three buttons, then three checks.
    EXPECT_EQ(texts_of(page, "Elm_Button"),
              (std::vector<std::string>{"Return", "Network info", "Manage WiFi"}));
    EXPECT_EQ(texts_of(page, "Elm_Check"), (std::vector<std::string>{"Ethernet", "WiFi", "Hotspot"}));
    EXPECT_EQ(widgets_of(page, "Elm_Separator").size(), 1u);

    // Geometry top to bottom: title, list, rule, footer.
    Geometry title = geometry_of(labels.front()), list = geometry_of(scroller()),
             rule = geometry_of(widgets_of(page, "Elm_Separator").front()),
             foot = geometry_of(s.state.footer);
    EXPECT_LE(title.y + title.h, list.y);
    EXPECT_LE(list.y + list.h, rule.y);
    EXPECT_LE(rule.y + rule.h, foot.y);
    EXPECT_LE(foot.y + foot.h, 64);
    EXPECT_GT(list.h, title.h) << "the rows take the free height";

    EXPECT_EQ(menu_page_footer(rows.get()), s.state.footer);
    for (menu_entry_def *r = menu_settings_network.entry; r->label; r++)
        EXPECT_NE(menu_row_widget(rows.get(), index_of(menu_settings_network, r)), nullptr) << r->label;
}

TEST_F(ListScreen, EmptyTableGivesTheFrameOnly)
{
    menu_entry_def none[] = {{}};
    menu_def empty{"EMPTY", LIST_MENU, nullptr, {nullptr, nullptr}, none};
    open(empty);
    EXPECT_TRUE(widgets_of(page, "Elm_Button").empty());
    EXPECT_EQ(widgets_of(page, "Elm_Label").size(), 2u);
    EXPECT_EQ(widgets_of(page, "Elm_Separator").size(), 1u);
    EXPECT_NE(scroller(), nullptr);
    EXPECT_EQ(footer(), "");
}

TEST_F(ListScreen, WifiListWithoutNetworksShowsReturnOnly)
{
    menu_def wifi{"WIFI", LIST_WIFI, nullptr, {nullptr, nullptr}, nullptr};
    open(wifi);
    EXPECT_EQ(texts_of(page, "Elm_Button"), std::vector<std::string>{"Return"});
    Evas_Object *ret = widgets_of(page, "Elm_Button").front();
    EXPECT_NE(elm_object_part_content_get(ret, "icon"), nullptr) << "the Return row has its icon";
    s.press();
    EXPECT_EQ(s.depth(), 1u) << "Return pops the page";
}

// Footer text while each row has the focus: its footer, or its own label.
TEST_F(ListScreen, FooterFollowsTheFocusedRow)
{
    open(menu_system_settings);
    struct Case {
        const char *row;
        const char *footer;
    };
    const Case cases[] = {
        {"Return", "Return to Main menu"},
        {"Language", "Change language"},
        {"Network", "Manage connectivity"},
        {"Hot end 1 offset", "Adjust offset"},
        {"Camera", "Camera"},
        {"Software version", "Software version"},
        {"Factory reset", "Factory reset"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(s.focus_text(c.row));
        EXPECT_EQ(footer(), c.footer);
    }
    EXPECT_EQ(menu_row_toggle_timer(rows.get(), 2), nullptr)
        << "the Network row lost the focus, its timer is gone";
}

// The one test of the period itself: the pages' own, 1.5 s.
TEST_F(ListScreen, FooterTogglesEvery1500msWhileFocused)
{
    menu_list_toggle_period_set(s.navi, 0);   // back to the pages' own period
    open(menu_system_settings);
    menu_entry_def *network = row_of(menu_system_settings, "Network");
    ASSERT_TRUE(s.focus_text("Network"));
    double focused_at = ecore_time_get();
    ASSERT_NE(timer_of(menu_system_settings, network), nullptr);
    EXPECT_EQ(footer(), "Manage connectivity");

    // Nothing changes before 1.5 s; then two changes, one period apart.
    // Which text the first change shows depends on the shared phase; the
    // two changes always differ. The markup entity shows as an ampersand.
    elm_object_text_set(s.state.footer, MARK);
    run_for(0.8 * DEFAULT_PERIOD);
    EXPECT_EQ(footer(), MARK) << "a change before the period was over";
    std::string first = next_change(s.state.footer);
    double first_at = ecore_time_get();
    std::string second = next_change(s.state.footer);
    double second_at = ecore_time_get();
    EXPECT_NE(first, second);
    for (const std::string &t : {first, second})
        EXPECT_TRUE(t == "Manage connectivity" || t == "WiFi & Ethernet") << t;
    EXPECT_GE(first_at - focused_at, 0.8 * DEFAULT_PERIOD);
    EXPECT_LT(first_at - focused_at, 2 * DEFAULT_PERIOD);
    EXPECT_GE(second_at - first_at, 0.8 * DEFAULT_PERIOD);
    EXPECT_LT(second_at - first_at, 2 * DEFAULT_PERIOD);

    // Moving the focus away stops the changes; the footer shows the next row.
    s.wheel(1);
    EXPECT_EQ(timer_of(menu_system_settings, network), nullptr);
    EXPECT_EQ(footer(), "Adjust offset");
    run_for(DEFAULT_PERIOD + 0.2);
    EXPECT_EQ(footer(), "Adjust offset");
}

// One phase flag for all rows, never reset: the first change of each focus
// alternates when exactly one change happened in between.
TEST_F(ListScreen, TogglePhaseIsSharedAndNotReset)
{
    open(menu_system_maintenance);
    std::vector<std::string> first_changes;
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(s.focus_text("Factory reset"));
        EXPECT_EQ(footer(), "Reset all settings") << "a focused row shows its footer at once";
        first_changes.push_back(next_change(s.state.footer));   // one change
        s.wheel(-1);
        ASSERT_EQ(s.focused_text(), "Runtime stats");
    }
    EXPECT_NE(first_changes[0], first_changes[1]);
    for (const std::string &t : first_changes)
        EXPECT_TRUE(t == "Reset all settings" || t == "to their defaults") << t;
}

TEST_F(ListScreen, ToggleTimerStopsWhenThePageGoes)
{
    open(menu_system_maintenance);
    menu_entry_def *reset = row_of(menu_system_maintenance, "Factory reset");
    ASSERT_TRUE(s.focus_text("Factory reset"));
    ASSERT_NE(timer_of(menu_system_maintenance, reset), nullptr);

    ASSERT_TRUE(ui_stack_pop(s.navi));
    s.settle();
    EXPECT_EQ(s.depth(), 1u);
    EXPECT_EQ(timer_of(menu_system_maintenance, reset), nullptr);
    EXPECT_EQ(menu_page_footer(rows.get()), nullptr);
    // Nothing fires into the deleted footer afterwards (the sanitized build
    // would report it).
    run_for(AFTER);
    EXPECT_EQ(timer_of(menu_system_maintenance, reset), nullptr);
}

// The same table on two pages: once the upper one is gone, the rows of
// the one below write into their own footer again.
TEST_F(ListScreen, TableOnTwoPagesKeepsEachPageItsFooter)
{
    open(menu_system_settings);
    Evas_Object *below = s.state.footer;
    ASSERT_TRUE(s.focus_text("Return"));
    ASSERT_EQ(plain_text(below), "Return to Main menu");
    open(menu_system_settings);
    ASSERT_NE(s.state.footer, below);
    ASSERT_TRUE(ui_stack_pop(s.navi));
    s.settle();
    ASSERT_EQ(s.depth(), 2u);
    ASSERT_TRUE(s.focus_text("Language"));
    EXPECT_EQ(plain_text(below), "Change language");
}

// Two pages of one table each keep their own rows: the upper one's widgets
// and timer are its own, and its deletion, while its row holds the focus
// and toggles, leaves the lower page's rows as they were.
TEST_F(ListScreen, TwoPagesOfOneTableKeepTheirOwnRows)
{
    menu_def &menu = menu_system_maintenance;
    const size_t reset = index_of(menu, row_of(menu, "Factory reset"));
    open(menu);
    std::shared_ptr<const menu_page> lower = rows;
    Evas_Object *lower_footer = s.state.footer;
    ASSERT_TRUE(s.focus_text("Factory reset"));
    ASSERT_NE(menu_row_toggle_timer(lower.get(), reset), nullptr);

    open(menu);
    std::shared_ptr<const menu_page> upper = rows;
    ASSERT_NE(upper, lower);
    for (size_t i = 0; menu.entry[i].label; i++) {
        SCOPED_TRACE(menu.entry[i].label);
        ASSERT_NE(menu_row_widget(upper.get(), i), nullptr);
        EXPECT_NE(menu_row_widget(upper.get(), i), menu_row_widget(lower.get(), i));
    }
    ASSERT_TRUE(s.focus_text("Factory reset"));
    ASSERT_NE(menu_row_toggle_timer(upper.get(), reset), nullptr);
    ASSERT_FALSE(next_change(s.state.footer).empty()) << "the upper row toggles";

    ASSERT_TRUE(ui_stack_pop(s.navi));
    s.settle();
    EXPECT_EQ(menu_row_toggle_timer(upper.get(), reset), nullptr);
    EXPECT_EQ(menu_row_widget(upper.get(), reset), nullptr);
    for (size_t i = 0; menu.entry[i].label; i++) {
        SCOPED_TRACE(menu.entry[i].label);
        Evas_Object *widget = menu_row_widget(lower.get(), i);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(text_of(widget), menu.entry[i].label);
    }
    EXPECT_EQ(menu_page_footer(lower.get()), lower_footer);

    // The lower page's row toggles its own footer again.
    ASSERT_TRUE(s.focus_text("Runtime stats"));
    ASSERT_TRUE(s.focus_text("Factory reset"));
    EXPECT_EQ(plain_text(lower_footer), "Reset all settings");
    ASSERT_NE(menu_row_toggle_timer(lower.get(), reset), nullptr);
    std::string change = next_change(lower_footer);
    EXPECT_TRUE(change == "Reset all settings" || change == "to their defaults") << change;
}

// A table built again while its old page is still being deleted (popped,
// the new page pushed in the same turn): the old page's deletion stops
// only its own timers.
TEST_F(ListScreen, TableRebuiltWhileTheOldPageGoes)
{
    menu_def &menu = menu_system_maintenance;
    const size_t reset = index_of(menu, row_of(menu, "Factory reset"));
    open(menu);
    std::shared_ptr<const menu_page> old = rows;
    ASSERT_TRUE(s.focus_text("Factory reset"));
    ASSERT_NE(menu_row_toggle_timer(old.get(), reset), nullptr);

    ASSERT_TRUE(ui_stack_pop(s.navi));
    open(menu);
    ASSERT_NE(rows, old);
    ASSERT_EQ(s.depth(), 2u);
    ASSERT_TRUE(s.focus_text("Factory reset"));
    s.settle();
    EXPECT_EQ(menu_row_toggle_timer(old.get(), reset), nullptr);
    EXPECT_EQ(menu_row_widget(old.get(), reset), nullptr);
    ASSERT_NE(menu_row_toggle_timer(rows.get(), reset), nullptr);
    std::string change = next_change(s.state.footer);
    EXPECT_TRUE(change == "Reset all settings" || change == "to their defaults") << change;
}

TEST_F(ListScreen, RowsWithoutActionDoNothingWhenPressed)
{
    open(menu_system_maintenance);
    ASSERT_TRUE(s.focus_text("Runtime stats"));
    StdoutCapture out;
    s.press();
    EXPECT_EQ(s.depth(), 2u);
    EXPECT_EQ(s.focused_text(), "Runtime stats");
    EXPECT_EQ(out.text(), "");
}

// The knob's wheel events reach the list beneath the catcher too: the list
// must not scroll by itself, only follow the focused row.
TEST_F(ListScreen, OnlyTheFocusMovesTheList)
{
    open(menu_system_maintenance);
    Evas_Object *list = scroller();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(elm_scroller_wheel_disabled_get(list));

    // Without the catcher a wheel over the list changes nothing.
    evas_object_hide(s.knob);
    int y0 = -1, y1 = -1;
    elm_scroller_region_get(list, nullptr, &y0, nullptr, nullptr);
    for (int i = 0; i < 5; i++) feed_wheel(s.w.win, 1);
    run_for(0.5);
    elm_scroller_region_get(list, nullptr, &y1, nullptr, nullptr);
    EXPECT_EQ(y0, y1);
    EXPECT_EQ(s.focused_text(), "Return");
    evas_object_show(s.knob);

    // With it, every row reached by the knob is brought into view.
    Geometry view = geometry_of(list);
    ScrollWatch watch(list);
    for (const char *label : {"Home head", "Material flow", "Factory reset"}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(s.focus_text(label));
        ASSERT_TRUE(watch.rest());
        Geometry row = geometry_of(s.focused());
        EXPECT_GE(row.y, view.y);
        EXPECT_LE(row.y + row.h, view.y + view.h);
    }
    int y2 = -1;
    elm_scroller_region_get(list, nullptr, &y2, nullptr, nullptr);
    EXPECT_GT(y2, y0) << "the list followed the focus down";
}

// Row by row with the knob, as the user walks a list: the focused row is
// shown whole, and so are the rows around it (the list holds a whole
// number of rows and scrolls by whole rows), so no label is cut in half.
TEST_F(ListScreen, KnobStepsShowWholeRows)
{
    open(menu_system_maintenance);
    Evas_Object *list = scroller();
    ASSERT_NE(list, nullptr);
    Geometry view = geometry_of(list);
    ASSERT_TRUE(s.focused());
    int row_h = geometry_of(s.focused()).h;
    ASSERT_GT(row_h, 0);
    EXPECT_EQ(view.h % row_h, 0) << "a list of " << view.h << " px shows part of a " << row_h << " px row";
    ScrollWatch watch(list);
    for (int step = 1; step <= 6; step++) {
        feed_wheel(s.w.win, 1);
        ASSERT_TRUE(watch.rest());
        SCOPED_TRACE(s.focused_text());
        Geometry row = geometry_of(s.focused());
        EXPECT_EQ(row.h, row_h);
        EXPECT_GE(row.y, view.y);
        EXPECT_LE(row.y + row.h, view.y + view.h);
        EXPECT_EQ((row.y - view.y) % row_h, 0) << "rows cut at the list's edge";
    }
}

// The focused row is inverted, whatever its kind; the others are not.
TEST_F(ListScreen, FocusedRowIsInverted)
{
    open(menu_settings_network);
    Evas_Object *ret = widget_by_text(page, "Elm_Button", "Return");
    Evas_Object *ethernet = widget_by_text(page, "Elm_Check", "Ethernet");
    ASSERT_TRUE(ret && ethernet);
    ASSERT_EQ(s.focused(), ret);
    EXPECT_EQ(part_state(ret, "bg"), "focused");
    EXPECT_EQ(part_state(ethernet, "bg"), "default");
    ASSERT_TRUE(s.focus_text("Ethernet"));
    EXPECT_EQ(part_state(ret, "bg"), "default");
    EXPECT_EQ(part_state(ethernet, "bg"), "focused");
    EXPECT_EQ(part_state(ethernet, "elm.text"), "focused");
}

// A check row shows its record's state and a press writes it back.
TEST_F(ListScreen, CheckRowsFollowTheirRecord)
{
    menu_entry_def *always_on = row_of(menu_settings_led, "Always On");
    always_on->item.state = EINA_TRUE;
    open(menu_settings_led);
    Evas_Object *check = always_on->item._widget;
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(elm_check_state_get(check));
    ASSERT_TRUE(s.focus_text("Always On"));
    EXPECT_EQ(footer(), "Always On");
    s.press();
    EXPECT_FALSE(always_on->item.state);
    EXPECT_FALSE(elm_check_state_get(check));
    ui_stack_pop(s.navi);
    s.settle();
    EXPECT_EQ(always_on->item._widget, nullptr) << "the record forgets its deleted check";
}

// A check row's record changed (as the network client changes a switch's)
// while a second page of the table is on top: the page below shows the
// record's state once it is uncovered, and follows it from then on.
TEST_F(ListScreen, CheckRowBelowShowsWhatItsRecordLearnt)
{
    menu_def &menu = menu_settings_network;
    menu_entry_def *wifi = row_of(menu, "WiFi");
    const size_t index = index_of(menu, wifi);
    const Eina_Bool saved = wifi->item.state;
    wifi->item.state = EINA_FALSE;
    open(menu);
    std::shared_ptr<const menu_page> lower = rows;
    Evas_Object *below = menu_row_widget(lower.get(), index);
    ASSERT_NE(below, nullptr);
    ASSERT_FALSE(elm_check_state_get(below));
    open(menu);
    Evas_Object *above = menu_row_widget(rows.get(), index);
    ASSERT_EQ(wifi->item._widget, above) << "the record follows the check shown last";

    // What the network client does when the switch changes.
    auto report = [&](Eina_Bool on) {
        wifi->item.state = on;
        if (wifi->item._widget) elm_check_state_set(wifi->item._widget, on);
    };
    report(EINA_TRUE);
    ASSERT_TRUE(ui_stack_pop(s.navi));
    s.settle();
    ASSERT_EQ(s.depth(), 2u);
    EXPECT_TRUE(elm_check_state_get(below)) << "the page below shows a stale switch";
    ASSERT_TRUE(s.focus_text("WiFi"));
    EXPECT_EQ(wifi->item._widget, below);
    report(EINA_FALSE);
    EXPECT_FALSE(elm_check_state_get(below));
    wifi->item.state = saved;
}

// A row without an action says so: pressed, its footer reads "Not
// available" for one toggle period, then its own footer again; nothing is
// pushed and no timer outlives the row.
TEST_F(ListScreen, RowWithoutActionSaysNotAvailable)
{
    struct Case {
        menu_def *menu;
        const char *row;
        const char *after;   // the footer once the period is over
    };
    const Case cases[] = {
        {&menu_system_settings, "Camera", "Camera"},
        {&menu_system_settings, "Factory reset", "Factory reset"},
        {&menu_system_maintenance, "Factory reset", "Reset all settings"},
        {&menu_system_maintenance, "Runtime stats", "Runtime stats"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        open(*c.menu);
        menu_entry_def *row = row_of(*c.menu, c.row);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->func, nullptr);
        ASSERT_TRUE(s.focus_text(c.row));
        size_t depth = s.depth();
        s.press();
        EXPECT_EQ(footer(), "Not available");
        EXPECT_EQ(s.depth(), depth) << "nothing opens";
        run_for(QUIET);
        EXPECT_EQ(footer(), "Not available");
        EXPECT_TRUE(run_until([&] { return footer() == c.after; }, 5.0)) << footer();
        // A row with a footer pair goes on toggling; the others are done.
        EXPECT_EQ(timer_of(*c.menu, row) != nullptr, row->footer_alt != nullptr);

        // Pressed and left at once: the timer goes with the focus.
        s.press();
        EXPECT_EQ(footer(), "Not available");
        ASSERT_TRUE(ui_stack_pop(s.navi));
        s.settle();
        EXPECT_EQ(timer_of(*c.menu, row), nullptr);
        run_for(AFTER);
        EXPECT_EQ(timer_of(*c.menu, row), nullptr);
    }

    // A row with an action does what it does, and the footer stays its own.
    open(menu_system_settings);
    ASSERT_TRUE(s.focus_text("Software version"));
    size_t depth = s.depth();
    s.press();
    s.settle();
    EXPECT_EQ(s.depth(), depth + 1);
}
