// Exact counts of the heap in use, for tests that check that memory ends
// where it started. Linking heap_count.cpp into a test binary wraps the
// allocator's entry points for the whole process (not in the sanitizer
// build, whose runtime owns them and keeps its own count).
#pragma once

namespace orvane::test {

struct heap_counts {
    // Bytes handed out and not yet given back, by every library.
    long long all;
    // What code of this executable asked for and still holds, in the bytes
    // it asked for: the program, the fake services and the test (malloc,
    // calloc, realloc, strdup, strndup and operator new called from here).
    // -1 where not counted.
    long long own;
    // Own allocations the count could not follow (its table was full).
    long long lost;
};

heap_counts heap_count();

}  // namespace orvane::test
