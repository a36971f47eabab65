// Reading a G-code file's facts off the main loop, and keeping them: a
// thread reads the first and last window of the file and parses them; the
// result is handed back on the main loop and kept per path and modification
// time, so a file is read again only when it changed. The cache and the
// calls below belong to the main loop.
#pragma once

#include <cstdint>
#include <memory>

#include "storage/gcode_facts.h"

namespace orvane {

using gcode_facts_ptr = std::shared_ptr<const gcode_facts>;

// The kept facts of path while its file has the same modification time and
// size as when they were read; null otherwise.
gcode_facts_ptr gcode_facts_cached(const char *path);

// Reads the facts of path (blocking): its first and last GCODE_FACTS_WINDOW
// bytes. False when it is no regular file or cannot be read.
bool gcode_facts_read_file(const char *path, gcode_facts *facts, int64_t *mtime_ns, int64_t *size);

// A reading under way.
struct gcode_reading;
// facts: null when the file could not be read.
using gcode_facts_done = void (*)(void *data, const gcode_facts_ptr &facts);

// Reads path's facts in a thread and keeps them; done(data, facts) runs on
// the main loop once they are there, unless the reading was cancelled
// before. Null (and done never runs) when no thread could be started.
gcode_reading *gcode_facts_read(const char *path, gcode_facts_done done, void *data);
// done will not run; the reading ends by itself. Null does nothing.
void gcode_facts_read_cancel(gcode_reading *reading);

// How many files were read since the program started (for tests and the
// benchmark), and the cache emptied (for tests).
unsigned long gcode_facts_files_read();
void gcode_facts_cache_clear();

}  // namespace orvane
