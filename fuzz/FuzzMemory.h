#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

// The heap a fuzz target's code holds, from the sanitizer allocator's own hooks: what is held now
// and the most held at once since the last reset. Lets a target treat a reader whose memory grows
// faster than its input as a finding, not only one that runs out of it.
namespace fuzzmemory {

inline std::atomic<std::size_t> held{0};
inline std::atomic<std::size_t> peak{0};

inline void OnMalloc(const volatile void *, std::size_t size) {
    const std::size_t now = held.fetch_add(size) + size;
    std::size_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

inline void OnFree(const volatile void *pointer) {
    held.fetch_sub(__sanitizer_get_allocated_size(const_cast<const void *>(pointer)));
}

// The most bytes held at once while body ran, above what was held before it.
template <typename F> std::size_t PeakBytesOf(F &&body) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
    const std::size_t before = held.load();
    peak.store(before);
    body();
    const std::size_t most = peak.load();
    return most > before ? most - before : 0;
}

} // namespace fuzzmemory
