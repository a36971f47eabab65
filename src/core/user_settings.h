// The user's settings that outlive a run: one small file under the user's
// data folder ($XDG_DATA_HOME/orvane/settings, else
// ~/.local/share/orvane/settings), "key=value" lines, written whole to a
// temporary file and renamed over the old one.
#pragma once

#include <string>

namespace orvane {

enum file_order { FILE_ORDER_NAME = 0, FILE_ORDER_NEWEST = 1 };

// The file's path from the environment, "" when neither XDG_DATA_HOME nor
// HOME names a folder.
std::string user_settings_path();

// The order of file pages: read from the file once, on first use; a file
// that is missing, unreadable or not understood gives the default order
// (by name) and says so in one log line.
file_order user_settings_file_order();
// Keeps the order and writes the file; false (logged) when it could not be
// written; the order holds for this run all the same.
bool user_settings_file_order_set(file_order order);

// Forgets what was read, so the next use reads the file again (tests, and
// a changed environment).
void user_settings_reset();

}  // namespace orvane
