// The main menu: start-up pages, PRINT's choice of storage by the medium
// mounted last, the placeholder screens, and RETURN popping one page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "screens_fixture.h"
#include "storage/disk.h"
#include "storage/mounts.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Fake disks: the disk pointer is only a key into this table.
std::map<Eeze_Disk *, Eeze_Disk_Type> disk_types;
// Looks up with find rather than operator[], so asking about an unregistered disk yields
// EEZE_DISK_TYPE_UNKNOWN and adds no entry to the table.
Eeze_Disk_Type _fake_type_get(Eeze_Disk *disk)
{
    auto it = disk_types.find(disk);
    return it == disk_types.end() ? EEZE_DISK_TYPE_UNKNOWN : it->second;
}
const char *_fake_mount_point(Eeze_Disk *) { return "/nonexistent-orvane-medium"; }
const disk_ops fake_disks = {nullptr, nullptr, _fake_type_get, nullptr, _fake_mount_point, nullptr};

// Installs the fakes for one scope. Declare it before Screens: locals are destroyed in reverse
// order, so the screens go while the fakes are still in place. The table is cleared too, because
// the next case reuses the same keys.
struct DiskSeam {
    DiskSeam() { disk_ops_set(&fake_disks); }
    ~DiskSeam()
    {
        disk_ops_set(nullptr);
        disk_types.clear();
    }
};

// Index 0 gives 0x1000 and index 1 gives 0x1010: distinct, non-null keys. No object lives there,
// so the pointer must never be dereferenced.
Eeze_Disk *fake_disk(int index) { return reinterpret_cast<Eeze_Disk *>(0x1000 + 0x10 * index); }

// Leaves the start-up wizard with its skip button.
void skip_wizard(Screens &s)
{
    // ASSERT macros return from the function they stand in, so this helper has to return void, and
    // a failure here ends the helper but not the calling test.
    ASSERT_TRUE(s.focus_text("Skip Wiz."));
    s.press();
    ASSERT_EQ(s.depth(), 1u);
}

}  // namespace

TEST(MainMenu, StartUpPages)
{
    Screens s;
    EXPECT_FALSE(elm_naviframe_prev_btn_auto_pushed_get(s.navi));
    // With preserving off, the naviframe deletes a page's content when the page is popped.
    EXPECT_FALSE(elm_naviframe_content_preserve_on_pop_get(s.navi));
    EXPECT_EQ(s.state.navi, s.navi);
    // The wizard lies on top of a finished main menu, so skipping it only has to uncover the page
    // below.
    ASSERT_EQ(s.depth(), 2u);
    EXPECT_EQ(s.top_state(), PAGE_WIZARD);
    Elm_Object_Item *bottom = elm_naviframe_bottom_item_get(s.navi);
    EXPECT_EQ(ui_stack_page_state_get(bottom), PAGE_BOTTOM);
    EXPECT_EQ(texts_of(elm_object_item_content_get(bottom), "Elm_Button"),
              (std::vector<std::string>{"PRINT", "MATERIAL<br>/HOT END", "SYSTEM"}));

    skip_wizard(s);
    EXPECT_EQ(s.top_state(), PAGE_BOTTOM);
    EXPECT_EQ(s.focused_text(), "PRINT");
    // The main menu is never popped.
    EXPECT_TRUE(ui_stack_pop(s.navi));
    // The pop reports success although the page stays. Settling first lets a deferred removal
    // happen before the depth is checked.
    s.settle();
    EXPECT_EQ(s.depth(), 1u);
}

TEST(MainMenu, NoNaviframeWithoutWindow)
{
    orvane_data state{};
    LogCapture log;   // the toolkit complains about the missing parent
    EXPECT_EQ(orvane_main_menu(nullptr, &state), nullptr);
    EXPECT_EQ(state.navi, nullptr);
}

