// How much memory the toolkit may hold back after objects are deleted.
#pragma once

#include <cstddef>

namespace orvane {

// Eina's main free queue keeps the memory of deleted objects for a while
// before freeing it, by default up to 256 Ki items or 32 MiB; the oldest
// go when it is full, the rest when the loop falls idle. A flood of pages
// made and dropped without idle time between (a printer reporting errors
// in a burst) fills it, and the heap it leaves behind is not given back.
// These are the limits the program sets instead.
constexpr int FREE_QUEUE_ITEMS_MAX = 4096;
constexpr size_t FREE_QUEUE_BYTES_MAX = 1024 * 1024;

// Sets those limits on the main free queue (idempotent); what is already
// queued beyond them is freed now.
void free_queue_bound();

}  // namespace orvane
