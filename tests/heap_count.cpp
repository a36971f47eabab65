// The allocator's entry points, wrapped for the whole process: the
// allocator's own statistics count the chunks its per-thread caches hold
// as used, which would blur a count of a few bytes a cycle. Allocations
// asked for by code of this executable, and every operator new (only C++
// code calls it, and the libraries this process loads are C), are kept in
// a table of their own, so that the program's heap can be told from the
// toolkit's. The program's part counts the bytes asked for: how much of a
// chunk the allocator hands out beyond that (a block grown in place by
// realloc keeps up to 16 bytes more or less) is the allocator's business.
#include "heap_count.h"

#if defined(__SANITIZE_ADDRESS__)

#include <cstddef>

// The sanitizer runtime's count (its header is not installed with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace orvane::test {
heap_counts heap_count()
{
    return {static_cast<long long>(__sanitizer_get_current_allocated_bytes()), -1, 0};
}
}  // namespace orvane::test

#else

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void *__libc_valloc(size_t);
void *__libc_pvalloc(size_t);
void __libc_free(void *);
// Bounds of this executable's code, from the linker.
extern char __executable_start;
extern char etext;
}

namespace {

std::atomic<long long> g_all{0};
std::atomic<long long> g_own{0};
std::atomic<long long> g_lost{0};

// Open addressing over pointers; a removed slot keeps a tombstone so that
// probes past it go on. Only the program's own blocks go in, a few
// thousand at most.
constexpr size_t SLOTS = size_t(1) << 18;
constexpr uintptr_t EMPTY = 0, GONE = 1;
uintptr_t g_slots[SLOTS];
size_t g_sizes[SLOTS];   // the size asked for, for each slot in use
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct table_lock {
    table_lock()
    {
        while (g_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~table_lock() { g_lock.clear(std::memory_order_release); }
};

size_t slot_of(uintptr_t p)
{
    return static_cast<size_t>((p >> 4) * 0x9E3779B97F4A7C15ull) & (SLOTS - 1);
}

bool own_caller(const void *ra)
{
    return ra >= &__executable_start && ra < &etext;
}

void remember(void *p, size_t size)
{
    table_lock lock;
    auto key = reinterpret_cast<uintptr_t>(p);
    for (size_t i = slot_of(key), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), n++) {
        if (g_slots[i] == EMPTY || g_slots[i] == GONE) {
            g_slots[i] = key;
            g_sizes[i] = size;
            g_own += static_cast<long long>(size);
            return;
        }
    }
    g_lost++;
}

// Takes p out of the table; true if it was there, with the size it was
// asked with in size.
bool forget(void *p, size_t *size = nullptr)
{
    table_lock lock;
    auto key = reinterpret_cast<uintptr_t>(p);
    for (size_t i = slot_of(key), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), n++) {
        if (g_slots[i] == EMPTY) return false;
        if (g_slots[i] == key) {
            g_slots[i] = GONE;
            g_own -= static_cast<long long>(g_sizes[i]);
            if (size) *size = g_sizes[i];
            return true;
        }
    }
    return false;
}

void *counted(void *p, size_t size, bool own)
{
    if (!p) return p;
    g_all += static_cast<long long>(malloc_usable_size(p));
    if (own) remember(p, size);
    return p;
}
void *counted(void *p, size_t size, const void *caller)
{
    return counted(p, size, own_caller(caller));
}

void release(void *p)
{
    if (!p) return;
    forget(p);
    g_all -= static_cast<long long>(malloc_usable_size(p));
    __libc_free(p);
}

void *allocate(size_t size, const void *caller)
{
    return counted(__libc_malloc(size), size, caller);
}

void *allocate_cxx(size_t size)
{
    void *p = counted(__libc_malloc(size ? size : 1), size, true);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

extern "C" {
void *malloc(size_t size) noexcept
{
    return allocate(size, __builtin_return_address(0));
}
void *calloc(size_t n, size_t size) noexcept
{
    return counted(__libc_calloc(n, size), n * size, __builtin_return_address(0));
}
void *realloc(void *p, size_t size) noexcept
{
    if (!p) return malloc(size);
    long long old = static_cast<long long>(malloc_usable_size(p));
    size_t old_size = 0;
    bool was_own = forget(p, &old_size);
    void *q = __libc_realloc(p, size);
    if (!q && size != 0) {
        // Failed: the old block stays as it was.
        if (was_own) remember(p, old_size);
        return nullptr;
    }
    g_all -= old;
    return counted(q, size, __builtin_return_address(0));
}
void *memalign(size_t align, size_t size) noexcept
{
    return counted(__libc_memalign(align, size), size, __builtin_return_address(0));
}
void *aligned_alloc(size_t align, size_t size) noexcept
{
    return counted(__libc_memalign(align, size), size, __builtin_return_address(0));
}
int posix_memalign(void **out, size_t align, size_t size) noexcept
{
    void *p = counted(__libc_memalign(align, size), size, __builtin_return_address(0));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void *valloc(size_t size) noexcept
{
    return counted(__libc_valloc(size), size, __builtin_return_address(0));
}
void *pvalloc(size_t size) noexcept
{
    return counted(__libc_pvalloc(size), size, __builtin_return_address(0));
}
void free(void *p) noexcept
{
    release(p);
}
// The C library's copies would ask malloc from inside the library, and
// the caller would be lost.
char *strdup(const char *s) noexcept
{
    size_t n = strlen(s) + 1;
    auto *copy = static_cast<char *>(allocate(n, __builtin_return_address(0)));
    if (copy) memcpy(copy, s, n);
    return copy;
}
char *strndup(const char *s, size_t max) noexcept
{
    size_t n = strnlen(s, max);
    auto *copy = static_cast<char *>(allocate(n + 1, __builtin_return_address(0)));
    if (!copy) return nullptr;
    memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}
}

void *operator new(size_t size)
{
    return allocate_cxx(size);
}
void *operator new[](size_t size)
{
    return allocate_cxx(size);
}
void operator delete(void *p) noexcept
{
    release(p);
}
void operator delete[](void *p) noexcept
{
    release(p);
}
void operator delete(void *p, size_t) noexcept
{
    release(p);
}
void operator delete[](void *p, size_t) noexcept
{
    release(p);
}

namespace orvane::test {
heap_counts heap_count()
{
    return {g_all.load(), g_own.load(), g_lost.load()};
}
}  // namespace orvane::test

#endif