// PRINT with the mounts as mount tracking keeps them (the newest last).
TEST(MainMenu, PrintChoosesStorageByTheNewestMedium)
{
    struct Case {
        const char *name;
        std::vector<Eeze_Disk_Type> mounted;   // oldest first
        std::vector<std::string> choice;       // buttons of the pushed page; empty: none
    };
    const Case cases[] = {
        {"SD card", {EEZE_DISK_TYPE_FLASH}, {"LOCAL", "SD", "RETURN"}},
        {"USB stick", {EEZE_DISK_TYPE_USB}, {"LOCAL", "USB", "RETURN"}},
        {"USB stick, then SD card", {EEZE_DISK_TYPE_USB, EEZE_DISK_TYPE_FLASH},
         {"LOCAL", "SD", "RETURN"}},
        {"SD card, then USB stick", {EEZE_DISK_TYPE_FLASH, EEZE_DISK_TYPE_USB},
         {"LOCAL", "USB", "RETURN"}},
        {"a CD", {EEZE_DISK_TYPE_CDROM}, {}},
        {"USB stick, then an internal disk", {EEZE_DISK_TYPE_USB, EEZE_DISK_TYPE_INTERNAL}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DiskSeam seam;
        Screens s;
        // Sized once and never grown afterwards, since the list stores pointers to these elements
        // and a reallocation would leave them dangling.
        std::vector<mount_data> mounts(c.mounted.size());
        for (size_t i = 0; i < c.mounted.size(); i++) {
            mounts[i].disk = fake_disk(static_cast<int>(i));
            // The address of the list head is stored, not its value, because the first append
            // changes the head from null.
            mounts[i].mounts = &s.state.mounts;
            disk_types[mounts[i].disk] = c.mounted[i];
            // Appending keeps the order of the case. For "USB stick, then SD card" the USB disk is
            // 0x1000 and the flash disk 0x1010; the flash disk is last, so SD is the expected
            // choice.
            s.state.mounts = eina_list_append(s.state.mounts, &mounts[i]);
        }
        skip_wizard(s);

        // The captures start after the wizard is gone, so they hold only what PRINT and the
        // following RETURN cause.
        LogCapture log;
        StdoutCapture out;
        ASSERT_EQ(s.focused_text(), "PRINT");
        s.press();
        // An unsupported newest medium is not skipped in favour of an older one: with a USB stick
        // below an internal disk, PRINT still opens nothing and logs the critical message.
        if (c.choice.empty()) {
            EXPECT_EQ(s.depth(), 1u) << "nothing is shown";
            EXPECT_TRUE(log.has(EINA_LOG_LEVEL_CRITICAL, "navi or content where NULL")) << log.dump();
        } else {
            ASSERT_EQ(s.depth(), 2u);
            EXPECT_EQ(s.top_state(), PAGE_NORMAL);
            EXPECT_EQ(texts_of(s.page(), "Elm_Button"), c.choice);
            ASSERT_TRUE(s.focus_text("RETURN"));
            s.press();
            EXPECT_EQ(s.depth(), 1u);
        }
        EXPECT_EQ(out.text(), "") << "PRINT writes no debug line";
        // Frees the list nodes only; the records belong to the vector, which is destroyed before
        // the screens.
        s.state.mounts = eina_list_free(s.state.mounts);
    }
}

TEST(MainMenu, PrintWithoutMediaOpensInternalStorage)
{
    DiskSeam seam;
    Screens s;
    skip_wizard(s);
    ASSERT_EQ(s.state.mounts, nullptr);
    s.press();
    ASSERT_EQ(s.depth(), 2u) << "the internal storage list opens directly";
    // The storage choice would also give a depth of two, so the missing LOCAL button is what tells
    // the two pages apart.
    EXPECT_EQ(widget_by_text(s.page(), "Elm_Button", "LOCAL"), nullptr) << "no storage choice";
}

TEST(MainMenu, PrintWithAnEmptyMountRecordDoesNothing)
{
    DiskSeam seam;
    Screens s;
    skip_wizard(s);
    // One node with null data: the list itself is not empty, which sets this apart from the case
    // without media.
    s.state.mounts = eina_list_append(nullptr, nullptr);
    LogCapture log;
    s.press();
    EXPECT_EQ(s.depth(), 1u);
    EXPECT_FALSE(log.contains("navi or content where NULL"));
    s.state.mounts = eina_list_free(s.state.mounts);
}

// The four "change" leaves: three RETURN buttons, each going back one page
// to the HOT END or MATERIAL choice.
TEST(MainMenu, ChangePlaceholdersGoBackOnePage)
{
    struct Case {
        std::vector<const char *> path;   // presses from the main menu
        const char *debug;                // the leaf's debug line, "" for none
    };
    const Case cases[] = {
        {{"MATERIAL<br>/HOT END", "HOT END", "CHANGE", "HOT END 1"}, "Button hotend change 1 pressed\n"},
        {{"MATERIAL<br>/HOT END", "HOT END", "CHANGE", "HOT END 2"}, ""},
        {{"MATERIAL<br>/HOT END", "MATERIAL", "CHANGE", "MATERIAL 1"}, "Button matts change 1 pressed\n"},
        {{"MATERIAL<br>/HOT END", "MATERIAL", "CHANGE", "MATERIAL 2"}, "Button matts change 2 pressed\n"},
    };
    // All cases share these screens, so each one has to end on the main menu, where the next path
    // starts.
    Screens s;
    skip_wizard(s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.back());
        // Stops before the last label: a path of four gives three presses here, and the loop below
        // presses the leaf itself.
        for (size_t i = 0; i + 1 < c.path.size(); i++) {
            ASSERT_TRUE(s.focus_text(c.path[i])) << c.path[i];
            s.press();
        }
        const std::vector<std::string> choice = texts_of(s.page(), "Elm_Button");
        // Each of the three RETURN buttons in turn.
        for (int which = 0; which < 3; which++) {
            StdoutCapture out;
            ASSERT_TRUE(s.focus_text(c.path.back()));
            s.press();
            EXPECT_EQ(out.text(), c.debug);
            ASSERT_EQ(texts_of(s.page(), "Elm_Button"),
                      (std::vector<std::string>{"RETURN", "RETURN", "RETURN"}));
            size_t depth = s.depth();
            // Focus the which-th button of the page, then press it.
            std::vector<Evas_Object *> buttons = widgets_of(s.page(), "Elm_Button");
            // The three buttons share one label, so focus is set on the object; a search by text
            // could not tell them apart.
            elm_object_focus_set(buttons[which], EINA_TRUE);
            ASSERT_EQ(s.focused(), buttons[which]);
            s.press();
            EXPECT_EQ(s.depth(), depth - 1);
            EXPECT_EQ(texts_of(s.page(), "Elm_Button"), choice);
        }
        // Back to the main menu, one page per RETURN.
        while (s.depth() > 1) {
            size_t depth = s.depth();
            ASSERT_TRUE(s.focus_text("RETURN"));
            s.press();
            ASSERT_EQ(s.depth(), depth - 1);
        }
    }
}

