// TAllocationMeter over the whole heap: replaces malloc and its family for the executable it is
// linked into (instead of AllocationMeter.cpp), so what libraries allocate without operator new
// (Qt's containers, libpng, zlib) counts too. Each block counts as what it really holds
// (malloc_usable_size); the work itself stays with the C library's allocator.
#include "tests/support/AllocationMeter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <malloc.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(std::size_t size) noexcept;
void *__libc_calloc(std::size_t count, std::size_t size) noexcept;
void *__libc_realloc(void *pointer, std::size_t size) noexcept;
void *__libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void __libc_free(void *pointer) noexcept;
}

namespace {

// Signed: a block the C library handed out before the counting began may be freed through it.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void *Counted(void *pointer) {
    if (!pointer)
        return pointer;
    const auto size = static_cast<std::int64_t>(malloc_usable_size(pointer));
    const std::int64_t now = held.fetch_add(size) + size;
    std::int64_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return pointer;
}

void Uncount(void *pointer) {
    if (pointer)
        held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(pointer)));
}

std::size_t Positive(std::int64_t value) {
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

} // namespace

std::size_t TAllocationMeter::Current() {
    return Positive(held.load());
}

std::size_t TAllocationMeter::Peak() {
    return Positive(peak.load());
}

void TAllocationMeter::ResetPeak() {
    peak.store(held.load());
}

extern "C" {

void *malloc(std::size_t size) noexcept {
    return Counted(__libc_malloc(size));
}

void *calloc(std::size_t count, std::size_t size) noexcept {
    return Counted(__libc_calloc(count, size));
}

void *realloc(void *pointer, std::size_t size) noexcept {
    Uncount(pointer);
    void *moved = __libc_realloc(pointer, size);
    if (!moved && size != 0) {
        Counted(pointer); // failed: the old block stays
        return nullptr;
    }
    return Counted(moved);
}

void *reallocarray(void *pointer, std::size_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, count * size);
}

void free(void *pointer) noexcept {
    Uncount(pointer);
    __libc_free(pointer);
}

void *memalign(std::size_t alignment, std::size_t size) noexcept {
    return Counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void **out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *pointer = memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}

void *valloc(std::size_t size) noexcept {
    return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size);
}

void *pvalloc(std::size_t size) noexcept {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}
}
