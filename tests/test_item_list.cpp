// The item list: row order, row kinds, check rows bound to their records,
// and rows pressed with the knob's Return.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens_fixture.h"
#include "ui/item_list.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Each test starts with an empty list that fills its own window. The helpers read the same rows
// from two places: the Eina_List kept on the list widget, which gives their order, and the
// children of the content box, which show what has been laid out. Comparing the two tells an added
// row from a placed one.
struct ListFixture : ::testing::Test {
    TestWindow w;
    Evas_Object *list = nullptr;

    void SetUp() override
    {
        // A failed assertion here ends SetUp, and gtest then skips the test body, so the tests can
        // use the list without checking it again.
        list = orvane_item_list_add(w.win);
        ASSERT_NE(list, nullptr);
        evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(w.win, list);
        evas_object_show(list);
    }

    // The box is looked up through the member each time, so a test that works on another list has
    // to point the member at it before calling this or the two readers below.
    Evas_Object *box() const { return static_cast<Evas_Object *>(evas_object_data_get(list, "content")); }

    // Texts of the rows in the list's order, and as packed in the box.
    std::vector<std::string> ordered() const
    {
        std::vector<std::string> out;
        auto *rows = static_cast<Eina_List *>(evas_object_data_get(list, "orvane_item_list"));
        Eina_List *n;
        void *row;
        // The nodes carry the row widgets themselves. This only walks the chain, which still
        // belongs to the list widget and must not be freed here.
        EINA_LIST_FOREACH(rows, n, row) out.push_back(text_of(static_cast<Evas_Object *>(row)));
        return out;
    }
    std::vector<std::string> packed() const
    {
        std::vector<std::string> out;
        Eina_List *children = elm_box_children_get(box());
        void *row;
        // elm_box_children_get hands the caller a new list. EINA_LIST_FREE releases its nodes
        // while walking them and leaves the row widgets alone.
        EINA_LIST_FREE(children, row) out.push_back(text_of(static_cast<Evas_Object *>(row)));
        return out;
    }
};

// Sort callback for sorted_insert, which passes it row widgets. strcmp compares bytes, so capitals
// sort before small letters, and both rows need a caption because strcmp takes no null.
int by_text(const void *a, const void *b)
{
    return strcmp(elm_object_text_get(static_cast<const Evas_Object *>(a)),
                  elm_object_text_get(static_cast<const Evas_Object *>(b)));
}

// What a row callback saw: its data and, for check rows, the record's
// state at the time it ran.
struct Seen {
    int calls = 0;
    const void *data = nullptr;
    Eina_Bool state = EINA_FALSE;
};
Seen seen;
// The record whose state the callback copies, or null when the row has none to look at. It points
// at a local of the running test, so that test has to set it back to null before it ends.
list_item *watched = nullptr;
void _row_cb(void *data, Evas_Object *, void *)
{
    seen.calls++;
    seen.data = data;
    // The copy is taken inside the callback. Reading the record after the key press could not tell
    // whether it was written before or after the callback ran.
    if (watched) seen.state = watched->state;
}

}  // namespace

