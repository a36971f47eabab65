// The navigation stack: push, pop over the bottom and over invalid pages,
// invalidation, and the knob handlers every pop removes.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "navi_fixture.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Each test gets its own window and naviframe. Tests push labels made by page(), let transitions
// settle, then pop or invalidate and read the stack back: states() gives the page kinds bottom
// first, top_text() the label on top. The label's text is a page's only identity here, so pages
// that must be told apart need different texts.
struct StackFixture : ::testing::Test {
    TestWindow w;
    Evas_Object *navi = nullptr;

    void SetUp() override
    {
        navi = test_navi_add(w.win);
    }

    // The label is created as a child of the naviframe but is not on its stack yet; a push or an
    // insert has to follow.
    Evas_Object *page(const char *text)
    {
        Evas_Object *l = elm_label_add(navi);
        elm_object_text_set(l, text);
        evas_object_show(l);
        return l;
    }

    std::vector<navi_page_state> states()
    {
        std::vector<navi_page_state> out;
        Eina_List *items = elm_naviframe_items_get(navi);
        void *it;
        // The list from elm_naviframe_items_get belongs to the caller. EINA_LIST_FREE releases its
        // nodes while walking them and leaves the items on the stack.
        EINA_LIST_FREE(items, it) out.push_back(ui_stack_page_state_get(static_cast<Elm_Object_Item *>(it)));
        return out;
    }

    // Whether obj and every object it lies in up to the naviframe are shown.
    bool shown(const Evas_Object *obj)
    {
        // Evas reports only an object's own show flag, so a page inside a hidden parent would
        // still count as visible; hence the walk upwards. An object outside the naviframe runs the
        // walk to null, and the final comparison gives false.
        for (; obj && obj != navi; obj = evas_object_smart_parent_get(obj))
            if (!evas_object_visible_get(obj)) return false;
        return obj == navi;
    }

    std::string top_text()
    {
        Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
        return top ? text_of(elm_object_item_content_get(top)) : "";
    }
};

}  // namespace

TEST_F(StackFixture, PushStoresStateAndHidesTitle)
{
    Elm_Object_Item *item = ui_stack_push(navi, page("menu"), PAGE_BOTTOM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ui_stack_page_state_get(item), PAGE_BOTTOM);
    EXPECT_FALSE(elm_naviframe_item_title_enabled_get(item));
    Elm_Object_Item *top = ui_stack_push(navi, page("dial"), PAGE_PRINTING);
    EXPECT_EQ(elm_naviframe_top_item_get(navi), top);
    EXPECT_EQ(ui_stack_page_state_get(top), PAGE_PRINTING);
}

// A page laid under the top one waits there and takes the top when the
// page above is popped; the top page never moves.
TEST_F(StackFixture, InsertUnderTopLeavesTheTopInPlace)
{
    Evas_Object *wizard = page("wizard");
    ui_stack_push(navi, wizard, PAGE_WIZARD);
    Evas_Object *menu = page("menu");
    Elm_Object_Item *item = ui_stack_insert_under_top(navi, menu, PAGE_BOTTOM);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ui_stack_page_state_get(item), PAGE_BOTTOM);
    EXPECT_FALSE(elm_naviframe_item_title_enabled_get(item));
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_WIZARD}));
    evas_object_show(w.win);
    // Every frame is checked, not just the settled result: a transition that briefly slid or hid
    // the wizard page would be over by the time the loop came to rest.
    for (int frame = 0; frame < 5; frame++) {
        SCOPED_TRACE(frame);
        ecore_main_loop_iterate();
        // Runs pending smart-object layout now, so that the geometry read below belongs to this
        // frame.
        evas_smart_objects_calculate(evas_object_evas_get(w.win));
        Evas_Coord nx, ny, nw, nh, px, py, pw, ph;
        evas_object_geometry_get(navi, &nx, &ny, &nw, &nh);
        evas_object_geometry_get(wizard, &px, &py, &pw, &ph);
        // The page's rectangle must lie wholly within the naviframe's; a page even partly slid out
        // on any side fails.
        EXPECT_TRUE(px >= nx && py >= ny && px + pw <= nx + nw && py + ph <= ny + nh)
            << px << "," << py << " " << pw << "x" << ph << " in " << nx << "," << ny << " " << nw << "x" << nh;
        EXPECT_TRUE(shown(wizard));
    }
    EXPECT_EQ(top_text(), "wizard");
    EXPECT_TRUE(ui_stack_pop(navi));
    ui_settle();
    EXPECT_EQ(top_text(), "menu");
    EXPECT_TRUE(shown(menu));
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM}));

    LogCapture log;
    // A naviframe with no items has no top page to go under, so the insert must return null and
    // log it.
    Evas_Object *empty = elm_naviframe_add(w.win);
    EXPECT_EQ(ui_stack_insert_under_top(empty, page("x"), PAGE_NORMAL), nullptr);
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_CRITICAL, "No page to lay the content under")) << log.dump();
}

