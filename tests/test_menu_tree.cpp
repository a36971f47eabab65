// The menu tree: every screen and list menu reached from the start-up
// wizard with the knob alone and left again with RETURN, each press writing
// its debug line; the menu tables; the pages TUNE leads to; the software
// version page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "screens/menus/dials.h"
#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "screens/menus/version_page.h"
#include "screens/network/network_screens.h"
#include "orvane_config.h"
#include "screens_fixture.h"
#include "ui/layouts.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The title of a list page, "" for other pages.
std::string title_of(Evas_Object *page)
{
    // The first label styled "title" wins. A page may hold other labels, as the version page does
    // with its host name and version, and these are passed over because their style differs.
    for (Evas_Object *l : widgets_of(page, "Elm_Label"))
        if (strcmp(elm_object_style_get(l), "title") == 0) return text_of(l);
    // The empty string doubles as the sign of a button page: what() and return_to_main_menu() both
    // branch on it, so a list page without a "title" label would be handled as buttons.
    return "";
}

// Turns Elementary markup back into the text a reader sees, so that a label can be compared with
// an ordinary string: "&amp;amp;" becomes an ampersand and tags drop out.
std::string plain(const char *markup)
{
    // Elementary hands over a newly allocated C string that the caller must release, hence the
    // copy into a std::string before the free() below.
    char *p = elm_entry_markup_to_utf8(markup);
    // Constructing a std::string from a null pointer is undefined, so a null result is mapped to
    // an empty string; free() accepts null, so both outcomes share one exit.
    std::string out = p ? p : "";
    free(p);
    return out;
}

// What the top page is: a list page by its title, a button page by its
// buttons.
std::string what(Evas_Object *page)
{
    // A list is named by its title alone, so its rows are not part of the result; the Tables test
    // covers those. A button page has no title and is told apart by its button texts in order,
    // with their markup kept: the system page gives "buttons | SETTINGS | MAINTE-<br>NANCE |
    // RETURN".
    std::string title = title_of(page);
    if (!title.empty()) return "list " + title;
    std::string out = "buttons";
    for (const std::string &t : texts_of(page, "Elm_Button")) out += " | " + t;
    return out;
}

// One route from the main menu to a page. The presses are plain pointers, so a string whose
// c_str() is used here must outlive the walk.
struct Walk {
    std::vector<const char *> presses;   // focused by the knob, pressed with Return
    std::string debug;                   // every debug line the presses write
    std::string page;                    // what() of the page reached
};

// Leaves the page with RETURN (the Return row of a list, the RETURN button
// of a button page), one page at a time, down to the main menu.
void return_to_main_menu(Screens &s)
{
    // The asserts inside return from this helper only, not from the test that called it. A failure
    // here therefore leaves the caller running, and its own check for depth 1 at the start of the
    // next walk is what stops it. The asserts also keep the loop from spinning forever on a page
    // that does not close.
    while (s.depth() > 1) {
        SCOPED_TRACE(what(s.page()));
        // Taken before the press so that the check afterwards can demand exactly one page less; a
        // RETURN that closed two pages at once would otherwise go unnoticed.
        size_t depth = s.depth();
        // The two kinds of page spell the word differently, and the text must match the widget:
        // "Return" for a list row, "RETURN" for a button.
        const char *back = title_of(s.page()).empty() ? "RETURN" : "Return";
        ASSERT_TRUE(s.focus_text(back));
        s.press();
        ASSERT_EQ(s.depth(), depth - 1);
    }
}

}  // namespace

