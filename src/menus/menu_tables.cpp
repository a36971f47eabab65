/*
 * Holds the menus as static row tables, together with the callbacks that open them. Small
 * constexpr helpers build the rows; each array starts with a return row, ends with an empty one
 * and is wrapped in a menu_def that adds the title. A press runs the row's callback, which hands
 * its table to _menu_open, and that makes the list and pushes it on the navigation stack. Menus
 * nest because rows carry callbacks that open further tables. The callbacks expect the application
 * state as their data and open nothing when it is null.
 */
#include "menus/menu_tables.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "app/log.h"
#include "app/orvane_data.h"
#include "menus/dials.h"
#include "menus/menu_list.h"
#include "menus/version_page.h"
#include "network/network.h"
#include "network/network_screens.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// The other row helpers go through this one. The initializer is positional, so it must follow the
// member order of menu_entry_def; a member added or moved there needs the same change here, or a
// value lands in the wrong place.
constexpr menu_entry_def row(const char *label, const char *footer, const char *footer_alt,
                             Evas_Smart_Cb func, item_type type = LIST_ITEM_BUTTON,
                             dbus_handle dbus = {})
{
    return menu_entry_def{nullptr, label, list_item{type, {EINA_FALSE}, nullptr}, dbus, nullptr,
                          footer, footer_alt, nullptr, func, nullptr};
}

// footer_alt comes last here, although row takes it before the callback, so that rows with a
// single footer line can leave it out.
constexpr menu_entry_def button(const char *label, const char *footer = nullptr,
                                Evas_Smart_Cb func = nullptr, const char *footer_alt = nullptr)
{
    return row(label, footer, footer_alt, func);
}

// Without a dbus argument the row gets an empty handle and is tied to no service, as with the
// check rows of the LED menu.
constexpr menu_entry_def check(const char *label, const char *footer, Evas_Smart_Cb func,
                               dbus_handle dbus = {})
{
    return row(label, footer, nullptr, func, LIST_ITEM_CHECK, dbus);
}

// Row 0 of every table: back to the page below.
constexpr menu_entry_def return_row(const char *footer = "Return to Main menu")
{
    menu_entry_def r = row("Return", footer, nullptr, _cb_content_prev_set);
    // row has no parameter for the icon, so it is set on the finished entry.
    r.icon = "user-home";
    return r;
}

// Ends a row array. The menu_def gets only a pointer to the rows and no count, so this entry must
// stay last; its null label tells it from a real row.
constexpr menu_entry_def END{};

// Describes the two ways a power state arrives: a signal when it changes and a getter call that
// asks for it, each with its own handler. The Ethernet row uses "EthernetPowerChanged" and
// "isEthernetPowered".
constexpr dbus_handle power(const char *signal, const char *get)
{
    return dbus_handle{signal, on_signal_network_power_changed_ret, get,
                       on_method_is_network_powered_ret, nullptr, nullptr, nullptr};
}

// Stores the pointer and copies no rows, so entries must live as long as the menu; the arrays
// below have static storage for that reason.
constexpr menu_def table(const char *title, menu_entry_def *entries)
{
    return menu_def{title, LIST_MENU, nullptr, dir_entry_def{nullptr, nullptr}, entries};
}

// The Network row has two footer texts. Its ampersand is written as an entity because widget text
// is read as markup, where a bare & would start one.
menu_entry_def rows_system_settings[] = {
    return_row(),
    button("Language", "Change language", _but_settings_language_cb),
    button("Network", "Manage connectivity", _but_settings_network_cb, "WiFi &amp; Ethernet"),
    button("Hot end 1 offset", "Adjust offset", _but_settings_hotend_1_offset_cb),
    button("Hot end 2 offset", "Adjust offset", _but_settings_hotend_2_offset_cb),
    button("Camera"),
    button("LED settings", nullptr, _but_settings_led_cb),
    button("Retraction", nullptr, _but_retraction_cb),
    button("Motion settings", nullptr, _but_motion_cb),
    button("Software version", nullptr, _but_software_version_cb),
    button("Factory reset"),
    END,
};

// Several rows reuse callbacks from other menus (speed, fan, flow, retraction, motion), so a
// change to such a callback shows in each menu that has it. Factory reset passes a null callback
// by hand only because its second footer text comes after the callback in the parameters of
// button.
menu_entry_def rows_system_maintenance[] = {
    return_row(),
    button("Run network wizard", "Connect to WiFi"),
    button("Speed", "100 %", _but_print_speed_cb),
    button("Auto Level buildplate", nullptr, _but_bed_level_auto_cb),
    button("Heatup buildplate", nullptr, _but_bed_heatup_cb),
    button("Lower buildplate", nullptr, _but_bed_home_cb),
    button("Raise buildplate", nullptr, _but_bed_raise_cb),
    button("Move buildplate", nullptr, _but_bed_move_cb),
    button("Home head", nullptr, _but_head_home_cb),
    button("Heatup hotend 1", nullptr, _but_hotend_heatup_0_cb),
    button("Heatup hotend 2", nullptr, _but_hotend_heatup_1_cb),
    button("Switch active hotend", "Hotend 1 active", _but_hotend_active_set_cb),
    button("Fan speed", nullptr, _but_fan_speed_cb),
    button("Material flow", nullptr, _but_flow_rate_cb),
    button("Retraction material", "Length/Speed/ZHop", _but_retraction_cb),
    button("Motion settings", nullptr, _but_motion_cb),
    button("Move material left feeder", nullptr, _but_material_move_0_cb),
    button("Move material right feeder", nullptr, _but_material_move_1_cb),
    button("Runtime stats"),
    button("Factory reset", "Reset all settings", nullptr, "to their defaults"),
    END,
};

