/*
 * Keeps the sort order of the file pages in memory and in a small key=value file in the user's
 * data folder. The first query reads that file, and later ones answer from memory. A set changes
 * memory first and then replaces the file, so after a failed write the new order still holds for
 * this run. A file that is missing, unreadable or not understood means sorting by name. The state
 * is plain globals without a lock.
 */
#include "core/user_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"

namespace orvane {

namespace {

constexpr const char *ORDER_KEY = "file_order";
constexpr size_t MAX_SIZE = 4096;   // a settings file is a few lines

// True once _order is settled, by a set or by a read, even a failed one; a later query then leaves
// the file alone.
bool _read = false;
file_order _order = FILE_ORDER_NAME;

// These words must stay the ones settings_read() compares with, or a saved order would not be
// recognised.
const char *order_name(file_order order)
{
    return order == FILE_ORDER_NEWEST ? "newest" : "name";
}

// Makes every folder of path's parent that is missing (0700: the user's).
bool parent_make(const std::string &path)
{
    // Starts past the root slash and stops at the last one: "/a/b/settings" makes "/a" and "/a/b",
    // never the file's own name.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string dir = path.substr(0, at);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            ERR("Unable to make the settings folder %s: %s", dir.c_str(), strerror(errno));
            return false;
        }
    }
    return true;
}

// Reads the file into _order; says why when it gives the default.
void settings_read()
{
    _read = true;
    _order = FILE_ORDER_NAME;
    std::string path = user_settings_path();
    if (path.empty()) {
        WRN("No data folder (XDG_DATA_HOME, HOME): file pages sorted by name");
        return;
    }
    // Non-blocking, so that a FIFO or a device planted at the path cannot
    // hold the main loop; only a regular file is read.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            INF("No settings file %s yet: file pages sorted by name", path.c_str());
        else
            WRN("Settings file %s unreadable (%s): file pages sorted by name", path.c_str(), strerror(errno));
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        WRN("Settings file %s is not a regular file: file pages sorted by name", path.c_str());
        close(fd);
        return;
    }
    if (st.st_size > static_cast<off_t>(MAX_SIZE)) {
        WRN("Settings file %s is too long to be ours: file pages sorted by name", path.c_str());
        close(fd);
        return;
    }
    // One byte more than allowed, so a file that grew after fstat() gives a len of 4097 and is
    // refused instead of silently cut.
    char buf[MAX_SIZE + 1];
    size_t len = 0;
    ssize_t n;
    while (len < sizeof buf && (n = read(fd, buf + len, sizeof buf - len)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            WRN("Settings file %s unreadable (%s): file pages sorted by name", path.c_str(), strerror(errno));
            close(fd);
            return;
        }
        len += static_cast<size_t>(n);
    }
    close(fd);
    if (len > MAX_SIZE) {
        WRN("Settings file %s is too long to be ours: file pages sorted by name", path.c_str());
        return;
    }
    std::string text(buf, len);
    size_t key_len = strlen(ORDER_KEY);
    bool found = false;
    // The last valid order line wins, other keys are skipped, and an unknown value drops even an
    // earlier valid one. In "file_order=newest" the '=' is at index 10 and the value starts at 11.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line.compare(0, key_len, ORDER_KEY) != 0 || line.size() <= key_len || line[key_len] != '=') continue;
        std::string value = line.substr(key_len + 1);
        if (value == "name") {
            _order = FILE_ORDER_NAME;
            found = true;
        } else if (value == "newest") {
            _order = FILE_ORDER_NEWEST;
            found = true;
        } else {
            found = false;
            break;
        }
    }
    if (!found) {
        _order = FILE_ORDER_NAME;
        WRN("Settings file %s holds no file order we know: file pages sorted by name", path.c_str());
    }
}

}  // namespace

// Relative values of either variable are passed over; the result is empty when neither is
// absolute.
std::string user_settings_path()
{
    const char *data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/orvane/settings";
    const char *home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/orvane/settings";
    return "";
}

file_order user_settings_file_order()
{
    if (!_read) settings_read();
    return _order;
}

bool user_settings_file_order_set(file_order order)
{
    _read = true;
    _order = order;
    std::string path = user_settings_path();
    if (path.empty()) {
        ERR("No data folder (XDG_DATA_HOME, HOME): the file order is not kept");
        return false;
    }
    if (!parent_make(path)) return false;
    // The temporary file lies beside the target because rename() replaces a file in one step only
    // within one file system.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        ERR("Unable to write the settings file %s: %s", path.c_str(), strerror(errno));
        return false;
    }
    std::string text = std::string(ORDER_KEY) + "=" + order_name(order) + "\n";
    // A short write counts as failure, and fsync() comes before the rename so that the old file is
    // not replaced by data not yet on disk.
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) saved = errno;
        ERR("Unable to write the settings file %s: %s", path.c_str(), strerror(saved));
        unlink(tmp.c_str());
        return false;
    }
    INF("File pages sorted by %s (kept in %s)", order_name(order), path.c_str());
    return true;
}

// Forgets only the memory side: the next query reads the file again.
void user_settings_reset()
{
    _read = false;
    _order = FILE_ORDER_NAME;
}

}  // namespace orvane