TEST_F(StackFixture, PushRefusesNullContentOrNavi)
{
    ui_stack_push(navi, page("menu"), PAGE_BOTTOM);
    LogCapture log;
    EXPECT_EQ(ui_stack_push(navi, nullptr, PAGE_NORMAL), nullptr);
    EXPECT_EQ(ui_stack_push(nullptr, page("x"), PAGE_NORMAL), nullptr);
    // Both refusals log the same message, one for the null content and one for the null naviframe,
    // hence two.
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_CRITICAL, "navi or content where NULL"), 2);
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}

// One row per stack shape: the pages pushed (bottom first), whether a kind
// is invalidated first, and what one pop must leave, return and log.
struct PopCase {
    const char *name;
    std::vector<navi_page_state> pages;
    int invalidate;   // a navi_page_state, or -1 for none
    // What ui_stack_pop returns. It is true for a lone bottom page as well, although nothing is
    // removed there; only the case with no valid page left expects false.
    bool expect_result;
    std::vector<navi_page_state> after;
    // Counts the invalid pages passed over below the top. The top page itself goes without a
    // warning, even when it is invalid.
    int skipped_warnings;
    bool bottom_warning;
};

class PopTable : public StackFixture, public ::testing::WithParamInterface<PopCase> {};

TEST_P(PopTable, PopLeavesExpectedStack)
{
    const PopCase &c = GetParam();
    for (size_t i = 0; i < c.pages.size(); i++)
        ASSERT_NE(ui_stack_push(navi, page(std::to_string(i).c_str()), c.pages[i]), nullptr);
    ui_settle();  // the naviframe refuses pops while a push transition runs
    // With -1 the stack stays as pushed; any other value marks all pages of that kind, the top one
    // included.
    if (c.invalidate >= 0) ui_stack_page_invalidate(navi, static_cast<navi_page_state>(c.invalidate));

    // Capture starts after the pushes and the invalidation, so the counts cover the pop alone.
    LogCapture log;
    EXPECT_EQ(ui_stack_pop(navi), c.expect_result) << c.name;
    ui_settle();  // let the naviframe finish its pop transition
    EXPECT_EQ(states(), c.after) << c.name;
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_WARN, "Page on stack invalid, skipping"), c.skipped_warnings)
        << c.name;
    EXPECT_EQ(log.has(EINA_LOG_LEVEL_WARN, "Not popping bottom frame cowboy"), c.bottom_warning)
        << c.name;
}

// In wizard_skip all three wizard pages become invalid: the top one is popped, the two below it
// are skipped with a warning each, and bottom and normal remain. In no_valid_page_below the pop
// fails and both pages stay, marked invalid, after one warning for the lower page. Case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PopTable,
    ::testing::Values(
        PopCase{"only_bottom", {PAGE_BOTTOM}, -1, true, {PAGE_BOTTOM}, 0, true},
        PopCase{"back_to_bottom", {PAGE_BOTTOM, PAGE_NORMAL}, -1, true, {PAGE_BOTTOM}, 0, false},
        PopCase{"one_page_back",
                {PAGE_BOTTOM, PAGE_NORMAL, PAGE_ERROR}, -1, true, {PAGE_BOTTOM, PAGE_NORMAL}, 0, false},
        PopCase{"all_invalid_between",
                {PAGE_BOTTOM, PAGE_INVALID, PAGE_INVALID, PAGE_NORMAL}, -1, true, {PAGE_BOTTOM}, 2, false},
        PopCase{"wizard_skip",
                {PAGE_BOTTOM, PAGE_NORMAL, PAGE_WIZARD, PAGE_WIZARD, PAGE_WIZARD}, PAGE_WIZARD, true,
                {PAGE_BOTTOM, PAGE_NORMAL}, 2, false},
        PopCase{"print_pages_skipped",
                {PAGE_BOTTOM, PAGE_USB, PAGE_PRINTING, PAGE_PRINTING, PAGE_NORMAL}, PAGE_PRINTING, true,
                {PAGE_BOTTOM, PAGE_USB}, 2, false},
        PopCase{"invalidate_absent_kind",
                {PAGE_BOTTOM, PAGE_NORMAL, PAGE_NORMAL}, PAGE_ERROR, true,
                {PAGE_BOTTOM, PAGE_NORMAL}, 0, false},
        PopCase{"invalid_top_is_popped",
                {PAGE_BOTTOM, PAGE_NORMAL, PAGE_WIZARD}, PAGE_WIZARD, true,
                {PAGE_BOTTOM, PAGE_NORMAL}, 0, false},
        PopCase{"no_valid_page_below",
                {PAGE_NORMAL, PAGE_NORMAL}, PAGE_NORMAL, false,
                {PAGE_INVALID, PAGE_INVALID}, 1, false}),
    [](const ::testing::TestParamInfo<PopCase> &info) { return std::string(info.param.name); });

