// The file browser: internal storage and the newest removable medium.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <Elementary.h>

#include "screens/screen_context.h"
#include "screens/menu_def.h"

namespace orvane {

void menu_internal_storage(screen_context *state);
// The tracked media changed (the mounts listener; data: the screen
// context): the pages of a medium that went away close, back to the
// storage choice, or past it when no medium is left.
void file_browser_media_changed(void *data);
void _but_print_local_cb(void *data, Evas_Object *obj, void *event_info);
void _but_print_usb_cb(void *data, Evas_Object *obj, void *event_info);
void _cb_select_file(void *data, Evas_Object *obj, void *event_info);
// The LIST_FILE source of the list builder: a whole file page.
Evas_Object *menu_widget_filelist(screen_context *state, Evas_Object *parent, menu_def *menu);
// Makes the list builder build LIST_FILE pages here (once, at start-up).
void file_browser_list_source_register();

// The listing context of one file page. Its directory is listed in one
// pass whose entries mostly tell their own kind (no stat); hidden names
// and plain files whose extension is not a beginning of "gcode" get no row.
struct _filelist_data;

// One listed row: the entry's name in its folder (the folder is kept once,
// by the page; file_browser_row_path() gives the real path that is printed
// or opened, byte for byte), whether it is a directory (tested once, when
// listed) and its label.
struct _filelist_entry_data {
    _filelist_data *filelist;
    // While the page lists its folder, where the texts start in the page's
    // text block, which moves as it grows; once the listing is done, the
    // texts themselves.
    union {
        char *name;   // null: a row without a file ("Return", the sort row)
        size_t name_at;
    };
    bool is_dir;
    union {
        char *label;   // markup-safe, valid UTF-8
        size_t label_at;
    };
    int64_t mtime_ns;   // modification time, read when the page sorts by time
};

// The real path of a listed row: its page's folder and its name; "" for a
// row without a file.
std::string file_browser_row_path(const _filelist_entry_data *row);

// Row order: directories first, then collation order of the names (all in
// one folder, so the same as of the full paths); a row without a name goes
// last.
int _cb_dirfile_sort(const void *a, const void *b);

// How many entries the last listed page tested with a stat (their directory
// entry gave no type); for the benchmark and tests.
unsigned long file_browser_stat_count();

// The entry a file page's list shows at index ("Return" first, the sort row
// last), or null; for tests.
const _filelist_entry_data *file_browser_row_at(const Evas_Object *list, size_t index);

}  // namespace orvane