// The start-up wizard is in place from the first frame on (nothing slides
// in), and the knob walks its buttons only, never the menu beneath it.
TEST(StartUp, WizardInPlaceInTheFirstFrame)
{
    TestWindow w;
    orvane_data state{};
    ButtonsWired wired{&state};
    Evas_Object *navi = orvane_main_menu(w.win, &state);
    ASSERT_NE(navi, nullptr);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(w.win, navi);
    evas_object_show(navi);
    input_catcher_add(w.win);
    evas_object_show(w.win);
    // Checked before the main loop has run at all, so both pages must already be stacked when the
    // call returns.
    EXPECT_EQ(navi_states(navi), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_WIZARD}));
    Evas *e = evas_object_evas_get(w.win);
    Evas_Object *wizard = elm_object_item_content_get(elm_naviframe_top_item_get(navi));
    for (int frame = 0; frame < 5; frame++) {
        SCOPED_TRACE(frame);
        ecore_main_loop_iterate();
        // Forces pending layout work, so that the geometry read below belongs to this frame. A
        // page sliding in would lie partly outside the 128x64 area.
        evas_smart_objects_calculate(e);
        evas_render(e);
        Evas_Coord x, y, ww, h;
        evas_object_geometry_get(wizard, &x, &y, &ww, &h);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + ww <= 128 && y + h <= 64) << x << "," << y << " " << ww << "x" << h;
    }
    Evas_Object *menu = elm_object_item_content_get(elm_naviframe_bottom_item_get(navi));
    // Three steps forward and four back end one step before the start, so the walk also tries to
    // leave the wizard at its first button.
    for (int step : {1, 1, 1, -1, -1, -1, -1}) {
        feed_wheel(w.win, step);
        Evas_Object *focused = elm_object_focused_object_get(w.win);
        // Climbs from the focused widget through its smart parents; meeting the menu's content on
        // the way would mean that the focus is inside it.
        for (Evas_Object *o = focused; o; o = evas_object_smart_parent_get(o))
            EXPECT_NE(o, menu) << "the knob reached " << text_of(focused);
    }
}

// The knob catcher over the main menu: each step moves the focus and posts
// one event; z = 0 counts as up.
namespace {
std::vector<int> posted;
Eina_Bool _knob_event_cb(void *data, int, void *)
{
    // The data pointer is no address but the direction itself, +1 or -1, cast at registration and
    // cast back here.
    posted.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    return ECORE_CALLBACK_PASS_ON;
}
}  // namespace

TEST(Knob, StepsMoveTheFocusAndPostOneEventEach)
{
    Screens s;
    ASSERT_TRUE(s.focus_text("Skip Wiz."));
    s.press();
    ASSERT_EQ(s.focused_text(), "PRINT");
    Ecore_Event_Handler *down = ecore_event_handler_add(INPUT_MOUSE_WHEEL_DOWN, _knob_event_cb,
                                                        reinterpret_cast<void *>(+1));
    Ecore_Event_Handler *up = ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, _knob_event_cb,
                                                      reinterpret_cast<void *>(-1));
    struct Step {
        int z;
        const char *focused;
        int event;
    };
    const Step steps[] = {
        {1, "MATERIAL<br>/HOT END", +1},
        {1, "SYSTEM", +1},
        {-1, "MATERIAL<br>/HOT END", -1},
        {0, "PRINT", -1},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.z);
        // Emptied before each step, so the comparison below fails on a missing event as well as on
        // a second one.
        posted.clear();
        feed_wheel(s.w.win, st.z);
        // Ecore queues events and delivers them from the main loop, so the loop has to run before
        // the handlers' record is read.
        ui_settle(0);
        EXPECT_EQ(s.focused_text(), st.focused);
        EXPECT_EQ(posted, std::vector<int>{st.event});
        EXPECT_EQ(s.depth(), 1u) << "a step presses nothing";
    }
    // Handlers are global to Ecore and would otherwise go on recording during later tests.
    ecore_event_handler_del(down);
    ecore_event_handler_del(up);
}
