/*
 * Holds the fixed menus as static tables of rows and opens them as pages. Small constexpr helpers
 * build the rows, an empty entry ends each table, and a menu_def ties a title to its table. A
 * menu's click callback hands its screen_context and that menu to _menu_open, which builds the
 * list page, attaches live footers if it was given some, and pushes the page on the ui stack. Rows
 * name callbacks that open further tables, so callbacks have to be declared before the tables. The
 * software version callback pushes a page of its own, made from the host name.
 */
#include "screens/menus/menu_tables.h"

#include <cerrno>
#include <cstdio>
#include <libintl.h>
#include <unistd.h>

#include <vector>

#include "core/log.h"
#include "screens/screen_context.h"
#include "screens/menus/dials.h"
#include "screens/menus/live_footers.h"
#include "screens/menu_list.h"
#include "screens/menus/version_page.h"
#include "network/network.h"
#include "printer/lifecycle.h"
#include "screens/message_page.h"
#include "screens/network/network_screens.h"
#include "ui/ui_stack.h"

// Marks a text for the catalogue template: titles, row labels and footers.
// The tables keep the English texts (the live footers find their rows by
// them); the list builder looks each up in the catalogue when it draws it.
#define N_(text) text

namespace orvane {

namespace {

constexpr menu_entry_def row(const char *label, const char *footer, const char *footer_alt,
                             Evas_Smart_Cb func, item_type type = LIST_ITEM_BUTTON,
                             dbus_handle dbus = {})
{
    // The values go in by position and must follow the field order of menu_entry_def. Swapping
    // footer and footer_alt would still compile, since both are plain strings.
    return menu_entry_def{nullptr, label, list_item{type, {EINA_FALSE}, nullptr}, dbus, nullptr,
                          footer, footer_alt, func};
}

// Takes func before footer_alt, unlike row(), so that a row with a single footer text can stop at
// its callback. A row with two texts, such as "Network", gives the second one last.
constexpr menu_entry_def button(const char *label, const char *footer = nullptr,
                                Evas_Smart_Cb func = nullptr, const char *footer_alt = nullptr)
{
    return row(label, footer, footer_alt, func);
}

// A check row has no second footer text. Without a dbus argument its handle is empty and names
// neither a signal nor a getter.
constexpr menu_entry_def check(const char *label, const char *footer, Evas_Smart_Cb func,
                               dbus_handle dbus = {})
{
    return row(label, footer, nullptr, func, LIST_ITEM_CHECK, dbus);
}

// Row 0 of every table: back to the page below.
constexpr menu_entry_def return_row(const char *footer = N_("Return to Main menu"))
{
    menu_entry_def r = row(N_("Return"), footer, nullptr, _cb_content_prev_set);
    // row() takes no icon, so it is set on the finished entry before the copy is returned.
    r.icon = "user-home";
    return r;
}

// Ends a table: its label is null, and the row loop in _menu_open stops there. A table without it
// would be read past its end, and an entry with a null label further up would hide the rows below
// it from that loop.
constexpr menu_entry_def END{};

// Ties a check row to the state of one network technology. The handlers for the change signal and
// for the getter's reply are the same for all users of this helper; just the two names differ.
constexpr dbus_handle power(const char *signal, const char *get)
{
    return dbus_handle{signal, on_signal_network_power_changed_ret, get,
                       on_method_is_network_powered_ret, nullptr, nullptr, nullptr};
}

// Keeps the pointer to entries and no length, so the array has to live as long as the menu and
// must end with END.
constexpr menu_def table(const char *title, menu_entry_def *entries)
{
    return menu_def{title, LIST_MENU, nullptr, dir_entry_def{nullptr, nullptr}, entries};
}

// An ampersand in a footer is written as an entity, because Elementary labels read their text as
// markup.
menu_entry_def rows_system_settings[] = {
    return_row(),
    button(N_("Language"), N_("Change language"), _but_settings_language_cb),
    button(N_("Network"), N_("Manage connectivity"), _but_settings_network_cb,
           N_("WiFi &amp; Ethernet")),
    button(N_("Hot end 1 offset"), N_("Adjust offset"), _but_settings_hotend_1_offset_cb),
    button(N_("Hot end 2 offset"), N_("Adjust offset"), _but_settings_hotend_2_offset_cb),
    button(N_("Camera")),
    button(N_("LED settings"), nullptr, _but_settings_led_cb),
    button(N_("Retraction"), nullptr, _but_retraction_cb),
    button(N_("Motion settings"), nullptr, _but_motion_cb),
    button(N_("Software version"), nullptr, _but_software_version_cb),
    button(N_("Factory reset")),
    END,
};

// live_maintenance finds "Speed" and "Switch active hotend" by these exact labels. Rename a row
// here and its definition there together, or the row loses its live footer.
menu_entry_def rows_system_maintenance[] = {
    return_row(),
    button(N_("Run network wizard"), N_("Connect to WiFi")),
    button(N_("Speed"), N_("100 %"), _but_print_speed_cb),
    button(N_("Auto Level buildplate"), nullptr, _but_bed_level_auto_cb),
    button(N_("Heatup buildplate"), nullptr, _but_bed_heatup_cb),
    button(N_("Lower buildplate"), nullptr, _but_bed_home_cb),
    button(N_("Raise buildplate"), nullptr, _but_bed_raise_cb),
    button(N_("Move buildplate"), nullptr, _but_bed_move_cb),
    button(N_("Home head"), nullptr, _but_head_home_cb),
    button(N_("Heatup hotend 1"), nullptr, _but_hotend_heatup_0_cb),
    button(N_("Heatup hotend 2"), nullptr, _but_hotend_heatup_1_cb),
    button(N_("Switch active hotend"), N_("Hotend 1 active"), _but_hotend_active_set_cb),
    button(N_("Fan speed"), nullptr, _but_fan_speed_cb),
    button(N_("Material flow"), nullptr, _but_flow_rate_cb),
    button(N_("Retraction material"), N_("Length/Speed/ZHop"), _but_retraction_cb),
    button(N_("Motion settings"), nullptr, _but_motion_cb),
    button(N_("Move material left feeder"), nullptr, _but_material_move_0_cb),
    button(N_("Move material right feeder"), nullptr, _but_material_move_1_cb),
    button(N_("Runtime stats")),
    button(N_("Factory reset"), N_("Reset all settings"), nullptr, N_("to their defaults")),
    END,
};

// In each check row the callback, the changed signal and the getter must belong to the same
// technology. If they were mixed, the row would show the state of one and switch another.
menu_entry_def rows_settings_network[] = {
    return_row(),
    button(N_("Network info"), nullptr, _but_network_info_cb),
    button(N_("Manage WiFi"), N_("Connect or forget"), _network_wifi_manage_cb),
    check(N_("Ethernet"), nullptr, _set_ethernet_power_cb,
          power(NETWORK_ETHERNET.changed, NETWORK_ETHERNET.get)),
    check(N_("WiFi"), nullptr, _set_wifi_power_cb, power(NETWORK_WIFI.changed, NETWORK_WIFI.get)),
    check(N_("Hotspot"), nullptr, _set_hotspot_power_cb,
          power(NETWORK_HOTSPOT.changed, NETWORK_HOTSPOT.get)),
    END,
};

// The blank in front of the unit is part of the catalogue key: " mm" and "mm" would be two
// different entries, so dropping it loses the translation.
menu_entry_def rows_motion[] = {
    return_row(),
    button(N_("X/Y Jerk"), N_(" mm"), _but_jerk_xy_cb),
    button(N_("Z Jerk"), N_(" mm"), _but_jerk_z_cb),
    button(N_("X/Y axis current"), N_(" mA"), _but_current_xy_cb),
    button(N_("Z axis current"), N_(" mA"), _but_current_z_cb),
    button(N_("Extruder current"), N_(" mA"), _but_current_e_cb),
    END,
};

// One table with three ways in: the system settings, the maintenance and the TUNE menus all open
// it through _but_retraction_cb, so a change made here shows in all three.
menu_entry_def rows_retraction[] = {
    return_row(),
    button(N_("Retraction length"), N_(" mm"), _but_retraction_length_cb),
    button(N_("Retraction speed"), N_(" mm / sec"), _but_retraction_speed_cb),
    button(N_("Retraction Z-hop"), N_(" mm"), _but_retraction_zhop_cb),
    END,
};

// "100%" here and "100 %" in the TUNE table are separate catalogue keys; each needs its own
// translation.
menu_entry_def rows_settings_led[] = {
    return_row(),
    button(N_("Hue"), N_("100%"), _but_led_hue_cb),
    button(N_("Saturation"), N_("100%"), _but_led_saturation_cb),
    button(N_("Brightness"), N_("100%"), _but_led_brightness_cb),
    check(N_("Always On"), N_("Always On"), nullptr),
    check(N_("Always Off"), N_("Always Off"), nullptr),
    check(N_("Glow on completion"), N_("Glow on completion"), nullptr),
    END,
};

// Row 0 gives its own footer, as this menu goes back to the print page and not to the main menu.
// The seven rows after it are matched by label in live_tune; the last two keep the texts given
// here.
menu_entry_def rows_print_tune[] = {
    return_row(N_("Return to print")),
    button(N_("Networking"), N_("IP: "), _but_settings_network_cb),
    button(N_("Speed"), N_("100 %"), _but_print_speed_cb),
    button(N_("Hotend 1 temperature"), N_("210 °C"), _but_hotend_heatup_0_cb),
    button(N_("Hotend 2 temperature"), N_("210 °C"), _but_hotend_heatup_1_cb),
    button(N_("Buildplate temperature"), N_("60 °C"), _but_bed_heatup_cb),
    button(N_("Fan speed"), N_("100 %"), _but_fan_speed_cb),
    button(N_("Material flow"), N_("100 %"), _but_flow_rate_cb),
    button(N_("Retraction material"), N_("Length/Speed"), _but_retraction_cb),
    button(N_("LED Settings"), N_("Change led settings"), _but_settings_led_cb),
    END,
};

menu_entry_def rows_settings_language[] = {
    return_row(),
    button(N_("English"), N_("Welcome")),
    button(N_("Nederlands"), N_("Welkom")),
    button(N_("Turkish"), N_("Hoşgeldin")),
    button(N_("Croatian"), N_("dobrodošli")),
    button(N_("Hungarian"), N_("Üdvözöljük")),
    button(N_("Russian"), N_("добро пожаловать")),
    button(N_("Greek"), N_("καλωσόρισμα")),
    button(N_("Hebrew"), N_("ברוכים הבאים")),
    button(N_("Arabic"), N_("أهلا بك")),
    button(N_("Hindi"), N_("स्वागत")),
    button(N_("Chinese (traditional)"), N_("歡迎")),
    button(N_("Thai"), N_("ยินดีต้อนรับ")),
    button(N_("Georgian"), N_("კეთილი")),
    END,
};

// Expands to a whole initialiser, so each array below gets its own copy of the rows. The two menus
// share no entries, and writing to a row of one leaves the other as it was.
#define HOTEND_OFFSET_ROWS                                                           \
    {                                                                                \
        return_row(), button(N_("Calibrate")), button(N_("X Offset - 0.02")),        \
            button(N_("Y Offset - 0.02")), button(N_("Z Offset - 0.02")),            \
            button(N_("Load from Hotend")), button(N_("Reset")), END,                \
    }
menu_entry_def rows_settings_hotend_1_offset[] = HOTEND_OFFSET_ROWS;
menu_entry_def rows_settings_hotend_2_offset[] = HOTEND_OFFSET_ROWS;
#undef HOTEND_OFFSET_ROWS

// MATERIAL 2's CUSTOMIZE row opens the same menu as MATERIAL 1's: both
// screens offer the row, and one that does nothing only looks broken.
#define MATERIAL_ROWS                                                                \
    {                                                                                \
        return_row(), button(N_("PLA")), button(N_("ABS")), button(N_("KOLTRA")),    \
            button(N_("CUSTOM")), button(N_("CUSTOM3")),                             \
            button(N_("CUSTOMIZE"), nullptr, _but_material_customize_cb),            \
            button(N_("EXPORT")), button(N_("IMPORT")), END,                         \
    }
menu_entry_def rows_material_1[] = MATERIAL_ROWS;
menu_entry_def rows_material_2[] = MATERIAL_ROWS;
#undef MATERIAL_ROWS

menu_entry_def rows_material_customize[] = {
    return_row(),
    button(N_("Temperature")),
    button(N_("Heated buildplate")),
    button(N_("Diameter")),
    button(N_("Cooling fan")),
    button(N_("Flow rate")),
    button(N_("Color")),
    button(N_("Brand")),
    button(N_("Save as preset")),
    END,
};

// Rows whose footer shows the live value when it is known.
const live_footer_def live_tune[] = {
    {"Networking", LIVE_IP, PROC_NONE},
    {"Speed", LIVE_DIAL, PROC_PRINT_SPEED},
    {"Hotend 1 temperature", LIVE_DIAL, PROC_HOTEND_HEATUP_0},
    {"Hotend 2 temperature", LIVE_DIAL, PROC_HOTEND_HEATUP_1},
    {"Buildplate temperature", LIVE_DIAL, PROC_BED_HEATUP},
    {"Fan speed", LIVE_DIAL, PROC_FAN_SPEED},
    {"Material flow", LIVE_DIAL, PROC_FLOW_RATE},
};
// The labels carry no N_ because the rows above already mark the same texts. They are compared in
// English, so they must not be translated. "Speed" uses the same procedure as in live_tune, so
// both menus follow one value.
const live_footer_def live_maintenance[] = {
    {"Speed", LIVE_DIAL, PROC_PRINT_SPEED},
    {"Switch active hotend", LIVE_HOTEND_ACTIVE, PROC_HOTEND_ACTIVE_SET},
};

// Common path of the menu callbacks. data is the screen_context given when the callback was
// registered, and debug is the line printed for the click. Menus without live rows leave live
// empty and skip the footer step.
void _menu_open(void *data, const char *debug, menu_def *menu, navi_page_state page_state,
                std::span<const live_footer_def> live = {})
{
    auto *state = static_cast<screen_context *>(data);
    printf("%s\n", debug);
    // Comes after the print, so a click without a context still leaves its line in the output but
    // opens nothing.
    if (!state) return;
    // The kind asked for is only a request: ui_stack_kind_opened answers with the kind to use on
    // this stack, and that answer is what gets pushed.
    page_state = ui_stack_kind_opened(state->navi, page_state);
    Evas_Object *page = menu_widget_list(state, state->navi, menu);
    if (page && !live.empty()) {
        // Held until the footers are attached, so the page's row record cannot go away while its
        // widgets and footer label are read through the raw pointer.
        std::shared_ptr<const menu_page> rows = menu_page_of(page);
        std::vector<Evas_Object *> widgets;
        // Index i has to mean the same row in the table and in widgets, so the Return row is
        // collected too. For TUNE this gives ten widgets: 0 is Return, 1 "Networking", 2 "Speed".
        // END is not counted.
        for (size_t i = 0; menu->entry && menu->entry[i].label; i++)
            widgets.push_back(menu_row_widget(rows.get(), i));
        // The vector ends with this block, so the span over widgets is good for this call only.
        // The definitions in live are static arrays and stay valid afterwards.
        live_footers_attach(menu, widgets, menu_page_footer(rows.get()), live);
    }
    ui_stack_push(state->navi, page, page_state);
}

}  // namespace

// The menus stand outside the unnamed namespace so that other files can name them; their row
// arrays stay private and are reached through the menu.
menu_def menu_system_settings = table(N_("SETTINGS"), rows_system_settings);
menu_def menu_system_maintenance = table(N_("MAINTENANCE"), rows_system_maintenance);
menu_def menu_settings_network = table(N_("NETWORK"), rows_settings_network);
menu_def menu_motion = table(N_("MOTION"), rows_motion);
menu_def menu_retraction = table(N_("RETRACTION"), rows_retraction);
menu_def menu_settings_led = table(N_("LED SETTINGS"), rows_settings_led);
menu_def menu_print_tune = table(N_("TUNE"), rows_print_tune);
menu_def menu_settings_language = table(N_("LANGUAGE"), rows_settings_language);
menu_def menu_settings_hotend_1_offset =
    table(N_("HOTEND 1 OFFSET"), rows_settings_hotend_1_offset);
menu_def menu_settings_hotend_2_offset =
    table(N_("HOTEND 2 OFFSET"), rows_settings_hotend_2_offset);
menu_def menu_material_1 = table(N_("MATERIAL 1"), rows_material_1);
menu_def menu_material_2 = table(N_("MATERIAL 2"), rows_material_2);
menu_def menu_material_customize = table(N_("CUSTOM MATERIALS"), rows_material_customize);

void _but_print_tune_cb(void *data, Evas_Object *, void *)
{
    // Its settings would reach nobody while the printer service is away.
    auto *ctx = static_cast<screen_context *>(data);
    // Checked once, at the click. If the printer falls silent later, the open page stays and its
    // live footers turn to "--". A null context skips this test and is caught in _menu_open.
    if (ctx && ctx->navi && !printer_answering()) {
        // The title is translated here because message_page_push shows it as given. OK pops just
        // the message, which leads back to the page the click came from.
        message_page_push(ctx->navi, gettext("Printer not answering"), nullptr, MESSAGE_OK_BACK);
        return;
    }
    _menu_open(data, "Button print tune pressed", &menu_print_tune, PAGE_PRINTING, live_tune);
}

void _but_settings_led_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But menu led settings", &menu_settings_led, PAGE_NORMAL);
}

