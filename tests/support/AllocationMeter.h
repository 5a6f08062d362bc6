#pragma once

#include <cstddef>

// Counts the bytes a test executable allocates: through operator new with AllocationMeter.cpp, or
// the whole heap (malloc, so libraries' allocations too) with HeapMeter.cpp, whichever of the two
// is linked into that executable alone. How many are held now, and the most held at once since
// the last ResetPeak(). Lets a test bound what a reader costs in memory without looking at time.
class TAllocationMeter final {
public:
    static std::size_t Current();
    static std::size_t Peak();
    static void ResetPeak();
};

// The most bytes held at once while body ran, above what was held before it.
template <typename F> std::size_t PeakBytesOf(F &&body) {
    const std::size_t before = TAllocationMeter::Current();
    TAllocationMeter::ResetPeak();
    body();
    const std::size_t peak = TAllocationMeter::Peak();
    return peak > before ? peak - before : 0;
}
