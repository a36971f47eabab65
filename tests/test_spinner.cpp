// The knob-move page on its own: one signed move per knob step, no value
// kept, nothing after the page is left. The send function is a recorder
// here; test_setting_dials checks what reaches the printer.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"
#include "knob_page_fixture.h"
#include "ui/spinner.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The recorder is handed only a key, so it reads the move through this pointer. These globals
// outlive a test, which is why SetUp points g_record at the new fixture's record and empties both
// vectors each time.
settings_dial_data *g_record;
std::vector<double> g_moves;
std::vector<procedure_key> g_keys;

// Copies the value as it stands at the moment of the call, so a move is recorded correctly only if
// the page stores it in the record before sending. Returns null because no bus call is started.
Eldbus_Pending *record_move(procedure_key key)
{
    g_moves.push_back(g_record->value);
    g_keys.push_back(key);
    return nullptr;
}

struct SpinnerPage : KnobPageFixture {
    settings_dial_data record{"Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract",
                              nullptr, 1, 0, 0, 0, 0, nullptr, nullptr, "", "", "", record_move,
                              nullptr, PROC_MATERIAL_MOVE_0};
    Evas_Object *page = nullptr;

    void SetUp() override
    {
        g_record = &record;
        g_moves.clear();
        g_keys.clear();
    }

    // Each test calls this itself rather than SetUp, so it can change the record before the page
    // is built from it.
    void open()
    {
        page = ui_widget_spinner(navi, navi, &record);
        ASSERT_NE(page, nullptr);
        push(page);
    }
};

}  // namespace

TEST(SpinnerText, LabelThenHelp)
{
    // The <br> joins two non-empty parts only: a null or empty help leaves no trailing break, and
    // a null label no leading one.
    struct {
        const char *label, *help, *text;
    } cases[] = {
        {"Move material<br>Rotate the knob", nullptr, "Move material<br>Rotate the knob"},
        {"Moving buildplate", "Rotate the knob<br>CW to down<br>CCW to go up",
         "Moving buildplate<br>Rotate the knob<br>CW to down<br>CCW to go up"},
        {"Moving buildplate", "", "Moving buildplate"},
        {nullptr, "Rotate the knob", "Rotate the knob"},
    };
    for (auto &c : cases) {
        settings_dial_data r{};
        r.label = c.label;
        r.help = c.help;
        EXPECT_EQ(ui_widget_spinner_text(&r), c.text) << (c.label ? c.label : "(none)");
    }
}

TEST_F(SpinnerPage, ShowsTextAndDoneButton)
{
    open();
    auto labels = find_widgets(page, "Elm_Label");
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(text_of(labels.front()), record.label);
    Evas_Object *done = find_by_text(page, "Click when done");
    ASSERT_NE(done, nullptr);
    EXPECT_NE(evas_object_data_get(navi, "event_inc"), nullptr);
    EXPECT_NE(evas_object_data_get(navi, "event_dec"), nullptr);
    // A knob step must act on the record and leave the focus on the button.
    knob(1);
    EXPECT_EQ(elm_object_focused_object_get(w.win), done);
    EXPECT_TRUE(find_widgets(page, "Elm_Spinner").empty());
}

TEST_F(SpinnerPage, EachStepSendsOneSignedMove)
{
    open();
    knob(1);
    EXPECT_EQ(g_moves, std::vector<double>{1});
    knob(-1);
    EXPECT_EQ(g_moves, (std::vector<double>{1, -1}));
    // The value is the last move, not a position: +1 then -1 would add up to 0.
    EXPECT_EQ(record.value, -1);
    EXPECT_EQ(g_keys, (std::vector<procedure_key>{PROC_MATERIAL_MOVE_0, PROC_MATERIAL_MOVE_0}));
    run_for(1.0);   // resting: nothing more
    EXPECT_EQ(g_moves.size(), 2u);

    // Quick detents, fast enough to speed up a dial: still one move each.
    g_moves.clear();
    // Speeding up would show as entries above 1, merged steps as fewer than twelve entries.
    for (int i = 0; i < 12; i++) knob(1);
    EXPECT_EQ(g_moves, std::vector<double>(12, 1));
    g_moves.clear();
    for (int i = 0; i < 5; i++) knob(1);
    EXPECT_EQ(g_moves, std::vector<double>(5, 1));
    // Still 1 after seventeen steps up in a row.
    EXPECT_EQ(record.value, 1);
    run_for(0.8);
    EXPECT_EQ(g_moves.size(), 5u);
}

// The move leaves inside the wheel callback, before the loop runs again.
TEST_F(SpinnerPage, MoveSentInsideTheWheelCallback)
{
    open();
    Evas *e = evas_object_evas_get(w.win);
    // Puts the pointer over the window first, since Evas delivers a wheel event to what lies under
    // the pointer. Feeding Evas directly lets the next check run before the main loop does.
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    evas_event_feed_mouse_wheel(e, 0, -1, 0, nullptr);
    EXPECT_EQ(g_moves, std::vector<double>{-1});
    ASSERT_TRUE(ui_settle(0));
    EXPECT_EQ(g_moves, std::vector<double>{-1}) << "the posted knob event moves nothing again";
}

// Limits mean nothing here and the move is the record's step.
TEST_F(SpinnerPage, MoveIsStepWithoutLimits)
{
    record.step = 5;
    // Clamping to this range would turn every move into 1; the expected moves are -5, -5 and 5.
    record.min = record.max = 1;
    open();
    knob(-1);
    knob(-1);
    knob(1);
    EXPECT_EQ(g_moves, (std::vector<double>{-5, -5, 5}));
}

TEST_F(SpinnerPage, WithoutSendFunctionOnlyTheRecordChanges)
{
    record.method_set = nullptr;
    open();
    knob(-1);
    EXPECT_EQ(record.value, -1);
    knob(1);
    EXPECT_EQ(record.value, 1);
    EXPECT_TRUE(g_moves.empty());
}

TEST_F(SpinnerPage, NothingAfterThePageIsLeft)
{
    open();
    bool gone = false;
    // The page count can drop before the page object is deleted, so deletion is watched
    // separately. The flag is a local, so the test waits for the callback before going on.
    evas_object_event_callback_add(
        page, EVAS_CALLBACK_DEL, [](void *data, Evas *, Evas_Object *, void *) { *static_cast<bool *>(data) = true; },
        &gone);
    knob(1);
    Evas_Object *done = find_by_text(page, "Click when done");
    ASSERT_NE(done, nullptr);
    elm_object_focus_set(done, EINA_TRUE);
    feed_key(w.win, "Return");
    ASSERT_TRUE(run_until([&] { return page_count() == 1; }, 3.0));
    ASSERT_TRUE(run_until([&] { return gone; }, 3.0)) << "the page is deleted once it has left";
    ASSERT_TRUE(ui_settle(0));
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    // Neither step may add to the single move recorded while the page was open.
    knob(1);
    knob(-1);
    ASSERT_TRUE(ui_settle(0));
    EXPECT_EQ(g_moves, std::vector<double>{1});
}

TEST_F(SpinnerPage, PageDeletedWithoutPopTakesHandlers)
{
    open();
    // Pops the item directly, without pressing the button, so the handlers must go with the page
    // itself. Its labels vanishing from the naviframe shows that it is deleted.
    elm_naviframe_item_pop(navi);
    ASSERT_TRUE(run_until([&] { return find_widgets(navi, "Elm_Label").empty(); }, 3.0));
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    knob(1);
    ASSERT_TRUE(ui_settle(0));
    EXPECT_TRUE(g_moves.empty());
}