// All walks share one set of screens. Each one starts at the main menu, presses its way down while
// the output is captured, compares text and page, and climbs back, so a walk depends on the one
// before having returned to depth 1.
TEST(MenuTree, EveryScreenByKnobAndBackWithReturn)
{
    // The line break is part of the button's text, so it has to be given to find the button. The
    // string is declared before the table because the walks keep pointers into it.
    const std::string MH = "MATERIAL<br>/HOT END";
    // The debug text is the sum of the whole route, not just the last press. For SYSTEM, then
    // SETTINGS, it is the line of the first press followed by that of the second. The Software
    // version row adds no line of its own, so its expected text ends with the SETTINGS one; its
    // page carries no title label and so counts as a button page.
    const Walk walks[] = {
        {{"SYSTEM"}, "Button system pressed\n", "buttons | SETTINGS | MAINTE-<br>NANCE | RETURN"},
        {{"SYSTEM", "SETTINGS"}, "Button system pressed\nBut system settings settings\n", "list SETTINGS"},
        {{"SYSTEM", "SETTINGS", "Language"},
         "Button system pressed\nBut system settings settings\nBut menu language settings\n", "list LANGUAGE"},
        {{"SYSTEM", "SETTINGS", "Network"},
         "Button system pressed\nBut system settings settings\nBut settings network settings\n", "list NETWORK"},
        {{"SYSTEM", "SETTINGS", "Hot end 1 offset"},
         "Button system pressed\nBut system settings settings\nBut settings hotend 1 offset settings\n",
         "list HOTEND 1 OFFSET"},
        {{"SYSTEM", "SETTINGS", "Hot end 2 offset"},
         "Button system pressed\nBut system settings settings\nBut settings hotend 2 offset settings\n",
         "list HOTEND 2 OFFSET"},
        {{"SYSTEM", "SETTINGS", "LED settings"},
         "Button system pressed\nBut system settings settings\nBut menu led settings\n", "list LED SETTINGS"},
        {{"SYSTEM", "SETTINGS", "Retraction"},
         "Button system pressed\nBut system settings settings\nBut menu retraction\n", "list RETRACTION"},
        {{"SYSTEM", "SETTINGS", "Motion settings"},
         "Button system pressed\nBut system settings settings\nBut menu motion\n", "list MOTION"},
        {{"SYSTEM", "SETTINGS", "Software version"},
         "Button system pressed\nBut system settings settings\n", "buttons | RETURN"},
        {{"SYSTEM", "MAINTE-<br>NANCE"}, "Button system pressed\nBut sys maint\n", "list MAINTENANCE"},
        {{"SYSTEM", "MAINTE-<br>NANCE", "Retraction material"},
         "Button system pressed\nBut sys maint\nBut menu retraction\n", "list RETRACTION"},
        {{"SYSTEM", "MAINTE-<br>NANCE", "Motion settings"},
         "Button system pressed\nBut sys maint\nBut menu motion\n", "list MOTION"},
        {{MH.c_str()}, "Button matts pressed\n", "buttons | MATERIAL | HOT END | RETURN"},
        {{MH.c_str(), "MATERIAL"}, "Button matts pressed\nButton mathot material pressed\n",
         "buttons | CHANGE | SETTINGS | RETURN"},
        {{MH.c_str(), "MATERIAL", "CHANGE"},
         "Button matts pressed\nButton mathot material pressed\nBut material change\n",
         "buttons | MATERIAL 1 | MATERIAL 2 | RETURN"},
        {{MH.c_str(), "MATERIAL", "CHANGE", "MATERIAL 1"},
         "Button matts pressed\nButton mathot material pressed\nBut material change\n"
         "Button matts change 1 pressed\n",
         "buttons | RETURN | RETURN | RETURN"},
        {{MH.c_str(), "MATERIAL", "CHANGE", "MATERIAL 2"},
         "Button matts pressed\nButton mathot material pressed\nBut material change\n"
         "Button matts change 2 pressed\n",
         "buttons | RETURN | RETURN | RETURN"},
        {{MH.c_str(), "MATERIAL", "SETTINGS"},
         "Button matts pressed\nButton mathot material pressed\nBut material settings\n",
         "buttons | MATERIAL 1 | MATERIAL 2 | RETURN"},
        {{MH.c_str(), "MATERIAL", "SETTINGS", "MATERIAL 1"},
         "Button matts pressed\nButton mathot material pressed\nBut material settings\n"
         "Button matts settings 1 pressed\n",
         "list MATERIAL 1"},
        {{MH.c_str(), "MATERIAL", "SETTINGS", "MATERIAL 1", "CUSTOMIZE"},
         "Button matts pressed\nButton mathot material pressed\nBut material settings\n"
         "Button matts settings 1 pressed\nButton matts customize pressed\n",
         "list CUSTOM MATERIALS"},
        {{MH.c_str(), "MATERIAL", "SETTINGS", "MATERIAL 2"},
         "Button matts pressed\nButton mathot material pressed\nBut material settings\n"
         "Button matts settings 2 pressed\n",
         "list MATERIAL 2"},
        {{MH.c_str(), "HOT END"}, "Button matts pressed\nButton mathot hotend pressed\n",
         "buttons | CHANGE | SETTINGS | RETURN"},
        {{MH.c_str(), "HOT END", "CHANGE"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend change\n",
         "buttons | HOT END 1 | HOT END 2 | RETURN"},
        {{MH.c_str(), "HOT END", "CHANGE", "HOT END 1"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend change\n"
         "Button hotend change 1 pressed\n",
         "buttons | RETURN | RETURN | RETURN"},
        {{MH.c_str(), "HOT END", "CHANGE", "HOT END 2"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend change\n",
         "buttons | RETURN | RETURN | RETURN"},
        {{MH.c_str(), "HOT END", "SETTINGS"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend settings\n",
         "buttons | HOT END 1 | HOT END 2 | RETURN"},
        {{MH.c_str(), "HOT END", "SETTINGS", "HOT END 1"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend settings\n"
         "Button hotend settings 1 pressed\n",
         "list HOTEND 1 OFFSET"},
        {{MH.c_str(), "HOT END", "SETTINGS", "HOT END 2"},
         "Button matts pressed\nButton mathot hotend pressed\nBut hotend settings\n"
         "Button hotend settings 2 pressed\n",
         "list HOTEND 2 OFFSET"},
    };

    // The default fixture comes up in the start-up wizard, which has to be left before the main
    // menu can serve as the base of the walks.
    Screens s;
    // From the start-up wizard: through its pages up to heating, then skip.
    ASSERT_TRUE(s.focus_text("Continue"));
    s.press();
    ASSERT_TRUE(s.focus_text("Left"));
    s.press();
    // Being at depth 4 here gives the next step its meaning: one press of "Skip Wiz." must remove
    // the whole pile of wizard pages and leave a single page, not merely go back by one.
    ASSERT_EQ(s.depth(), 4u);
    ASSERT_TRUE(s.focus_text("Skip Wiz."));
    s.press();
    ASSERT_EQ(s.depth(), 1u);

    // Collects what was asked of each walk, so that the closing check can tell whether a list menu
    // has been left out of the walk table.
    std::vector<std::string> reached;
    for (const Walk &w : walks) {
        std::string name;
        for (const char *p : w.presses) name += std::string(" > ") + p;
        SCOPED_TRACE(name);
        // A failed climb back from the previous walk surfaces here, before its leftover pages can
        // make this walk's depths misleading.
        ASSERT_EQ(s.depth(), 1u);
        // Created anew for each walk and after the wizard, so neither the wizard's output nor that
        // of earlier walks gets into the comparison.
        StdoutCapture out;
        for (size_t i = 0; i < w.presses.size(); i++) {
            ASSERT_TRUE(s.focus_text(w.presses[i])) << "not on " << what(s.page());
            s.press();
            // The main menu is depth 1 and i counts from 0, so the first press must give 2, the
            // second 3, and so on. This proves that each press opened exactly one page.
            ASSERT_EQ(s.depth(), i + 2) << "no page after " << w.presses[i];
            EXPECT_EQ(s.top_state(), PAGE_NORMAL);
        }
        // The text is read before the climb back, so anything written by the RETURN presses stays
        // out of it. Expectations are used from here on because a wrong text or page should not
        // keep the screens from being brought back for the next walk.
        EXPECT_EQ(out.text(), w.debug);
        EXPECT_EQ(what(s.page()), w.page);
        reached.push_back(w.page);
        // The window has to stay at 128 by 64 whatever page is shown; content with too large a
        // minimum size would show up here as a wider or taller window.
        int width = 0, height = 0;
        s.window_size(&width, &height);
        EXPECT_EQ(width, 128);
        EXPECT_EQ(height, 64);
        return_to_main_menu(s);
    }
    // Every list menu of the main menu's tree was among them.
    for (const char *title : {"SETTINGS", "MAINTENANCE", "NETWORK", "MOTION", "RETRACTION",
                              "LED SETTINGS", "LANGUAGE", "HOTEND 1 OFFSET", "HOTEND 2 OFFSET",
                              "MATERIAL 1", "MATERIAL 2", "CUSTOM MATERIALS"})
        EXPECT_NE(std::find(reached.begin(), reached.end(), std::string("list ") + title),
                  reached.end())
            << title;
}

// What each row of the tables that lead somewhere shows in the footer and
// does when pressed: a row wired to the wrong dial or a wrong unit shows
// here by its label.
TEST(MenuTree, FootersAndActions)
{
    // A null field is an expectation too: the entry must have no footer, no second footer or no
    // action. The Camera row, for example, must have none of the three.
    struct Row {
        const char *label;
        const char *footer;
        const char *footer_alt;
        Evas_Smart_Cb action;
    };
    // Points at the live menu table rather than a copy, so the values compared are the ones the
    // screens work with.
    struct Table {
        menu_def *menu;
        std::vector<Row> rows;
    };
    // The row shared by the tables whose first footer is "Return to Main menu". TUNE goes back to
    // the print instead and therefore spells out its own first row.
    const Row back{"Return", "Return to Main menu", nullptr, _cb_content_prev_set};
    const Table tables[] = {
        {&menu_system_settings,
         {back,
          {"Language", "Change language", nullptr, _but_settings_language_cb},
          {"Network", "Manage connectivity", "WiFi &amp; Ethernet", _but_settings_network_cb},
          {"Hot end 1 offset", "Adjust offset", nullptr, _but_settings_hotend_1_offset_cb},
          {"Hot end 2 offset", "Adjust offset", nullptr, _but_settings_hotend_2_offset_cb},
          {"Camera", nullptr, nullptr, nullptr},
          {"LED settings", nullptr, nullptr, _but_settings_led_cb},
          {"Retraction", nullptr, nullptr, _but_retraction_cb},
          {"Motion settings", nullptr, nullptr, _but_motion_cb},
          {"Software version", nullptr, nullptr, _but_software_version_cb},
          {"Factory reset", nullptr, nullptr, nullptr}}},
        {&menu_system_maintenance,
         {back,
          {"Run network wizard", "Connect to WiFi", nullptr, nullptr},
          {"Speed", "100 %", nullptr, _but_print_speed_cb},
          {"Auto Level buildplate", nullptr, nullptr, _but_bed_level_auto_cb},
          {"Heatup buildplate", nullptr, nullptr, _but_bed_heatup_cb},
          {"Lower buildplate", nullptr, nullptr, _but_bed_home_cb},
          {"Raise buildplate", nullptr, nullptr, _but_bed_raise_cb},
          {"Move buildplate", nullptr, nullptr, _but_bed_move_cb},
          {"Home head", nullptr, nullptr, _but_head_home_cb},
          {"Heatup hotend 1", nullptr, nullptr, _but_hotend_heatup_0_cb},
          {"Heatup hotend 2", nullptr, nullptr, _but_hotend_heatup_1_cb},
          {"Switch active hotend", "Hotend 1 active", nullptr, _but_hotend_active_set_cb},
          {"Fan speed", nullptr, nullptr, _but_fan_speed_cb},
          {"Material flow", nullptr, nullptr, _but_flow_rate_cb},
          {"Retraction material", "Length/Speed/ZHop", nullptr, _but_retraction_cb},
          {"Motion settings", nullptr, nullptr, _but_motion_cb},
          {"Move material left feeder", nullptr, nullptr, _but_material_move_0_cb},
          {"Move material right feeder", nullptr, nullptr, _but_material_move_1_cb},
          {"Runtime stats", nullptr, nullptr, nullptr},
          {"Factory reset", "Reset all settings", "to their defaults", nullptr}}},
        {&menu_settings_network,
         {back,
          {"Network info", nullptr, nullptr, _but_network_info_cb},
          {"Manage WiFi", "Connect or forget", nullptr, _network_wifi_manage_cb},
          {"Ethernet", nullptr, nullptr, _set_ethernet_power_cb},
          {"WiFi", nullptr, nullptr, _set_wifi_power_cb},
          {"Hotspot", nullptr, nullptr, _set_hotspot_power_cb}}},
        {&menu_motion,
         {back,
          {"X/Y Jerk", " mm", nullptr, _but_jerk_xy_cb},
          {"Z Jerk", " mm", nullptr, _but_jerk_z_cb},
          {"X/Y axis current", " mA", nullptr, _but_current_xy_cb},
          {"Z axis current", " mA", nullptr, _but_current_z_cb},
          {"Extruder current", " mA", nullptr, _but_current_e_cb}}},
        {&menu_retraction,
         {back,
          {"Retraction length", " mm", nullptr, _but_retraction_length_cb},
          {"Retraction speed", " mm / sec", nullptr, _but_retraction_speed_cb},
          {"Retraction Z-hop", " mm", nullptr, _but_retraction_zhop_cb}}},
        {&menu_settings_led,
         {back,
          {"Hue", "100%", nullptr, _but_led_hue_cb},
          {"Saturation", "100%", nullptr, _but_led_saturation_cb},
          {"Brightness", "100%", nullptr, _but_led_brightness_cb},
          {"Always On", "Always On", nullptr, nullptr},
          {"Always Off", "Always Off", nullptr, nullptr},
          {"Glow on completion", "Glow on completion", nullptr, nullptr}}},
        {&menu_print_tune,
         {{"Return", "Return to print", nullptr, _cb_content_prev_set},
          {"Networking", "IP: ", nullptr, _but_settings_network_cb},
          {"Speed", "100 %", nullptr, _but_print_speed_cb},
          {"Hotend 1 temperature", "210 °C", nullptr, _but_hotend_heatup_0_cb},
          {"Hotend 2 temperature", "210 °C", nullptr, _but_hotend_heatup_1_cb},
          {"Buildplate temperature", "60 °C", nullptr, _but_bed_heatup_cb},
          {"Fan speed", "100 %", nullptr, _but_fan_speed_cb},
          {"Material flow", "100 %", nullptr, _but_flow_rate_cb},
          {"Retraction material", "Length/Speed", nullptr, _but_retraction_cb},
          {"LED Settings", "Change led settings", nullptr, _but_settings_led_cb}}},
    };
    // Makes null comparable: two nulls become equal strings, while a null against a real footer
    // fails with a readable message. Building the std::string from the null pointer directly would
    // be undefined.
    auto text = [](const char *t) { return std::string(t ? t : "(none)"); };
    for (const Table &t : tables) {
        SCOPED_TRACE(t.menu->title);
        // Counts the table's entries and at the same time picks the expected row, so both lists
        // advance together and are compared position by position.
        size_t n = 0;
        // A table ends at the entry whose label is null; the extra test on the pointer covers a
        // menu without any entry table.
        for (const menu_entry_def *e = t.menu->entry; e && e->label; e++, n++) {
            // Must come before rows[n] is read. With the four rows expected of RETRACTION, a fifth
            // entry arrives with n at 4, and 4 < 4 fails here instead of reading past the vector.
            ASSERT_LT(n, t.rows.size()) << "extra row " << e->label;
            const Row &r = t.rows[n];
            SCOPED_TRACE(r.label);
            EXPECT_STREQ(e->label, r.label);
            EXPECT_EQ(text(e->footer), text(r.footer));
            EXPECT_EQ(text(e->footer_alt), text(r.footer_alt));
            // Compares the function addresses, which is what tells apart rows that look alike,
            // such as the heat-up dials of hotend 1 and hotend 2 with the same "210 °C" footer.
            EXPECT_EQ(e->func, r.action);
        }
        // Covers the opposite case to the assert in the loop: a table that ends early passes every
        // row comparison it reaches, and only the count shows that rows are missing.
        EXPECT_EQ(n, t.rows.size());
    }
}

// The thirteen tables: titles, rows in order, row 0 the RETURN row, the
// check rows, and the NETWORK rows' bus members.
TEST(MenuTree, Tables)
{
    // The checks are the labels of the rows that carry a check box, a subset of the labels in the
    // same order; an empty list demands that the menu has none.
    struct Table {
        menu_def *menu;
        const char *title;
        std::vector<std::string> labels;
        std::vector<std::string> checks;
    };
    // Both hotend menus must show these same rows, and the two material menus share the next list,
    // so a row changed in just one menu of a pair makes the test fail.
    const std::vector<std::string> offsets{"Return", "Calibrate", "X Offset - 0.02", "Y Offset - 0.02",
                                           "Z Offset - 0.02", "Load from Hotend", "Reset"};
    const std::vector<std::string> materials{"Return", "PLA", "ABS", "KOLTRA", "CUSTOM",
                                             "CUSTOM3", "CUSTOMIZE", "EXPORT", "IMPORT"};
    const Table tables[] = {
        {&menu_system_settings, "SETTINGS",
         {"Return", "Language", "Network", "Hot end 1 offset", "Hot end 2 offset", "Camera",
          "LED settings", "Retraction", "Motion settings", "Software version", "Factory reset"},
         {}},
        {&menu_system_maintenance, "MAINTENANCE",
         {"Return", "Run network wizard", "Speed", "Auto Level buildplate", "Heatup buildplate",
          "Lower buildplate", "Raise buildplate", "Move buildplate", "Home head",
          "Heatup hotend 1", "Heatup hotend 2", "Switch active hotend", "Fan speed",
          "Material flow", "Retraction material", "Motion settings",
          "Move material left feeder", "Move material right feeder", "Runtime stats",
          "Factory reset"},
         {}},
        {&menu_settings_network, "NETWORK",
         {"Return", "Network info", "Manage WiFi", "Ethernet", "WiFi", "Hotspot"},
         {"Ethernet", "WiFi", "Hotspot"}},
        {&menu_motion, "MOTION",
         {"Return", "X/Y Jerk", "Z Jerk", "X/Y axis current", "Z axis current", "Extruder current"},
         {}},
        {&menu_retraction, "RETRACTION",
         {"Return", "Retraction length", "Retraction speed", "Retraction Z-hop"}, {}},
        {&menu_settings_led, "LED SETTINGS",
         {"Return", "Hue", "Saturation", "Brightness", "Always On", "Always Off", "Glow on completion"},
         {"Always On", "Always Off", "Glow on completion"}},
        {&menu_print_tune, "TUNE",
         {"Return", "Networking", "Speed", "Hotend 1 temperature", "Hotend 2 temperature",
          "Buildplate temperature", "Fan speed", "Material flow", "Retraction material",
          "LED Settings"},
         {}},
        {&menu_settings_language, "LANGUAGE",
         {"Return", "English", "Nederlands", "Turkish", "Croatian", "Hungarian", "Russian",
          "Greek", "Hebrew", "Arabic", "Hindi", "Chinese (traditional)", "Thai", "Georgian"},
         {}},
        {&menu_settings_hotend_1_offset, "HOTEND 1 OFFSET", offsets, {}},
        {&menu_settings_hotend_2_offset, "HOTEND 2 OFFSET", offsets, {}},
        {&menu_material_1, "MATERIAL 1", materials, {}},
        {&menu_material_2, "MATERIAL 2", materials, {}},
        {&menu_material_customize, "CUSTOM MATERIALS",
         {"Return", "Temperature", "Heated buildplate", "Diameter", "Cooling fan", "Flow rate",
          "Color", "Brand", "Save as preset"},
         {}},
    };
    for (const Table &t : tables) {
        SCOPED_TRACE(t.title);
        EXPECT_STREQ(t.menu->title, t.title);
        EXPECT_EQ(t.menu->type, LIST_MENU);
        std::vector<std::string> labels, checks;
        // The row with the null label closes the table and is not visited, so a table lacking it
        // would be read past its end. Adding rows means keeping that terminator last.
        for (menu_entry_def *r = t.menu->entry; r->label; r++) {
            labels.push_back(r->label);
            if (r->item.type == LIST_ITEM_CHECK) checks.push_back(r->label);
            EXPECT_EQ(r->end, nullptr);
            // Bus wiring is expected on check rows of the NETWORK menu and nowhere else. "Always
            // On" is a check row of another menu and "Network info" is a NETWORK row without a
            // check, so both must have a null signal; comparing two booleans catches a missing
            // signal as well as a stray one.
            bool networked = t.menu == &menu_settings_network && r->item.type == LIST_ITEM_CHECK;
            EXPECT_EQ(r->dbus.signal != nullptr, networked) << r->label;
        }
        // Comparing whole vectors checks the number of rows, their order and their spelling in one
        // go, and prints both lists on failure.
        EXPECT_EQ(labels, t.labels);
        EXPECT_EQ(checks, t.checks);
        // Row 0 is the way out of each list, so icon, action and footer are checked on every
        // table. EXPECT_STREQ accepts null pointers, which turns an unset icon or footer into a
        // failure, not a crash.
        menu_entry_def &ret = t.menu->entry[0];
        EXPECT_STREQ(ret.icon, "user-home");
        EXPECT_EQ(ret.func, _cb_content_prev_set);
        EXPECT_STREQ(ret.footer, t.menu == &menu_print_tune ? "Return to print" : "Return to Main menu");
    }

    // Ties a row position in the NETWORK table to the signal and getter names it must carry. The
    // positions count from the Return row: Ethernet is 3 after Return, Network info and Manage
    // WiFi, so inserting a row above it means shifting these numbers.
    struct Member {
        int row;
        const char *signal;
        const char *get;
    };
    for (const Member &m : {Member{3, "EthernetPowerChanged", "isEthernetPowered"},
                            Member{4, "WifiPowerChanged", "isWifiPowered"},
                            Member{5, "HotspotEnabledChanged", "isHotspotEnabled"}}) {
        // The names are compared by content, since a wrong one still compiles and would show only
        // at run time. The two callbacks are only required to be set; which functions they are is
        // not checked.
        const dbus_handle &d = menu_settings_network.entry[m.row].dbus;
        EXPECT_STREQ(d.signal, m.signal);
        EXPECT_STREQ(d.get, m.get);
        EXPECT_NE(d.sig_cb, nullptr);
        EXPECT_NE(d.get_cb, nullptr);
    }
}

// TUNE is opened from the print progress page and is a print page itself:
// when the print's pages are invalidated, a pop from a page above passes
// over it. The pages it opens belong to the print too.
TEST(MenuTree, PagesReachedFromTune)
{
    // Unlike the first test, this one skips the wizard straight from its opening page, leaving the
    // main menu as the page beneath everything pushed below.
    Screens s;
    ASSERT_TRUE(s.focus_text("Skip Wiz."));
    s.press();
    // A stand-in for the print progress page with its TUNE button.
    ui_stack_push(s.navi, orvane_tripple_button_menu(s.navi, &but_print_tune, &but_return, &but_return),
                  PAGE_PRINTING);
    // The page was pushed directly by the test and not by a knob press, so the interface is given
    // time to settle before a button on it is looked for.
    s.settle();

    // Started only now, so that the text compared below holds nothing but the line of the TUNE
    // press.
    StdoutCapture out;
    ASSERT_TRUE(s.focus_text("TUNE"));
    s.press();
    EXPECT_EQ(out.text(), "Button print tune pressed\n");
    EXPECT_EQ(title_of(s.page()), "TUNE");
    // TUNE has to take on the printing state, not the normal one, or invalidating the print's
    // pages later would leave it standing.
    EXPECT_EQ(s.top_state(), PAGE_PRINTING);
    EXPECT_EQ(plain(elm_object_text_get(s.state.footer)), "Return to print");

    struct Case {
        const char *row;
        const char *title;
    };
    // The first test reaches these same three lists from the main menu and finds them in the
    // normal state. Opened from TUNE they must be printing pages, so the state follows from where
    // a list is opened and is not fixed by its table.
    for (const Case &c : {Case{"Networking", "NETWORK"}, Case{"Retraction material", "RETRACTION"},
                          Case{"LED Settings", "LED SETTINGS"}}) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(s.focus_text(c.row));
        s.press();
        EXPECT_EQ(title_of(s.page()), c.title);
        EXPECT_EQ(s.top_state(), PAGE_PRINTING);
        ASSERT_TRUE(s.focus_text("Return"));
        s.press();
        // As long as the print's pages are valid, Return closes one page only and lands on TUNE,
        // which also readies the next round of the loop.
        EXPECT_EQ(title_of(s.page()), "TUNE");
    }

    // The print reaches its clean-up: the next pop skips TUNE and the
    // print page beneath it.
    ASSERT_TRUE(s.focus_text("LED Settings"));
    s.press();
    // The four pages are the main menu, the print page, TUNE and LED SETTINGS. Only the main menu
    // may survive the steps that follow.
    ASSERT_EQ(s.depth(), 4u);
    // Marks the printing pages without closing the one on display: its Return row can still be
    // focused and pressed. That single press then takes the depth from 4 to 1, past TUNE and the
    // print page.
    ui_stack_page_invalidate(s.navi, PAGE_PRINTING);
    ASSERT_TRUE(s.focus_text("Return"));
    s.press();
    EXPECT_EQ(s.depth(), 1u);
    EXPECT_EQ(s.top_state(), PAGE_BOTTOM);
}

// The version page's host name: shown whole up to 63 bytes, cut with a
// warning beyond, and always as written (markup characters included).
TEST(MenuTree, VersionPageHostName)
{
    // The longest name that must appear uncut; the cases around it add to this string to step just
    // over the limit and far over it.
    const std::string n63(63, 'h');
    // The flag "given" exists because a std::string cannot stand for a null pointer; when it is
    // false the page is built with null in place of a name.
    struct Case {
        const char *name;
        bool given;
        std::string hostname;
        std::string shown;
        bool warned;
    };
    // The limit counts bytes, not characters. In the UTF-8 case 62 letters and a two-byte
    // character make 64 bytes; a cut at 63 would keep half of that character, so the whole of it
    // has to go and 62 letters remain. In the markup case the tags must survive as visible text,
    // which they do only if the page escapes them.
    const Case cases[] = {
        {"plain", true, "printer-1", "printer-1", false},
        {"exactly 63 bytes", true, n63, n63, false},
        {"64 bytes", true, n63 + "x", n63, true},
        {"far too long", true, n63 + std::string(40, 'y'), n63, true},
        {"markup characters", true, "<b>lab</b> & co", "<b>lab</b> & co", false},
        {"cut inside a UTF-8 sequence", true, std::string(62, 'h') + "\xC3\xA9",
         std::string(62, 'h'), true},
        {"none", false, "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, here without any page of its own: the label pushed next is
        // depth 1 and the version page depth 2, which is why RETURN must end at 1.
        Screens s(false);
        ui_stack_push(s.navi, elm_label_add(s.navi), PAGE_BOTTOM);
        // Has to exist before the page is built, so that a warning raised while the name is being
        // cut is caught.
        LogCapture log;
        Evas_Object *page = software_version_page(&s.state, c.given ? c.hostname.c_str() : nullptr);
        ASSERT_NE(ui_stack_push(s.navi, page, PAGE_NORMAL), nullptr);
        s.settle();
        std::vector<Evas_Object *> labels = widgets_of(page, "Elm_Label");
        // Fatal, because the lines below index both labels: first the host name, then the version.
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_STREQ(elm_object_style_get(labels[0]), "slide_bounce");
        EXPECT_EQ(elm_label_slide_mode_get(labels[0]), ELM_LABEL_SLIDE_MODE_AUTO);
        // The label holds markup, so it is converted back before comparing. Had the name been set
        // unescaped, its tags would vanish in this conversion and the strings would differ.
        EXPECT_EQ(plain(elm_object_text_get(labels[0])), c.shown);
        EXPECT_EQ(text_of(labels[1]), ORVANE_VERSION);
        // Works in both directions: the warning must appear for a cut name and must be absent for
        // one that fits, such as the name of exactly 63 bytes.
        EXPECT_EQ(log.has(EINA_LOG_LEVEL_WARN, "Hostname too long."), c.warned);
        int w = 0, h = 0;
        s.window_size(&w, &h);
        EXPECT_EQ(w, 128) << "a long name slides, it does not widen the window";
        // Nothing has turned the knob yet, so this also requires the page to open with its RETURN
        // button focused.
        ASSERT_EQ(s.focused_text(), "RETURN");
        s.press();
        EXPECT_EQ(s.depth(), 1u);
    }
}

// The real callback shows this machine's host name.
TEST(MenuTree, VersionPageShowsThisMachine)
{
    // The zero-filled buffer of 256 bytes leaves ample room for the name and its terminator.
    char name[256] = "";
    ASSERT_EQ(gethostname(name, sizeof name), 0);
    Screens s;
    ui_stack_push(s.navi, elm_label_add(s.navi), PAGE_NORMAL);
    // Called directly with the screen state as its data, the way the menu row would; the other two
    // arguments are the sender and the event, given here as null.
    _but_software_version_cb(&s.state, nullptr, nullptr);
    s.settle();
    std::vector<Evas_Object *> labels = widgets_of(s.page(), "Elm_Label");
    ASSERT_FALSE(labels.empty());
    // substr() returns the whole string when it is shorter than the limit, so one expression
    // serves machines with short and with long names.
    EXPECT_EQ(plain(elm_object_text_get(labels[0])), std::string(name).substr(0, HOSTNAME_SHOWN_MAX));
}