TEST_F(ListFixture, OrderOfAppendPrependAndSortedInsert)
{
    struct Step {
        enum { APPEND, PREPEND, SORTED } how;
        const char *label;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // The second case inserts in the order delta, alpha, echo, charlie, bravo, so rows have to go
    // in at the front, at the end and in between. The third prepends after the sorted rows, so the
    // new row must come first without being compared.
    const Case cases[] = {
        {"appends then a prepend (a menu's Return row)",
         {{Step::APPEND, "R1"}, {Step::APPEND, "R2"}, {Step::APPEND, "R3"}, {Step::PREPEND, "R0"}},
         {"R0", "R1", "R2", "R3"}},
        {"sorted inserts in any order",
         {{Step::SORTED, "delta"}, {Step::SORTED, "alpha"}, {Step::SORTED, "echo"},
          {Step::SORTED, "charlie"}, {Step::SORTED, "bravo"}},
         {"alpha", "bravo", "charlie", "delta", "echo"}},
        {"sorted rows after a prepended Return row",
         {{Step::SORTED, "b.gcode"}, {Step::SORTED, "a.gcode"}, {Step::PREPEND, "Return"}},
         {"Return", "a.gcode", "b.gcode"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Evas_Object *l = orvane_item_list_add(w.win);
        // box(), ordered() and packed() follow this member, so it is moved to the list of the
        // current case. The next case sets it again before anything reads it.
        list = l;
        for (const Step &s : c.steps) {
            Evas_Object *row = nullptr;
            switch (s.how) {
            case Step::APPEND: row = orvane_item_list_append(l, nullptr, s.label, nullptr, nullptr, nullptr); break;
            case Step::PREPEND: row = orvane_item_list_prepend(l, nullptr, s.label, nullptr, nullptr, nullptr); break;
            case Step::SORTED:
                row = orvane_item_list_sorted_insert(l, nullptr, s.label, nullptr, nullptr, nullptr, by_text);
                break;
            }
            ASSERT_NE(row, nullptr);
            // A row is a child of the box as soon as it is made, although the box does not pack it
            // until orvane_item_list_go runs.
            EXPECT_EQ(elm_object_parent_widget_get(row), box());
        }
        EXPECT_EQ(ordered(), c.expected);
        EXPECT_TRUE(packed().empty()) << "rows are placed only by orvane_item_list_go";
        orvane_item_list_go(l);
        // The same expected order is checked twice, first in the stored list and here in the box,
        // so a layout that packed the rows in another order would fail here.
        EXPECT_EQ(packed(), c.expected);
        evas_object_del(l);
    }
}

TEST_F(ListFixture, RowAddedAfterGoIsNeverPlaced)
{
    orvane_item_list_append(list, nullptr, "first", nullptr, nullptr, nullptr);
    orvane_item_list_go(list);
    // The call still returns a widget after the layout, so a caller cannot tell from the result
    // that the row will not be shown. All rows have to be added before orvane_item_list_go.
    Evas_Object *late = orvane_item_list_append(list, nullptr, "late", nullptr, nullptr, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(packed(), std::vector<std::string>{"first"});
}

TEST_F(ListFixture, RowKinds)
{
    list_item check{LIST_ITEM_CHECK, {EINA_TRUE}, nullptr};
    list_item radio{LIST_ITEM_RADIO, {EINA_FALSE}, nullptr};
    radio.radio_value = 3;
    int marker = 0;
    Evas_Object *plain = orvane_item_list_append(list, nullptr, "plain", nullptr, nullptr, nullptr);
    Evas_Object *with_data = orvane_item_list_append(list, nullptr, "data", nullptr, _row_cb, &marker);
    Evas_Object *c = orvane_item_list_append(list, nullptr, "check", &check, nullptr, nullptr);
    Evas_Object *r = orvane_item_list_append(list, nullptr, "radio", &radio, nullptr, nullptr);
    Evas_Object *icon = elm_icon_add(list);
    elm_icon_standard_set(icon, "user-home");
    Evas_Object *with_icon = orvane_item_list_append(list, icon, "icon", nullptr, nullptr, nullptr);
    Evas_Object *no_label = orvane_item_list_append(list, nullptr, nullptr, nullptr, nullptr, nullptr);
    orvane_item_list_go(list);

    // All pointers are checked together first, since the checks below read widget properties from
    // them.
    ASSERT_TRUE(plain && with_data && c && r && with_icon && no_label);
    EXPECT_STREQ(elm_object_widget_type_get(plain), "Elm_Button");
    EXPECT_STREQ(elm_object_style_get(plain), "list");
    EXPECT_STREQ(elm_object_widget_type_get(c), "Elm_Check");
    // Only the check row keeps the default style. The plain button and the radio row take the
    // "list" style.
    EXPECT_STREQ(elm_object_style_get(c), "default");
    EXPECT_TRUE(elm_check_state_get(c)) << "a check shows its record's state when made";
    EXPECT_EQ(check._widget, c);
    EXPECT_STREQ(elm_object_widget_type_get(r), "Elm_Radio");
    EXPECT_STREQ(elm_object_style_get(r), "list");
    EXPECT_EQ(radio._widget, r);
    EXPECT_EQ(elm_object_part_content_get(with_icon, "icon"), icon);
    EXPECT_EQ(text_of(no_label), "");
    // The callback data is also stored on the row under "sort_data". A row made without data reads
    // back null under that key.
    EXPECT_EQ(evas_object_data_get(with_data, "sort_data"), &marker);
    EXPECT_EQ(evas_object_data_get(plain, "sort_data"), nullptr);
}

TEST_F(ListFixture, RefusedRowsLeaveTheListAsItWas)
{
    // 3 is the one value the type can hold that names no row kind.
    list_item bad{static_cast<item_type>(3), {EINA_FALSE}, nullptr};
    // One good row goes in first, so the last check can see both that nothing was added and that
    // nothing was lost.
    orvane_item_list_append(list, nullptr, "kept", nullptr, nullptr, nullptr);
    EXPECT_EQ(orvane_item_list_append(list, nullptr, "bad", &bad, nullptr, nullptr), nullptr);
    EXPECT_EQ(orvane_item_list_prepend(list, nullptr, "bad", &bad, nullptr, nullptr), nullptr);
    EXPECT_EQ(orvane_item_list_sorted_insert(list, nullptr, "bad", &bad, nullptr, nullptr, by_text), nullptr);
    // A refused row must not leave its record linked to a widget, whichever of the three calls
    // refused it.
    EXPECT_EQ(bad._widget, nullptr);
    EXPECT_EQ(ordered(), std::vector<std::string>{"kept"});

    EXPECT_EQ(orvane_item_list_append(nullptr, nullptr, "x", nullptr, nullptr, nullptr), nullptr);
    // The box under "content" is what makes a widget a list for these calls. A plain scroller has
    // none and is refused just as a null list is.
    Evas_Object *not_a_list = elm_scroller_add(w.win);   // no "content" box
    EXPECT_EQ(orvane_item_list_append(not_a_list, nullptr, "x", nullptr, nullptr, nullptr), nullptr);
    orvane_item_list_go(not_a_list);   // nothing to lay out, nothing happens
    orvane_item_list_go(nullptr);
}

// The knob's click is Return to the focused row: a button row is pressed,
// a check row toggles and writes its record before its callback runs.
TEST_F(ListFixture, ReturnPressesTheFocusedRow)
{
    list_item check{LIST_ITEM_CHECK, {EINA_FALSE}, nullptr};
    int marker = 0;
    Evas_Object *button = orvane_item_list_append(list, nullptr, "button", nullptr, _row_cb, &marker);
    Evas_Object *c = orvane_item_list_append(list, nullptr, "check", &check, _row_cb, &marker);
    orvane_item_list_go(list);
    ui_settle();

    // The counters are cleared before each key press, so a count of 1 means that this press ran
    // the callback exactly once.
    seen = {};
    elm_object_focus_set(button, EINA_TRUE);
    // The key is fed to the window, not to a row. The focus set just before decides which row
    // receives it.
    feed_key(w.win, "Return");
    ui_settle();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.data, &marker);

    // Set only now, after the button part, because the button row has no record whose state could
    // be copied.
    watched = &check;
    // The record starts as EINA_FALSE, so the first press must give EINA_TRUE and the second
    // EINA_FALSE again. Two rounds show that a press toggles the state and does not merely set it.
    for (Eina_Bool expected : {EINA_TRUE, EINA_FALSE}) {
        seen = {};
        elm_object_focus_set(c, EINA_TRUE);
        feed_key(w.win, "Return");
        ui_settle();
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(check.state, expected);
        EXPECT_EQ(seen.state, expected) << "the record is written before the callback runs";
        EXPECT_EQ(elm_check_state_get(c), expected);
    }
    // The record is a local of this test, and the global pointer would outlive it.
    watched = nullptr;
}

TEST_F(ListFixture, DeletingTheListClearsCheckRecordsOnly)
{
    list_item check_a{LIST_ITEM_CHECK, {EINA_FALSE}, nullptr};
    list_item check_b{LIST_ITEM_CHECK, {EINA_TRUE}, nullptr};
    // This record has the button kind. It shows that being given a record is not enough for a row
    // to be unlinked on deletion.
    list_item button{LIST_ITEM_BUTTON, {EINA_FALSE}, nullptr};
    orvane_item_list_append(list, nullptr, "a", &check_a, nullptr, nullptr);
    orvane_item_list_append(list, nullptr, "b", &check_b, nullptr, nullptr);
    Evas_Object *b = orvane_item_list_append(list, nullptr, "button", &button, nullptr, nullptr);
    orvane_item_list_go(list);
    // Both links must exist before the deletion, or the null checks at the end would pass without
    // proving anything.
    ASSERT_NE(check_a._widget, nullptr);
    ASSERT_NE(check_b._widget, nullptr);

    evas_object_del(list);
    list = nullptr;
    ui_settle();
    EXPECT_EQ(check_a._widget, nullptr);
    EXPECT_EQ(check_b._widget, nullptr);
    // Only the pointer value is compared. The widget went with the list, so neither b nor the
    // record's pointer may be used to reach it.
    EXPECT_EQ(button._widget, b) << "a button row's record keeps its last widget";
}

// The same record built into a second list: deleting the first list must
// not unlink the record from the row that is still on screen.
TEST_F(ListFixture, RebuiltCheckKeepsItsNewerWidget)
{
    list_item check{LIST_ITEM_CHECK, {EINA_FALSE}, nullptr};
    // Both lists are alive at once and share one record. The second append moves the record's link
    // from the old row to the fresh one.
    Evas_Object *old_list = orvane_item_list_add(w.win);
    orvane_item_list_append(old_list, nullptr, "check", &check, nullptr, nullptr);
    Evas_Object *fresh = orvane_item_list_append(list, nullptr, "check", &check, nullptr, nullptr);
    ASSERT_EQ(check._widget, fresh);
    // When the old row goes, the record already names another widget, so clearing the link without
    // comparing it would cut off the live row.
    evas_object_del(old_list);
    ui_settle();
    EXPECT_EQ(check._widget, fresh);
}