void _but_retraction_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But menu retraction", &menu_retraction, PAGE_NORMAL);
}

void _but_settings_network_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But settings network settings", &menu_settings_network, PAGE_NORMAL);
}

void _but_system_maintenance_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But sys maint", &menu_system_maintenance, PAGE_NORMAL, live_maintenance);
}

void _but_motion_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But menu motion", &menu_motion, PAGE_NORMAL);
}

void _but_system_settings_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But system settings settings", &menu_system_settings, PAGE_NORMAL);
}

void _but_settings_hotend_1_offset_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But settings hotend 1 offset settings", &menu_settings_hotend_1_offset,
               PAGE_NORMAL);
}

void _but_settings_hotend_2_offset_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But settings hotend 2 offset settings", &menu_settings_hotend_2_offset,
               PAGE_NORMAL);
}

void _but_settings_language_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But menu language settings", &menu_settings_language, PAGE_NORMAL);
}

// Opens the same menu as _but_settings_hotend_1_offset_cb; the printed line tells which of the two
// buttons was pressed.
void _but_settings_hotend_1_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button hotend settings 1 pressed", &menu_settings_hotend_1_offset,
               PAGE_NORMAL);
}

void _but_settings_hotend_2_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button hotend settings 2 pressed", &menu_settings_hotend_2_offset,
               PAGE_NORMAL);
}

void _but_settings_material_1_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button matts settings 1 pressed", &menu_material_1, PAGE_NORMAL);
}

void _but_settings_material_2_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button matts settings 2 pressed", &menu_material_2, PAGE_NORMAL);
}

void _but_material_customize_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button matts customize pressed", &menu_material_customize, PAGE_NORMAL);
}

// Does not go through _menu_open, since this page is built from a host name and not from a table.
void _but_software_version_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    // Room for any name the kernel holds (64 bytes); the page cuts what is
    // longer than it shows.
    char name[256] = "";
    // On any failure other than a name that is too long the buffer's content cannot be relied on,
    // so it is emptied and the page shows a blank name.
    if (gethostname(name, sizeof name) != 0) {
        if (errno == ENAMETOOLONG)
            WRN("Hostname too long.");   // go on with the part that fits
        else
            name[0] = '\0';
    }
    // POSIX does not promise a terminating zero when the name was cut, so the last byte is set in
    // every case.
    name[sizeof name - 1] = '\0';
    // name is a local array; the page copies it into its own string, so it need not outlive this
    // call.
    ui_stack_push(state->navi, software_version_page(state, name),
                  ui_stack_kind_opened(state->navi, PAGE_NORMAL));
}

}  // namespace orvane
