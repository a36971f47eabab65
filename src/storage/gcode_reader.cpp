/*
 * Reads a G-code file's two ends, hands them to the parser and keeps the results in a small cache
 * keyed by path and checked against modification time and size. A lookup answers from the cache
 * alone; after a miss, an asynchronous reading parses on an Ecore worker thread and then, back on
 * the main loop, stores the facts and calls the requester. The cache has no lock, so its functions
 * belong on the main loop; the worker shares only the atomic read counter.
 */
#include "storage/gcode_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Ecore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/dbus_util.h"

namespace orvane {

namespace {

// Files whose facts are kept: the pages a user goes back and forth between.
constexpr size_t CACHE_SIZE = 16;

struct cache_entry {
    std::string path;
    int64_t mtime_ns;
    int64_t size;
    gcode_facts_ptr facts;
};
std::vector<cache_entry> _cache;   // the last used last
std::atomic<unsigned long> _files_read{0};

int64_t mtime_of(const struct stat &st)
{
    // Nanoseconds let two writes within one second differ: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void cache_put(const std::string &path, int64_t mtime_ns, int64_t size, gcode_facts_ptr facts)
{
    // Dropping the path's old entry first keeps one entry per path, and refreshing a file in a
    // full cache then evicts no other.
    for (auto it = _cache.begin(); it != _cache.end(); ++it)
        if (it->path == path) {
            _cache.erase(it);
            break;
        }
    if (_cache.size() >= CACHE_SIZE) _cache.erase(_cache.begin());
    _cache.push_back({path, mtime_ns, size, std::move(facts)});
}

// Up to len bytes at offset, fewer only at the end of the file.
bool read_at(int fd, std::string *out, size_t len, off_t offset)
{
    out->resize(len);
    size_t got = 0;
    while (got < len) {
        ssize_t n = pread(fd, out->data() + got, len - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // The file may have shrunk since its size was taken; the short read still counts as
        // success.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out->resize(got);
    return true;
}

}  // namespace

bool gcode_facts_read_file(const char *path, gcode_facts *facts, int64_t *mtime_ns, int64_t *size)
{
    if (!path || !facts) return false;
    // Counts attempts, so a file that fails to open is included.
    _files_read++;
    // Not blocking on a pipe that took the file's place.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Checking the open descriptor, not the path, ties the type, size and time to the very file
    // being read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const size_t window = GCODE_FACTS_WINDOW;
    const size_t file_size = static_cast<size_t>(st.st_size);
    std::string head, tail;
    bool ok = read_at(fd, &head, std::min(window, file_size), 0);
    if (ok && file_size > window) {
        // The tail never overlaps the head: with 100000 bytes it starts at 65536 and holds 34464,
        // with 200000 it starts at 134464 and holds a full 65536.
        size_t tail_at = std::max(window, file_size - window);
        ok = read_at(fd, &tail, file_size - tail_at, static_cast<off_t>(tail_at));
    }
    close(fd);
    if (!ok) return false;
    // Whole lines only: the head ends at its last line end when the file
    // goes on, and the tail begins after its first.
    if (file_size > head.size()) {
        size_t last = head.rfind('\n');
        // Without any line end the head is one cut line and is emptied.
        head.resize(last == std::string::npos ? 0 : last + 1);
    }
    if (!tail.empty()) {
        size_t first = tail.find('\n');
        tail.erase(0, first == std::string::npos ? tail.size() : first + 1);
    }
    *facts = gcode_facts_parse(head, tail);
    // This time was taken before reading, so a later change to the file makes the cached entry
    // mismatch.
    if (mtime_ns) *mtime_ns = mtime_of(st);
    if (size) *size = static_cast<int64_t>(st.st_size);
    return true;
}

gcode_facts_ptr gcode_facts_cached(const char *path)
{
    if (!path) return nullptr;
    for (auto it = _cache.begin(); it != _cache.end(); ++it) {
        if (it->path != path) continue;
        struct stat st;
        // A vanished or changed file loses its entry, and the caller gets null as for an unknown
        // path.
        if (stat(path, &st) != 0 || mtime_of(st) != it->mtime_ns || st.st_size != it->size) {
            _cache.erase(it);
            return nullptr;
        }
        // Moved out before the erase destroys it, then appended as the most recently used.
        cache_entry found = std::move(*it);
        _cache.erase(it);
        _cache.push_back(std::move(found));
        return _cache.back().facts;
    }
    return nullptr;
}

// Owned by the thread callbacks: the end or cancel callback deletes it, so a caller's pointer is
// dead after either.
struct gcode_reading {
    std::string path;
    gcode_facts_done done;
    void *data;
    // Written by the thread, read on the main loop once it ended.
    bool ok = false;
    gcode_facts facts;
    int64_t mtime_ns = 0, size = 0;
    Ecore_Thread *thread = nullptr;
};

namespace {

void _thread_read(void *data, Ecore_Thread *)
{
    auto *r = static_cast<gcode_reading *>(data);
    r->ok = gcode_facts_read_file(r->path.c_str(), &r->facts, &r->mtime_ns, &r->size);
}

void _thread_end(void *data, Ecore_Thread *)
{
    auto *r = static_cast<gcode_reading *>(data);
    gcode_facts_ptr facts;
    if (r->ok) {
        facts = std::make_shared<const gcode_facts>(std::move(r->facts));
        // Passes a copy of the pointer, since the requester below gets the same facts.
        cache_put(r->path, r->mtime_ns, r->size, facts);
    } else {
        DBG("No facts read from %s", utf8_sanitize(r->path).c_str());
    }
    if (r->done) r->done(r->data, facts);
    delete r;
}

void _thread_cancel(void *data, Ecore_Thread *)
{
    delete static_cast<gcode_reading *>(data);
}

}  // namespace

gcode_reading *gcode_facts_read(const char *path, gcode_facts_done done, void *data)
{
    if (!path) return nullptr;
    auto *r = new gcode_reading{path, done, data};
    Ecore_Thread *thread = ecore_thread_run(_thread_read, _thread_end, _thread_cancel, r);
    if (!thread) {   // the cancel callback has freed r
        ERR("Unable to start reading %s", utf8_sanitize(path).c_str());
        return nullptr;
    }
    r->thread = thread;
    return r;
}

// Call on the main loop, and only while the reading is still pending; clearing the callback first
// keeps the requester from being called even if the end callback still runs.
void gcode_facts_read_cancel(gcode_reading *reading)
{
    if (!reading) return;
    // The reading frees itself, whether it ends or is cancelled.
    reading->done = nullptr;
    if (reading->thread) ecore_thread_cancel(reading->thread);
}

unsigned long gcode_facts_files_read()
{
    return _files_read;
}

void gcode_facts_cache_clear()
{
    _cache.clear();
}

}  // namespace orvane
