/*
 * Replaces malloc, calloc, realloc, free and the aligned allocators of this program, each
 * forwarding to the C library's own entry point. While a Window is open, every allocation adds its
 * block's usable size to live and every free subtracts it, and peak keeps the highest value live
 * reached. The Window's constructor zeroes both counters and starts counting; its destructor stops
 * it. The counters are process-wide atomics, so allocations on every thread count toward the one
 * open window.
 */
#include "support/heap_peak.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> live{0}, peak{0};

void added(void* p) {
    if (!p || !counting.load(std::memory_order_relaxed)) return;
    const auto size = static_cast<long long>(::malloc_usable_size(p));
    const long long now = live.fetch_add(size) + size;
    long long seen = peak.load(std::memory_order_relaxed);
    // Raises peak to now unless another thread stored a higher value first; a failed
    // compare_exchange_weak reloads seen and the loop retries.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

// A block freed in the window counts even when it was made before it: the growth is net.
void removed(void* p) {
    if (p && counting.load(std::memory_order_relaxed)) live.fetch_sub(static_cast<long long>(::malloc_usable_size(p)));
}

}  // namespace

extern "C" {

void* malloc(std::size_t n) {
    void* p = __libc_malloc(n);
    added(p);
    return p;
}

void* calloc(std::size_t n, std::size_t size) {
    void* p = __libc_calloc(n, size);
    added(p);
    return p;
}

void* realloc(void* old, std::size_t n) {
    // A realloc counts as freeing the old block and allocating the new one: growing a 24-byte
    // block counts minus 24, then plus the new block's usable size.
    removed(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc leaves the old block in place.
    added(p ? p : (n != 0 ? old : nullptr));
    return p;
}

void free(void* p) {
    removed(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t n) {
    void* p = __libc_memalign(alignment, n);
    added(p);
    return p;
}

void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    // The alignment must be a power of two no smaller than a pointer: 24 or 4 gives EINVAL.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, n);
    if (!p && n != 0) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"

namespace heap_peak {

Window::Window() {
    live = 0;
    peak = 0;
    counting = true;
}

Window::~Window() { counting = false; }

std::size_t Window::peakGrowth() const { return static_cast<std::size_t>(std::max(0LL, peak.load())); }

}  // namespace heap_peak