// The three check rows pair a callback for the user's switch with a handle for the service's
// reports. They share the same two report handlers, so the handlers must learn from their
// arguments, not from which function was called, what row a report belongs to.
menu_entry_def rows_settings_network[] = {
    return_row(),
    button("Network info", nullptr, _but_network_info_cb),
    button("Manage WiFi", "Connect or forget", _network_wifi_manage_cb),
    check("Ethernet", nullptr, _set_ethernet_power_cb,
          power("EthernetPowerChanged", "isEthernetPowered")),
    check("WiFi", nullptr, _set_wifi_power_cb, power("WifiPowerChanged", "isWifiPowered")),
    check("Hotspot", nullptr, _set_hotspot_power_cb,
          power("HotspotEnabledChanged", "isHotspotEnabled")),
    END,
};

// Opened from both SETTINGS and MAINTENANCE, so a change to a row shows in both places.
menu_entry_def rows_motion[] = {
    return_row(),
    button("X/Y Jerk", " mm", _but_jerk_xy_cb),
    button("Z Jerk", " mm", _but_jerk_z_cb),
    button("X/Y axis current", " mA", _but_current_xy_cb),
    button("Z axis current", " mA", _but_current_z_cb),
    button("Extruder current", " mA", _but_current_e_cb),
    END,
};

// Reached from SETTINGS, MAINTENANCE and TUNE. There is one table for the three, so its rows
// cannot depend on the menu it was opened from.
menu_entry_def rows_retraction[] = {
    return_row(),
    button("Retraction length", " mm", _but_retraction_length_cb),
    button("Retraction speed", " mm / sec", _but_retraction_speed_cb),
    button("Retraction Z-hop", " mm", _but_retraction_zhop_cb),
    END,
};

// SETTINGS and TUNE both lead here.
menu_entry_def rows_settings_led[] = {
    return_row(),
    button("Hue", "100%", _but_led_hue_cb),
    button("Saturation", "100%", _but_led_saturation_cb),
    button("Brightness", "100%", _but_led_brightness_cb),
    check("Always On", "Always On", nullptr),
    check("Always Off", "Always Off", nullptr),
    check("Glow on completion", "Glow on completion", nullptr),
    END,
};

// The figures in the footers, such as "210 °C" and "60 °C", are fixed start texts and not
// readings: the table is filled before any service is reached. It replaces the default return
// footer because it opens over a running print.
menu_entry_def rows_print_tune[] = {
    return_row("Return to print"),
    button("Networking", "IP: ", _but_settings_network_cb),
    button("Speed", "100 %", _but_print_speed_cb),
    button("Hotend 1 temperature", "210 °C", _but_hotend_heatup_0_cb),
    button("Hotend 2 temperature", "210 °C", _but_hotend_heatup_1_cb),
    button("Buildplate temperature", "60 °C", _but_bed_heatup_cb),
    button("Fan speed", "100 %", _but_fan_speed_cb),
    button("Material flow", "100 %", _but_flow_rate_cb),
    button("Retraction material", "Length/Speed", _but_retraction_cb),
    button("LED Settings", "Change led settings", _but_settings_led_cb),
    END,
};

// The footers are plain UTF-8 literals in many scripts, so this source has to be saved in that
// encoding or the greetings come out garbled.
menu_entry_def rows_settings_language[] = {
    return_row(),
    button("English", "Welcome"),
    button("Nederlands", "Welkom"),
    button("Turkish", "Hoşgeldin"),
    button("Croatian", "dobrodošli"),
    button("Hungarian", "Üdvözöljük"),
    button("Russian", "добро пожаловать"),
    button("Greek", "καλωσόρισμα"),
    button("Hebrew", "ברוכים הבאים"),
    button("Arabic", "أهلا بك"),
    button("Hindi", "स्वागत"),
    button("Chinese (traditional)", "歡迎"),
    button("Thai", "ยินดีต้อนรับ"),
    button("Georgian", "კეთილი"),
    END,
};

// A macro, because an array cannot be initialized from another array or from a function's result.
// It is expanded twice to give each hot end rows of its own: the rows are writable, and text set
// in one table must not show in the other.
#define HOTEND_OFFSET_ROWS                                                                    \
    {                                                                                         \
        return_row(), button("Calibrate"), button("X Offset - 0.02"),                       \
            button("Y Offset - 0.02"), button("Z Offset - 0.02"), button("Load from Hotend"), \
            button("Reset"), END,                                                             \
    }
