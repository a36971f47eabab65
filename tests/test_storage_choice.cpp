// PRINT's storage choice while media come and go, systemd reporting them
// on the bus: its medium button always names the medium it opens, the focus
// stays where the user left it, and with no medium left the choice leaves
// the road.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <Ecore_File.h>

#include "fake_disks.h"
#include "fake_systemd.h"
#include "print_app.h"
#include "ui_settle.h"
#include "screens/files/file_browser.h"
#include "screens/main_menu.h"
#include "storage/internal_storage.h"
#include "storage/mounts.h"
#include "ui/pooled_list.h"
#include "ui/ui_input.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A folder under /tmp holding one print file, removed at the end.
struct Medium {
    std::string path;
    Medium(const char *file)
    {
        char tmpl[] = "/tmp/orvane-choice-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
        if (path.empty()) return;
        FILE *f = fopen((path + "/" + file).c_str(), "w");
        if (f) {
            fputs("G28\n", f);
            fclose(f);
        }
    }
    ~Medium()
    {
        if (!path.empty()) ecore_file_recursive_rm(path.c_str());
    }
};

enum which { STICK, CARD };

// Where the user is when the media change.
enum at {
    CHOICE_ON_LOCAL,    // the choice shown, LOCAL focused
    CHOICE_ON_MEDIUM,   // the choice shown, its medium button focused
    MEDIUM_PAGE,        // the medium button pressed: its file page shown
    LOCAL_PAGE,         // LOCAL pressed: the internal storage page shown
};

struct ChoiceFixture : PrintFixture {
    Evas_Object *knob = nullptr;
    Medium stick{"stick_part.gcode"};
    Medium card{"card_part.gcode"};

    void SetUp() override
    {
        PrintFixture::SetUp();
        ASSERT_NE(world.fs, nullptr);
        ASSERT_FALSE(stick.path.empty());
        ASSERT_FALSE(card.path.empty());
        internal_storage_set("/nonexistent-orvane-storage");
        knob = input_catcher_add(w->win);
        window_focus_in(w->win);
        ui_settle(0);
        ASSERT_TRUE(elm_object_focus_get(w->win));
        fake_disks::install({{stick.path, EEZE_DISK_TYPE_USB, "/dev/sdb1"},
                             {card.path, EEZE_DISK_TYPE_FLASH, "/dev/mmcblk1p1"}});
    }
    void TearDown() override
    {
        internal_storage_set(nullptr);
        PrintFixture::TearDown();
        fake_disks::uninstall();
    }

    static const char *unit(which m) { return m == STICK ? "media-stick.mount" : "media-card.mount"; }
    const std::string &where(which m) const { return m == STICK ? stick.path : card.path; }

    // A medium inserted or removed, and mount tracking done with it.
    void insert(which m)
    {
        unsigned n = eina_list_count(state.mounts);
        sim::fake_systemd_unit_add(world.fs, unit(m), where(m));
        ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) == n + 1 && mounts_in_flight() == 0; }));
        ui_settle();
    }
    void remove(which m)
    {
        unsigned n = eina_list_count(state.mounts);
        sim::fake_systemd_unit_remove(world.fs, unit(m));
        ASSERT_TRUE(run_until([&] { return eina_list_count(state.mounts) + 1 == n; }));
        ui_settle();
    }

    Evas_Object *focused() const { return elm_object_focused_object_get(w->win); }
    std::string focused_text() const { return text_of(focused()); }
    void wheel(int z)
    {
        feed_wheel(w->win, z);
        ui_settle(0);
    }
    void press()
    {
        feed_key(w->win, "Return");
        ui_settle();
    }
    // The title of the top page (its first label) and its rows' labels.
    std::string title() const
    {
        auto labels = find_widgets(top_content(), "Elm_Label");
        return labels.empty() ? "" : text_of(labels.front());
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (Evas_Object *l : find_widgets(top_content(), nullptr)) {
            if (!pooled_list_is(l)) continue;
            for (size_t i = 0; i < pooled_list_count(l); i++) out.push_back(pooled_list_label_at(l, i));
            break;
        }
        return out;
    }
    // The storage choice's medium button (its middle one), if it is on top.
    Evas_Object *medium_button() const
    {
        auto buttons = find_widgets(top_content(), "Elm_Button");
        return buttons.size() == 3 && text_of(buttons[0]) == "LOCAL" ? buttons[1] : nullptr;
    }
};

struct change {
    bool inserted;   // false: removed
    which medium;
};

