// Dutch on screen: the start-up's locale steps with LANGUAGE=nl find the
// catalogue the build compiled, the screens show its captions, titles and
// footers, and list-row labels stay as written.
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <libintl.h>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <Elementary.h>
#include <gtest/gtest.h>

#include "app/button_actions.h"
#include "screens/buttons.h"
#include "app/orvane_data.h"
#include "harness.h"
#include "knob_page_fixture.h"
#include "screens/menus/dials.h"
#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "screens/network/network_screens.h"
#include "screens/print/print_screens.h"
#include "printer/procedures.h"
#include "core/numbers.h"
#include "ui/dial.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"

using namespace orvane;
using namespace orvane::test;

namespace {

std::string build_dir()
{
    const char *dir = getenv("ORVANE_BUILD_DIR");
    return dir ? dir : "";
}

// The msgids of a catalogue template (singular forms and plain texts).
std::set<std::string> template_msgids(const std::string &path)
{
    std::set<std::string> ids;
    std::ifstream in(path);
    std::string line, current;
    bool in_msgid = false;
    auto unquote = [](const std::string &s) {
        std::string out;
        size_t b = s.find('"'), e = s.rfind('"');
        for (size_t i = b + 1; i < e; i++) {
            if (s[i] == '\\' && i + 1 < e) {
                char c = s[++i];
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    auto flush = [&] {
        if (in_msgid && !current.empty()) ids.insert(current);
        in_msgid = false;
        current.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid \"", 0) == 0) {
            flush();
            in_msgid = true;
            current = unquote(line);
        } else if (in_msgid && !line.empty() && line[0] == '"') {
            current += unquote(line);
        } else {
            flush();
        }
    }
    flush();
    return ids;
}

std::vector<std::string> button_texts(Evas_Object *root)
{
    std::vector<std::string> out;
    for (Evas_Object *b : find_widgets(root, "Elm_Button")) out.push_back(text_of(b));
    return out;
}

bool has(const std::vector<std::string> &v, const std::string &s)
{
    for (const auto &x : v)
        if (x == s) return true;
    return false;
}

class Dutch : public ::testing::Test {
protected:
    std::string locale_dir;

    // As start-up does it, with the build tree's locale folder. The
    // environment is what a Dutch user without a generated nl_NL locale
    // gives: glibc honours LANGUAGE for any locale but C and POSIX, and
    // C.UTF-8 is always present.
    void SetUp() override
    {
        ASSERT_FALSE(build_dir().empty()) << "ORVANE_BUILD_DIR is not set";
        locale_dir = build_dir() + "/share/locale";
        std::string mo = locale_dir + "/nl/LC_MESSAGES/orvane.mo";
        ASSERT_EQ(access(mo.c_str(), R_OK), 0) << "no Dutch catalogue at " << mo;

        setenv("LANGUAGE", "nl", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        ASSERT_NE(setlocale(LC_ALL, ""), nullptr) << "locale C.UTF-8 is not available";
        ASSERT_NE(bindtextdomain("orvane", locale_dir.c_str()), nullptr) << strerror(errno);
        ASSERT_NE(bind_textdomain_codeset("orvane", "UTF-8"), nullptr);
        ASSERT_STREQ(textdomain("orvane"), "orvane");
        // Without this nothing below could tell a Dutch screen from an
        // English one: fail here, loudly, rather than pass on English.
        ASSERT_STREQ(gettext("RETURN"), "TERUG")
            << "LANGUAGE=nl had no effect under locale " << setlocale(LC_MESSAGES, nullptr);
    }

    void TearDown() override
    {
        unsetenv("LANGUAGE");
        setlocale(LC_ALL, "");
    }
};

TEST_F(Dutch, CatalogueKeepsMarkupEntitiesAndConversions)
{
    struct row {
        const char *name;
        const char *msgid;
        const char *nl;
    };
    const row rows[] = {
        {"caption", "PRINT", "PRINTEN"},
        {"line break kept", "MAINTE-<br>NANCE", "ONDER-<br>HOUD"},
        {"line break kept", "MATERIAL<br>/HOT END", "MATERIAAL<br>/PRINTKOP"},
        {"entity kept", "WiFi &amp; Ethernet", "WiFi &amp; Ethernet"},
        {"conversions kept", "Printer error %u.<br>%s", "Printerfout %u.<br>%s"},
        {"not in the catalogue", "model_42.gcode", "model_42.gcode"},
    };
    for (const row &r : rows) EXPECT_STREQ(gettext(r.msgid), r.nl) << r.name << ": " << r.msgid;

    char buf[64];
    snprintf(buf, sizeof buf, gettext("Printer error %u.<br>%s"), 12u, "x");
    EXPECT_STREQ(buf, "Printerfout 12.<br>x");
}

TEST_F(Dutch, TimeLeftUsesDutchPluralForms)
{
    struct row {
        int32_t t;
        const char *nl;
    };
    const row rows[] = {
        {0, "Printtijd onbekend"},
        {1, "Nog 1 seconde"},
        {60, "Nog 60 seconden"},
        {61, "Nog 1 minuut"},
        {3600, "Nog 60 minuten"},
        {3601, "Nog 1 uur"},
        {7200, "Nog 2 uur"},
        {86401, "Nog 1 dag"},
        {172800, "Nog 2 dagen"},
        {1209600, "Nog 2 weken"},
        {2419201, "Nog 1 maand"},
        {31449601, "Nog 1 jaar"},
        {2 * 31449600 + 1, "Nog 2 jaar"},
    };
    for (const row &r : rows) {
        std::optional<std::string> text = print_time_left_text(r.t);
        ASSERT_TRUE(text.has_value()) << r.t;
        EXPECT_EQ(*text, r.nl) << "t = " << r.t;
    }

    // Dutch takes the plural for every number but 1, zero included.
    char buf[64];
    snprintf(buf, sizeof buf, ngettext("Time left: %d second", "Time left: %d seconds", 0), 0);
    EXPECT_STREQ(buf, "Nog 0 seconden");
}

TEST_F(Dutch, WithoutLanguageTheProgramSpeaksEnglish)
{
    unsetenv("LANGUAGE");
    ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
    EXPECT_STREQ(gettext("RETURN"), "RETURN");
    EXPECT_STREQ(gettext("MAINTE-<br>NANCE"), "MAINTE-<br>NANCE");
}

TEST_F(Dutch, MainMenuCaptionsAreDutch)
{
    TestWindow w;
    Evas_Object *page =
        orvane_tripple_button_menu(w.win, &but_main_print, &but_main_mathot, &but_main_system);
    ASSERT_NE(page, nullptr);
    elm_win_resize_object_add(w.win, page);
    evas_object_show(page);
    ui_settle();

    std::vector<std::string> captions = button_texts(page);
    EXPECT_EQ(captions.size(), 3u);
    for (const char *nl : {"PRINTEN", "MATERIAAL<br>/PRINTKOP", "SYSTEEM"})
        EXPECT_TRUE(has(captions, nl)) << "no button " << nl;
    for (const char *en : {"PRINT", "MATERIAL<br>/HOT END", "SYSTEM"})
        EXPECT_FALSE(has(captions, en)) << "button still reads " << en;
    // The tables keep the English text; only what is shown is translated.
    EXPECT_STREQ(but_main_print.text, "PRINT");
}

TEST_F(Dutch, SystemScreenBreaksDutchCaptionOntoTwoLines)
{
    TestWindow w;
    Evas_Object *page = orvane_tripple_button_menu(w.win, &but_system_settings,
                                                   &but_system_maintenance, &but_return);
    ASSERT_NE(page, nullptr);
    elm_win_resize_object_add(w.win, page);
    evas_object_show(page);
    ui_settle();

    std::vector<std::string> captions = button_texts(page);
    EXPECT_TRUE(has(captions, "ONDER-<br>HOUD"));
    EXPECT_TRUE(has(captions, "INSTELLEN"));
    EXPECT_TRUE(has(captions, "TERUG"));
}

TEST_F(Dutch, ListPageTitleRowsAndFootersAreDutch)
{
    TestWindow w;
    orvane_data state{};
    Evas_Object *page = menu_widget_list(&state, w.win, &menu_system_settings);
    ASSERT_NE(page, nullptr);
    elm_win_resize_object_add(w.win, page);
    evas_object_show(page);
    ui_settle();

    EXPECT_NE(find_by_text(page, "INSTELLEN"), nullptr) << "title not in Dutch";
    EXPECT_EQ(find_by_text(page, "SETTINGS"), nullptr);

    // The rows are looked up when drawn; the table keeps its English.
    for (const char *label : {"Return", "Language", "Network", "Software version"})
        EXPECT_EQ(find_by_text(page, label), nullptr) << "row still reads " << label;
    EXPECT_STREQ(menu_system_settings.entry[1].label, "Language");

    // A focused row's footer comes through the catalogue.
    struct row {
        const char *label;
        const char *footer;
    };
    const row rows[] = {
        {"Taal", "Taal wijzigen"},
        {"Netwerk", "Verbindingen beheren"},
        {"Terug", "Terug naar hoofdmenu"},
        // Without a footer of its own a row names itself there, translated.
        {"Softwareversie", "Softwareversie"},
    };
    ASSERT_NE(state.footer, nullptr);
    for (const row &r : rows) {
        Evas_Object *widget = find_by_text(page, r.label);
        ASSERT_NE(widget, nullptr) << "no row " << r.label;
        elm_object_focus_set(widget, EINA_TRUE);
        EXPECT_TRUE(run_until([&] { return text_of(state.footer) == r.footer; }, 3.0))
            << r.label << ": footer reads \"" << text_of(state.footer) << "\"";
    }
}

// Every menu in Dutch, as the user walks it: no title, row or footer is
// drawn in English, unless it is the same word in both languages (names,
// units, numbers) or a greeting in its own language.
TEST_F(Dutch, EveryMenuIsDrawnInDutch)
{
    const std::set<std::string> same = {
        "Nederlands", "Hindi", "Thai", "PLA", "ABS", "KOLTRA", "Ethernet", "WiFi", "Hotspot", "Camera",
        "Diameter",
        "WiFi &amp; Ethernet", " mm", " mA", "100 %", "100%", "IP: ", "210 °C", "60 °C",
    };
    struct menu {
        const char *name;
        menu_def *def;
    };
    const menu menus[] = {
        {"SETTINGS", &menu_system_settings},
        {"MAINTENANCE", &menu_system_maintenance},
        {"NETWORK", &menu_settings_network},
        {"MOTION", &menu_motion},
        {"RETRACTION", &menu_retraction},
        {"LED SETTINGS", &menu_settings_led},
        {"TUNE", &menu_print_tune},
        {"LANGUAGE", &menu_settings_language},
        {"HOTEND 1 OFFSET", &menu_settings_hotend_1_offset},
        {"HOTEND 2 OFFSET", &menu_settings_hotend_2_offset},
        {"MATERIAL 1", &menu_material_1},
        {"MATERIAL 2", &menu_material_2},
        {"CUSTOM MATERIALS", &menu_material_customize},
    };
    std::vector<std::string> english;
    auto english_if = [&](const std::string &where, const std::string &shown, const char *en) {
        if (en && *en && shown == en && !same.count(en)) english.push_back(where + ": " + en);
    };
    for (const menu &m : menus) {
        TestWindow w;
        orvane_data state{};
        Evas_Object *page = menu_widget_list(&state, w.win, m.def);
        ASSERT_NE(page, nullptr) << m.name;
        elm_win_resize_object_add(w.win, page);
        evas_object_show(page);
        ui_settle();
        ASSERT_NE(state.footer, nullptr);
        EXPECT_EQ(find_by_text(page, m.def->title), nullptr) << m.name << ": title in English";
        std::shared_ptr<const menu_page> rows = menu_page_of(page);
        for (menu_entry_def *e = m.def->entry; e && e->label; e++) {
            Evas_Object *row = menu_row_widget(rows.get(), static_cast<size_t>(e - m.def->entry));
            ASSERT_NE(row, nullptr) << m.name << ": " << e->label;
            std::string where = std::string(m.name) + " row";
            english_if(where, text_of(row), e->label);
            elm_object_focus_set(row, EINA_TRUE);
            ui_settle(0);
            // The LANGUAGE rows greet in their own language.
            if (m.def != &menu_settings_language)
                english_if(where + " footer", text_of(state.footer), e->footer ? e->footer : e->label);
            // The second footer is drawn through the same lookup 1.5 s on.
            if (e->footer_alt && !same.count(e->footer_alt) && !strcmp(gettext(e->footer_alt), e->footer_alt))
                english.push_back(where + " second footer: " + e->footer_alt);
        }
    }
    std::string list;
    for (const auto &e : english) list += "\n  " + e;
    EXPECT_TRUE(english.empty()) << english.size() << " texts drawn in English:" << list;
}

// Numbers on the dial page and in its footer use the Dutch decimal comma;
// other dots stay as they are.
TEST_F(Dutch, DecimalsUseTheDutchComma)
{
    settings_dial_data dial = dials[PROC_RETRACTION_LENGTH];
    dial.value_end = 6.8;
    EXPECT_EQ(dial_value_text(&dial, 6.8), "6,8");
    EXPECT_EQ(dial_end_text(&dial), " | 6,8 mm");
    EXPECT_EQ(dial_value_text(&dials[PROC_BED_HEATUP], 60), "60");
    struct row {
        const char *in, *out;
    };
    const row rows[] = {
        {"6.8 mm", "6,8 mm"}, {"0.02", "0,02"}, {"1.5.", "1,5."}, {". 5", ". 5"}, {"v.2", "v.2"}, {"", ""},
    };
    for (const row &r : rows) EXPECT_EQ(decimal_sign_local(r.in), r.out) << r.in;

    unsetenv("LANGUAGE");
    ASSERT_NE(setlocale(LC_ALL, ""), nullptr);
    EXPECT_EQ(dial_value_text(&dial, 6.8), "6.8") << "English keeps the point";
}

TEST_F(Dutch, DialPageLabelAndButtonAreDutch)
{
    KnobWindow k;
    settings_dial_data *dial = &dials[PROC_PRINT_SPEED];
    Evas_Object *page = ui_widget_slider(k.navi, k.navi, dial);
    ASSERT_NE(page, nullptr);
    k.push(page);

    std::vector<Evas_Object *> sliders = find_widgets(page, "Elm_Slider");
    ASSERT_EQ(sliders.size(), 1u);
    EXPECT_EQ(text_of(sliders[0]), "Printsnelheid");
    EXPECT_NE(find_by_text(page, "Klik als klaar"), nullptr);
    EXPECT_EQ(find_by_text(page, "Click when done"), nullptr);
    // The record keeps its English label for the next build of the page.
    EXPECT_STREQ(dial->label, "Print speed");

    EXPECT_TRUE(ui_stack_pop(k.navi));
    ui_settle();
}

// Every caption, title, footer and dial label the static tables hand to
// gettext is in the template the build extracts, so that a translation
// covering the template covers the screens.
TEST_F(Dutch, TemplateHoldsEveryTableText)
{
    std::string pot = build_dir() + "/po/orvane.pot";
    std::set<std::string> ids = template_msgids(pot);
    ASSERT_FALSE(ids.empty()) << "no template at " << pot;

    std::vector<std::string> missing;
    auto need = [&](const char *where, const char *text) {
        if (text && *text && !ids.count(text)) missing.push_back(std::string(where) + ": " + text);
    };
    for (button_def *b : all_buttons) need("button", b->text);

    menu_def *menus[] = {
        &menu_system_settings,   &menu_system_maintenance,       &menu_settings_network,
        &menu_motion,            &menu_retraction,               &menu_settings_led,
        &menu_print_tune,        &menu_settings_language,        &menu_settings_hotend_1_offset,
        &menu_settings_hotend_2_offset, &menu_material_1,        &menu_material_2,
        &menu_material_customize,
    };
    for (menu_def *m : menus) {
        need("title", m->title);
        for (menu_entry_def *e = m->entry; e && e->label; e++) {
            need("row", e->label);
            need("footer", e->footer);
            need("footer", e->footer_alt);
        }
    }
    for (const settings_dial_data &d : dials) need("dial", d.label);
    for (const settings_dial_data *d : {&dial_led_hue, &dial_led_saturation, &dial_led_brightness})
        need("dial", d->label);
    // The print pages' status line shows the print's steps.
    for (const procedure_step *step = procedures[PROC_PRINT]._steps; step && step->key; step++)
        need("print step", step->key);
    need("title", menu_wifi_list(nullptr)->title);

    std::string list;
    for (const auto &m : missing) list += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << "texts not marked for extraction:" << list;
}

}  // namespace