menu_entry_def rows_settings_hotend_1_offset[] = HOTEND_OFFSET_ROWS;
menu_entry_def rows_settings_hotend_2_offset[] = HOTEND_OFFSET_ROWS;
#undef HOTEND_OFFSET_ROWS

// MATERIAL 2's CUSTOMIZE row opens the same menu as MATERIAL 1's: both
// screens offer the row, and one that does nothing only looks broken.
#define MATERIAL_ROWS                                                                      \
    {                                                                                      \
        return_row(), button("PLA"), button("ABS"), button("KOLTRA"), button("CUSTOM"),    \
            button("CUSTOM3"), button("CUSTOMIZE", nullptr, _but_material_customize_cb),   \
            button("EXPORT"), button("IMPORT"), END,                                       \
    }
// Separate arrays for the same reason as the hot end offsets.
menu_entry_def rows_material_1[] = MATERIAL_ROWS;
menu_entry_def rows_material_2[] = MATERIAL_ROWS;
#undef MATERIAL_ROWS

// Both materials share this one table, and the callback passes on nothing but the state, so the
// menu does not know which material it was opened from.
menu_entry_def rows_material_customize[] = {
    return_row(),
    button("Temperature"),
    button("Heated buildplate"),
    button("Diameter"),
    button("Cooling fan"),
    button("Flow rate"),
    button("Color"),
    button("Brand"),
    button("Save as preset"),
    END,
};

// Common body of the callbacks that open a table. The list is made with the navigation widget as
// its parent and then pushed on that same widget; page_state goes along with the push.
void _menu_open(void *data, const char *debug, menu_def *menu, navi_page_state page_state)
{
    auto *state = static_cast<orvane_data *>(data);
    // Printed ahead of the null check, so a press leaves a trace even when no menu opens. main
    // makes stdout line buffered, so the newline sends the text out at once.
    printf("%s\n", debug);
    if (!state) return;
    ui_stack_push(state->navi, menu_widget_list(state, state->navi, menu), page_state);
}

}  // namespace

// The menus stand outside the unnamed namespace so that other sources can use them, while the row
// arrays stay private and are reached through the entries pointer.
menu_def menu_system_settings = table("SETTINGS", rows_system_settings);
menu_def menu_system_maintenance = table("MAINTENANCE", rows_system_maintenance);
menu_def menu_settings_network = table("NETWORK", rows_settings_network);
menu_def menu_motion = table("MOTION", rows_motion);
menu_def menu_retraction = table("RETRACTION", rows_retraction);
menu_def menu_settings_led = table("LED SETTINGS", rows_settings_led);
menu_def menu_print_tune = table("TUNE", rows_print_tune);
menu_def menu_settings_language = table("LANGUAGE", rows_settings_language);
menu_def menu_settings_hotend_1_offset = table("HOTEND 1 OFFSET", rows_settings_hotend_1_offset);
menu_def menu_settings_hotend_2_offset = table("HOTEND 2 OFFSET", rows_settings_hotend_2_offset);
menu_def menu_material_1 = table("MATERIAL 1", rows_material_1);
menu_def menu_material_2 = table("MATERIAL 2", rows_material_2);
menu_def menu_material_customize = table("CUSTOM MATERIALS", rows_material_customize);

void _but_print_tune_cb(void *data, Evas_Object *, void *)
{
    // The one table opened as PAGE_PRINTING; the other menus here are pushed as PAGE_NORMAL.
    _menu_open(data, "Button print tune pressed", &menu_print_tune, PAGE_PRINTING);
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
    // Also the target of the Networking row in TUNE, so this page is PAGE_NORMAL even when it lies
    // over a printing page.
    _menu_open(data, "But settings network settings", &menu_settings_network, PAGE_NORMAL);
}

void _but_system_maintenance_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "But sys maint", &menu_system_maintenance, PAGE_NORMAL);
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

// Opens the same table as _but_settings_hotend_1_offset_cb; only the printed text differs, which
// shows in the output what button was pressed.
void _but_settings_hotend_1_cb(void *data, Evas_Object *, void *)
{
    _menu_open(data, "Button hotend settings 1 pressed", &menu_settings_hotend_1_offset,
               PAGE_NORMAL);
}

// Paired in the same way with _but_settings_hotend_2_offset_cb.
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

// Has no row table: it reads the host name, lets software_version_page build the page from it and
// pushes the result itself. The name buffer is gone once this returns, so the page must not hold
// on to the pointer.
void _but_software_version_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<orvane_data *>(data);
    if (!state) return;
    // Room for any name the kernel holds (64 bytes); the page cuts what is
    // longer than it shows.
    char name[256] = "";
    // A name that is too long is kept as far as it fits; after another error the buffer is
    // emptied, and the page gets "" as the name.
    if (gethostname(name, sizeof name) != 0) {
        if (errno == ENAMETOOLONG)
            WRN("Hostname too long.");   // go on with the part that fits
        else
            name[0] = '\0';
    }
    // gethostname need not terminate a name it had to cut, so the last byte is set here, which
    // leaves at most 255 bytes of name.
    name[sizeof name - 1] = '\0';
    ui_stack_push(state->navi, software_version_page(state, name), PAGE_NORMAL);
}

}  // namespace orvane
