// Replaces the global operator new and delete (the plain, array and nothrow forms; aligned ones
// keep the library's) with counting ones. Each block carries its size in front of it.
#include "tests/support/AllocationMeter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

constexpr std::size_t HeaderBytes = alignof(std::max_align_t);

void *Allocate(std::size_t size) noexcept {
    if (size > SIZE_MAX - HeaderBytes)
        return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + HeaderBytes));
    if (!block)
        return nullptr;
    *reinterpret_cast<std::size_t *>(block) = size;
    const std::size_t now = held.fetch_add(size) + size;
    std::size_t highest = peak.load();
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return block + HeaderBytes;
}

void Release(void *pointer) noexcept {
    if (!pointer)
        return;
    auto *block = static_cast<unsigned char *>(pointer) - HeaderBytes;
    held.fetch_sub(*reinterpret_cast<std::size_t *>(block));
    std::free(block);
}

void *AllocateOrThrow(std::size_t size) {
    if (void *pointer = Allocate(size))
        return pointer;
    throw std::bad_alloc();
}

} // namespace

std::size_t TAllocationMeter::Current() {
    return held.load();
}

std::size_t TAllocationMeter::Peak() {
    return peak.load();
}

void TAllocationMeter::ResetPeak() {
    peak.store(held.load());
}

void *operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void *operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return Allocate(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return Allocate(size);
}
void operator delete(void *pointer) noexcept {
    Release(pointer);
}
void operator delete[](void *pointer) noexcept {
    Release(pointer);
}
void operator delete(void *pointer, std::size_t) noexcept {
    Release(pointer);
}
void operator delete[](void *pointer, std::size_t) noexcept {
    Release(pointer);
}
void operator delete(void *pointer, const std::nothrow_t &) noexcept {
    Release(pointer);
}
void operator delete[](void *pointer, const std::nothrow_t &) noexcept {
    Release(pointer);
}
