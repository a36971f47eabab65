/*
 * Locates the data folders by probing the file system, and turns a relative folder in the
 * environment into an absolute one. The executable's folder, read from /proc, can serve as the
 * starting point of the probe.
 */
#include "app/data_paths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

bool _is_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

data_paths data_paths_find(const char *exe_dir, const char *data_dir, const char *locale_dir)
{
    if (exe_dir && *exe_dir) {
        std::string share = std::string(exe_dir) + "/share";
        if (_is_file(share + "/orvane/themes/default.edj")) return {share + "/orvane", share + "/locale"};
    }
    return {data_dir ? data_dir : "", locale_dir ? locale_dir : ""};
}

bool data_paths_resolve_env(const char *name, std::string *error)
{
    const char *value = getenv(name);
    if (!value || !*value || value[0] == '/') return true;
    char resolved[PATH_MAX];
    struct stat st;
    // realpath() also accepts a plain file, hence the separate folder check.
    if (!realpath(value, resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = std::string(name) + "=" + value + ": no such folder (from " +
                 (getcwd(resolved, sizeof resolved) ? resolved : "the current folder") + ")";
        return false;
    }
    setenv(name, resolved, 1);
    return true;
}

std::string data_paths_exe_dir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink() cuts a long path silently and adds no terminator, so a completely filled buffer
    // counts as failure.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf - 1)) return "";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // "/opt/bin/app" gives "/opt/bin"; "/app" gives "/", not an empty string, which would mean
    // failure.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace orvane
