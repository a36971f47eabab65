// Where the program finds its theme and its message catalogues: beside the
// executable when it runs from a build tree, under its installation prefix
// otherwise.
#pragma once

#include <string>

namespace orvane {

struct data_paths {
    std::string data_dir;     // holds themes/default.edj
    std::string locale_dir;   // holds <lang>/LC_MESSAGES/orvane.mo
};

// A build tree lays its files out as an install does, under share/ beside
// the executable: when exe_dir/share/orvane/themes/default.edj is a file,
// the folders under exe_dir/share; otherwise (or with no exe_dir) the
// installation's data_dir and locale_dir.
data_paths data_paths_find(const char *exe_dir, const char *data_dir, const char *locale_dir);

// A folder named by the environment variable NAME (ORVANE_DATA_DIR), as the
// toolkit reads it, made absolute: a relative one is resolved against the
// current folder and set again. False, with *error saying why, when a
// relative folder does not exist; an unset, empty or absolute one is left
// as it is.
bool data_paths_resolve_env(const char *name, std::string *error);

// The folder of the running executable (from /proc/self/exe), "" when it
// cannot be read.
std::string data_paths_exe_dir();

}  // namespace orvane