TEST_F(StackFixture, PopWithNullNaviFails)
{
    LogCapture log;
    EXPECT_FALSE(ui_stack_pop(nullptr));
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_CRITICAL, "Naviframe was NULL"));
}

TEST_F(StackFixture, InvalidateMarksEveryPageOfTheKind)
{
    ui_stack_push(navi, page("m"), PAGE_BOTTOM);
    ui_stack_push(navi, page("a"), PAGE_PRINTING);
    ui_stack_push(navi, page("b"), PAGE_NORMAL);
    ui_stack_push(navi, page("c"), PAGE_PRINTING);
    // Invalidation only marks: the printing pages, one in the middle and one on top, keep their
    // places until a pop.
    ui_stack_page_invalidate(navi, PAGE_PRINTING);
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_INVALID, PAGE_NORMAL,
                                                        PAGE_INVALID}));
}

namespace {
// Shared by both knob directions; set it to zero before each round of events.
int g_knob_events;
Eina_Bool count_event(void *, int, void *)
{
    g_knob_events++;
    // Passing the event on lets other handlers of the same event type still run.
    return ECORE_CALLBACK_PASS_ON;
}
}  // namespace

// Knob handlers stored on the naviframe by hand, with no page to belong to,
// go with the first pop, and a second pop finds the keys already cleared.
// (Handlers a page registers stay with their page: test_dial,
// test_setting_dials.)
TEST_F(StackFixture, EveryPopRemovesKnobHandlers)
{
    ui_stack_push(navi, page("menu"), PAGE_BOTTOM);
    ui_stack_push(navi, page("dial"), PAGE_NORMAL);
    evas_object_data_set(navi, "event_inc",
                         ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, count_event, nullptr));
    evas_object_data_set(navi, "event_dec",
                         ecore_event_handler_add(INPUT_MOUSE_WHEEL_DOWN, count_event, nullptr));
    // Pushing another page must leave the stored handlers alone; the event sent below shows that
    // they still work.
    ui_stack_push(navi, page("error"), PAGE_ERROR);
    ui_settle();

    g_knob_events = 0;
    ecore_event_add(INPUT_MOUSE_WHEEL_UP, nullptr, nullptr, nullptr);
    ui_settle(0);
    // Shows that the handler really receives events, so that the zero after the pop means it was
    // removed.
    EXPECT_EQ(g_knob_events, 1);

    ui_stack_pop(navi);
    ui_settle();
    EXPECT_EQ(top_text(), "dial");
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    EXPECT_EQ(evas_object_data_get(navi, "event_dec"), nullptr);

    g_knob_events = 0;
    ecore_event_add(INPUT_MOUSE_WHEEL_UP, nullptr, nullptr, nullptr);
    ecore_event_add(INPUT_MOUSE_WHEEL_DOWN, nullptr, nullptr, nullptr);
    ui_settle(0);
    // Empty keys alone would not prove that the handlers were deleted; events in both directions
    // that reach nobody do.
    EXPECT_EQ(g_knob_events, 0);

    ui_stack_pop(navi);  // keys already clear: nothing to delete twice
    ui_settle();
    EXPECT_EQ(top_text(), "menu");

    // A pop refused at the bottom drops them all the same.
    evas_object_data_set(navi, "event_inc",
                         ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, count_event, nullptr));
    // Only the bottom page is left, so the pop reports true and keeps it, as in the only_bottom
    // case.
    EXPECT_TRUE(ui_stack_pop(navi));
    EXPECT_EQ(top_text(), "menu");
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    g_knob_events = 0;
    ecore_event_add(INPUT_MOUSE_WHEEL_UP, nullptr, nullptr, nullptr);
    ui_settle(0);
    EXPECT_EQ(g_knob_events, 0);
}

TEST_F(StackFixture, PopCbPopsTheNaviGivenAsData)
{
    ui_stack_push(navi, page("menu"), PAGE_BOTTOM);
    ui_stack_push(navi, page("list"), PAGE_NORMAL);
    ui_settle();
    // The object and event arguments are null, so the callback has to find the naviframe through
    // its data pointer.
    ui_stack_pop_cb(navi, nullptr, nullptr);
    ui_settle();
    EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
}
