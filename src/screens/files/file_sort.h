// The order of a file page: directories first, then by name (collation of
// the locale) or newest first (modification time, ties by name). The
// user's choice is kept in the user's settings.
#pragma once

#include <cstdint>
#include <string>

#include "core/user_settings.h"

namespace orvane {

// What the order reads of one row.
struct file_sort_key {
    const char *path;   // null: a row without a file (goes last)
    bool is_dir;
    int64_t mtime_ns;   // modification time; read only for FILE_ORDER_NEWEST
};

// < 0 when a comes before b, > 0 after, 0 for the same place.
int file_sort_compare(const file_sort_key &a, const file_sort_key &b, file_order order);

// The order file pages use now, and the other one (what the sort row
// switches to).
file_order file_sort_order();
file_order file_sort_other(file_order order);
// Switches to order for every page opened from now on, and keeps it.
void file_sort_order_set(file_order order);

// The sort row's label for the order in use (translated, markup-safe).
std::string file_sort_row_label(file_order order);

}  // namespace orvane
