/*
 * Seeds and steps a 32-bit linear congruential generator.
 */
#include "utils/Random.h"

#include "platform/Clock.h"

void TRandomGenerator::Randomize() {
    const auto counter = FClock.PerformanceCounter();
    FSeed = counter ? static_cast<std::uint32_t>(*counter) : FClock.TickCount();
}

std::uint32_t TRandomGenerator::RandomIndex(std::uint32_t n) {
    // Unsigned 32-bit arithmetic wraps, so this is modulo 2^32.
    FSeed = FSeed * 134775813u + 1u;
    // The new seed acts as a 32-bit fraction of n; seed 0x80000000 with n 10 gives 5.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * FSeed) >> 32);
}
