// The heap's net growth during a stretch of a benchmark, counted by this program's own malloc,
// free and their kin (which forward to the C library's). Unlike resident pages it does not depend
// on what the allocator kept from earlier calls or gives back to the system.
#pragma once

#include <cstddef>

namespace heap_peak {

// Counts from construction to destruction; one window at a time.
class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The most the heap held above what it held when the window opened, in bytes (the usable
    // size of each block, as malloc_usable_size gives it).
    std::size_t peakGrowth() const;
};

}  // namespace heap_peak