struct choice_case {
    const char *name;
    std::vector<which> mounted;   // oldest first, before PRINT
    at where;
    change what;
    // What the user sees then.
    bool file_page_stays;    // the page shown stays on top (left with its Return row)
    const char *caption;     // the choice's medium button; null: no choice, the main menu
    const char *focus;       // the focused widget's text on the choice; null: not looked at
    which opens;             // what the medium button opens then
};

}  // namespace

TEST_F(ChoiceFixture, MediumButtonFollowsTheMedia)
{
    const choice_case cases[] = {
        {"stick, then card; the card's page open, the card removed", {STICK, CARD}, MEDIUM_PAGE, {false, CARD},
         false, "USB", "USB", STICK},
        {"card, then stick; the stick's page open, the stick removed", {CARD, STICK}, MEDIUM_PAGE, {false, STICK},
         false, "SD", "SD", CARD},
        {"stick, then card; the card's page open, the stick removed", {STICK, CARD}, MEDIUM_PAGE, {false, STICK},
         true, "SD", nullptr, CARD},
        {"stick only; its page open, the stick removed", {STICK}, MEDIUM_PAGE, {false, STICK}, false, nullptr,
         nullptr, STICK},
        {"stick, then card; the choice on SD, the card removed", {STICK, CARD}, CHOICE_ON_MEDIUM, {false, CARD},
         false, "USB", "USB", STICK},
        {"card, then stick; the choice on LOCAL, the stick removed", {CARD, STICK}, CHOICE_ON_LOCAL,
         {false, STICK}, false, "SD", "LOCAL", CARD},
        {"stick; the choice on USB, a card inserted", {STICK}, CHOICE_ON_MEDIUM, {true, CARD}, false, "SD", "SD",
         CARD},
        {"card only; the choice on SD, the card removed", {CARD}, CHOICE_ON_MEDIUM, {false, CARD}, false, nullptr,
         nullptr, CARD},
        {"stick only; internal storage open over the choice, the stick removed", {STICK}, LOCAL_PAGE,
         {false, STICK}, true, nullptr, nullptr, STICK},
    };
    for (const choice_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (which m : c.mounted) insert(m);
        _cb_button_main_print(&state, nullptr, nullptr);
        ui_settle();
        ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL}));
        ASSERT_NE(medium_button(), nullptr);
        ASSERT_EQ(focused_text(), "LOCAL");
        if (c.where != CHOICE_ON_LOCAL && c.where != LOCAL_PAGE) {
            wheel(1);
            ASSERT_EQ(focused(), medium_button());
        }
        if (c.where == MEDIUM_PAGE || c.where == LOCAL_PAGE) {
            press();
            ASSERT_EQ(states().size(), 3u);
        }
        const std::string shown = title();

        if (c.what.inserted)
            insert(c.what.medium);
        else
            remove(c.what.medium);

        if (c.file_page_stays) {
            // With no medium left the choice went from under the page.
            ASSERT_EQ(states().size(), c.caption ? 3u : 2u);
            EXPECT_EQ(title(), shown);
            press();   // its Return row
        }
        if (!c.caption) {
            EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM}) << "back to the main menu";
        } else {
            ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL}));
            ASSERT_NE(medium_button(), nullptr) << "the storage choice is shown";
            EXPECT_EQ(button_texts(top_content()), (std::vector<std::string>{"LOCAL", c.caption, "RETURN"}));
            if (c.focus) {
                EXPECT_EQ(focused_text(), c.focus);
            }
            // The button opens the medium it names.
            if (focused() != medium_button()) elm_object_focus_set(medium_button(), EINA_TRUE);
            ASSERT_EQ(focused(), medium_button());
            press();
            ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_NORMAL, PAGE_USB}));
            EXPECT_EQ(title(), c.opens == STICK ? "USB storage" : "SD card");
            std::vector<std::string> want{"Return", c.opens == STICK ? "stick_part.gcode" : "card_part.gcode",
                                          "Sort: A-Z"};
            EXPECT_EQ(rows(), want);
        }

        // Back to the main menu with no medium, for the next case.
        while (states().size() > 1) {
            ui_stack_pop(navi);
            ui_settle();
        }
        for (which m : {STICK, CARD})
            if (sim::fake_systemd_unit_find(world.fs, unit(m))) remove(m);
        EXPECT_EQ(state.mounts, nullptr);
        EXPECT_EQ(fake_disks::live(), 0);
    }
}
