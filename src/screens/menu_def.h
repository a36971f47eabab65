// List screens described by tables: a title, rows, a rule and a footer.
#pragma once

#include <Ecore.h>
#include <Eldbus.h>
#include <Elementary.h>

#include "ui/item_list.h"

namespace orvane {

enum list_type { LIST_MENU = 0, LIST_FILE = 1, LIST_WIFI = 2 };

struct dir_entry_def {
    void *data;
    const char *path;
};

// D-Bus members that keep a check row in step with the network service.
struct dbus_handle {
    const char *signal;
    Eldbus_Signal_Cb sig_cb;
    const char *get;
    Eldbus_Message_Cb get_cb;
    const char *set;
    Eldbus_Message_Cb set_cb;
    void *set_data;
};

// One row of a table: what it shows and does. What a page built from the
// table keeps of the row (its widget, its footer, its timer) is the page's.
// A check or radio row's item is the setting it shows, shared by every page
// built from the table (the network client keeps the switches' up to date);
// a button row's item is not used.
struct menu_entry_def {
    const char *icon;
    const char *label;
    list_item item;
    dbus_handle dbus;
    bool *end;
    const char *footer;
    const char *footer_alt;
    Evas_Smart_Cb func;
};

struct menu_def {
    const char *title;
    enum list_type type;
    void *data;
    dir_entry_def dir;
    menu_entry_def *entry;   // rows of a LIST_MENU, ended by a row without label
};

}  // namespace orvane
