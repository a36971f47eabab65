/*
 * Ranks the rows of a file page and passes the chosen order to and from the user settings. No
 * order is cached here, so file_sort_compare depends only on its arguments.
 */
#include "screens/files/file_sort.h"

#include <libintl.h>

#include <cstring>

#include "core/markup.h"

namespace orvane {

int file_sort_compare(const file_sort_key &a, const file_sort_key &b, file_order order)
{
    // Two rows without a path tie at 0, and strcoll below is never handed a null.
    if (!a.path) return b.path ? 1 : 0;
    if (!b.path) return -1;
    if (a.is_dir != b.is_dir) return a.is_dir ? -1 : 1;
    // Compared, not subtracted, as an int64_t difference may not fit the int result: times 200 and
    // 100 give -1.
    if (order == FILE_ORDER_NEWEST && a.mtime_ns != b.mtime_ns) return a.mtime_ns > b.mtime_ns ? -1 : 1;
    return strcoll(a.path, b.path);
}

file_order file_sort_order()
{
    return user_settings_file_order();
}

file_order file_sort_other(file_order order)
{
    return order == FILE_ORDER_NEWEST ? FILE_ORDER_NAME : FILE_ORDER_NEWEST;
}

void file_sort_order_set(file_order order)
{
    user_settings_file_order_set(order);
}

std::string file_sort_row_label(file_order order)
{
    // TRANSLATORS: the last row of a file page; pressing it switches the order.
    return markup_escape(order == FILE_ORDER_NEWEST ? gettext("Sort: newest first") : gettext("Sort: A-Z"));
}

}  // namespace orvane
