// Every kind of page the screens make, each built the way its screen builds
// it, with contents that fill it: the longest captions, check and radio rows
// in both states, folders and files, a long network name, a dial and a
// spinner, the print pages, the prompts and an error. (The Wi-Fi list and
// the network info page show what the network client holds: nothing here,
// with no network service.) The layout tests check that each fits the
// window, the theme tests what each puts on the screen.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <Ecore_File.h>

#include "printer/print_data.h"
#include "screens/error_page.h"
#include "screens/material_wizards.h"
#include "screens/menu_list.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "screens/menus/version_page.h"
#include "screens/network/network_screens.h"
#include "screens/print/job_prompts.h"
#include "screens/print/print_screens.h"
#include "screens/print/procedure_progress.h"
#include "storage/gcode_reader.h"
#include "screens_fixture.h"
#include "ui/dial.h"
#include "ui/item_list.h"
#include "ui/layouts.h"
#include "ui/spinner.h"
#include "ui/wizards.h"

namespace orvane::test {

struct page_kind {
    const char *name;
    // Builds the page's content for the caller to push, or pushes it itself
    // (as the screens that push their own page do) and returns null.
    std::function<Evas_Object *(Screens &)> build;
    // Whether the page has a button or row for the knob (a firmware
    // update's progress page has none: nothing to do but wait).
    bool knob = true;
};

// A page of the window below the page under test.
inline Evas_Object *page_kinds_bottom_page(Screens &s)
{
    Evas_Object *label = elm_label_add(s.navi);
    elm_object_text_set(label, "bottom");
    evas_object_show(label);
    ui_stack_push(s.navi, label, PAGE_BOTTOM);
    return label;
}

// A folder listed by the file pages: a folder, a short and a long file name.
inline const char *page_kinds_files()
{
    // Made on first use, removed when the test binary ends.
    struct folder {
        std::string path;
        ~folder()
        {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    };
    static folder dir = [] {
        char tmpl[] = "/tmp/orvane-pages-XXXXXX";
        if (!mkdtemp(tmpl)) return folder{};
        std::string d = tmpl;
        ecore_file_mkdir((d + "/calibration").c_str());
        for (const char *f : {"benchy.gcode", "a_long_file_name_for_the_screen.gcode"}) {
            FILE *out = fopen((d + "/" + f).c_str(), "w");
            if (out) {
                fputs("G28\n", out);
                fclose(out);
            }
        }
        return folder{d};
    }();
    return dir.path.empty() ? "/nonexistent" : dir.path.c_str();
}

inline void _page_kinds_nothing_cb(void *, Evas_Object *, void *) {}

// The pre-print page of a sample file with a thumbnail, its facts read
// first (as the file page's footer leaves them kept).
inline Evas_Object *page_kinds_pre_print_preview(Screens &s)
{
    const char *dir = getenv("ORVANE_SAMPLES_DIR");
    std::string path = std::string(dir ? dir : "/nonexistent") + "/benchy.gcode";
    orvane_print_data_set(&s.state.print, path.c_str());
    bool read = false;
    gcode_reading *r = gcode_facts_read(
        path.c_str(), [](void *data, const gcode_facts_ptr &) { *static_cast<bool *>(data) = true; }, &read);
    if (r) run_until([&] { return read; });
    return orvane_pre_print(s.navi, &s.state);
}

inline const std::vector<page_kind> &page_kinds()
{
    static button_def yes{nullptr, "Yes", {_page_kinds_nothing_cb, {nullptr}, nullptr}, nullptr};
    static list_item checked{LIST_ITEM_CHECK, {EINA_TRUE}, nullptr};
    static list_item unchecked{LIST_ITEM_CHECK, {EINA_FALSE}, nullptr};
    // A radio row is chosen while its group's value equals its own (0).
    static list_item radio_on{LIST_ITEM_RADIO, {EINA_FALSE}, nullptr};
    static list_item radio_off{LIST_ITEM_RADIO, {EINA_TRUE}, nullptr};
    static char jobname[] = "benchy_with_a_long_name.gcode";

    static const std::vector<page_kind> kinds = {
        {"main menu",
         [](Screens &s) {
             return orvane_tripple_button_menu(s.navi, &but_main_print, &but_main_mathot,
                                               &but_main_system);
         }},
        {"two-line captions",
         [](Screens &s) {
             return orvane_tripple_button_menu(s.navi, &but_system_settings,
                                               &but_system_maintenance, &but_return);
         }},
        {"storage choice",
         [](Screens &s) {
             return orvane_tripple_button_menu(s.navi, &but_print_local, &but_print_usb,
                                               &but_return);
         }},
        {"wizard page 0", [](Screens &s) { return wizard_add(s.navi, &material_unload, 0, true); }},
        {"wizard page 1, three lines",
         [](Screens &s) { return wizard_add(s.navi, &material_unload, 1, true); }},
        {"wizard progress page",
         [](Screens &s) { return wizard_add(s.navi, &material_unload, 2, true); }},
        {"insert wizard page 1",
         [](Screens &s) { return wizard_add(s.navi, &material_load, 1, true); }},
        {"list: settings",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, &menu_system_settings); }},
        {"list: maintenance, long labels",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, &menu_system_maintenance); }},
        {"list: network, check rows",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, &menu_settings_network); }},
        {"list: language, scripts",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, &menu_settings_language); }},
        {"list: tune",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, &menu_print_tune); }},
        {"list: check and radio rows, both states",
         [](Screens &s) {
             Evas_Object *box = elm_box_add(s.navi);
             Evas_Object *list = orvane_item_list_add(box);
             evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
             evas_object_size_hint_align_set(list, EVAS_HINT_FILL, EVAS_HINT_FILL);
             orvane_item_list_append(list, nullptr, "Wifi", &checked, nullptr, nullptr);
             orvane_item_list_append(list, nullptr, "Hotspot", &unchecked, nullptr, nullptr);
             Evas_Object *left =
                 orvane_item_list_append(list, nullptr, "Left", &radio_on, nullptr, nullptr);
             Evas_Object *right =
                 orvane_item_list_append(list, nullptr, "Right", &radio_off, nullptr, nullptr);
             elm_radio_group_add(right, left);
             elm_radio_state_value_set(right, 1);
             // A radio given its style after its value shows it once the
             // value changes.
             elm_radio_value_set(left, 1);
             elm_radio_value_set(left, 0);
             orvane_item_list_go(list);
             evas_object_show(list);
             elm_box_pack_end(box, list);
             evas_object_show(box);
             return box;
         }},
        {"file page: folder and files",
         [](Screens &s) {
             static menu_def files{"Internal storage", LIST_FILE, nullptr, {nullptr, nullptr}, nullptr};
             files.dir.path = page_kinds_files();
             return menu_widget_list(&s.state, s.navi, &files);
         }},
        {"wifi list",
         [](Screens &s) { return menu_widget_list(&s.state, s.navi, menu_wifi_list(&s.state)); }},
        {"wifi connect, long network name",
         [](Screens &s) -> Evas_Object * {
             static char path[] = "/net/wifi_1";
             static network_data network{path, TECH_WIFI, "", "", "a-network-with-a-long-name"};
             static _wifilist_data row{};
             row.orvane = &s.state;
             row.network = &network;
             _cb_select_wifi(&row, nullptr, nullptr);
             return nullptr;
         }},
        {"network info",
         [](Screens &s) -> Evas_Object * {
             _but_network_info_cb(&s.state, nullptr, nullptr);
             return nullptr;
         }},
        {"dial: longest label and unit",
         [](Screens &s) {
             static settings_dial_data dial;
             dial = dials[PROC_HOTEND_HEATUP_0];
             dial.label = "Buildplate temperature";
             dial.value = 300;
             dial.value_end = 210;
             dial.method_set = nullptr;
             dial.method_get = nullptr;
             return ui_widget_slider(s.navi, s.navi, &dial);
         }},
        {"spinner",
         [](Screens &s) {
             static settings_dial_data record{
                 "Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract", nullptr, 1,
                 0, 0, 0, 0, nullptr, nullptr, "", "", "", nullptr, nullptr, PROC_MATERIAL_MOVE_0};
             return ui_widget_spinner(s.navi, s.navi, &record);
         }},
        {"procedure progress",
         [](Screens &s) {
             static print_data rec{};
             static procedure_data proc{};
             rec.title = "Updating firmware";
             rec.jobname = jobname;
             rec.value = 0.4;
             proc.key = "FIRMWARE_UPDATE";
             procedure_meta_set(&proc, &rec);
             return ui_widget_progress(s.navi, &proc);
         },
         false},
        {"pre-print", [](Screens &s) { return orvane_pre_print(s.navi, &s.state); }},
        {"pre-print with a preview", page_kinds_pre_print_preview},
        {"printing",
         [](Screens &s) {
             static print_data rec{};
             rec.jobname = jobname;
             rec.value = 0.4;
             return orvane_print_progress(s.navi, &s.state, &rec);
         }},
        {"print ignore prompt", [](Screens &s) { return orvane_print_ignore(&s.state); }},
        {"clean-bed prompt", [](Screens &s) { return orvane_clean_print_bed(&s.state); }},
        {"confirmation",
         [](Screens &s) { return orvane_menu_confirm(s.navi, "Abort print?", "No", &yes); }},
        {"printer error",
         [](Screens &s) -> Evas_Object * {
             orvane_generic_error(&s.state, 42, "Nozzle too cold");
             return nullptr;
         }},
        {"version, long host name",
         [](Screens &s) {
             return software_version_page(&s.state,
                                          "a-very-long-host-name-much-wider-than-the-screen");
         }},
    };
    return kinds;
}

// Builds kind k on top of a bottom page and lets it settle; the page on top,
// or null when none was pushed.
inline Evas_Object *page_kind_show(Screens &s, const page_kind &k)
{
    page_kinds_bottom_page(s);
    size_t before = s.depth();
    Evas_Object *page = k.build(s);
    if (page) ui_stack_push(s.navi, page, PAGE_NORMAL);
    s.settle();
    return s.depth() > before ? s.page() : nullptr;
}

// What a kind leaves behind beyond its widgets: the job it named.
inline void page_kind_end(Screens &s) { orvane_print_data_clear(&s.state.print); }

}  // namespace orvane::test
