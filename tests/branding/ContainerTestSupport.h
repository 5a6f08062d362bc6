/*
 * Helpers shared by the container tests. They provide a deterministic clock whose counter and tick
 * values follow fixed steps, so salts drawn from it can be reproduced. There are also conversions
 * between strings and byte vectors, a seeded pseudo-random byte pattern, and a PATH lookup for
 * external tools.
 */
#pragma once

#include "platform/Clock.h"
#include "tests/support/RunProgram.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace containertest {

using TBytes = std::vector<std::uint8_t>;

// A clock whose counter steps by a fixed amount per call, so salts are reproducible.
class TSteppingClock final : public IClock {
public:
    explicit TSteppingClock(std::uint64_t start = 0x0123456789ABCDEFull,
                            std::uint64_t step = 0x9E3779B97F4A7C15ull)
        : FNext(start), FStep(step) {}
    // Setting this to false makes PerformanceCounter return nullopt.
    bool hasCounter = true;
    std::uint32_t tick = 0x11223344u;
    std::uint32_t tickStep = 7;

    std::optional<std::uint64_t> PerformanceCounter() override {
        if (!hasCounter)
            return std::nullopt;
        const std::uint64_t value = FNext;
        // Each call returns the current value and then advances it by FStep, wrapping modulo 2^64.
        FNext += FStep;
        return value;
    }
    std::uint32_t TickCount() override {
        const std::uint32_t value = tick;
        tick += tickStep;
        return value;
    }
    TLocalTime LocalTime() override { return {}; }
    void Sleep(std::uint32_t) override {}

private:
    std::uint64_t FNext;
    std::uint64_t FStep;
};

inline TBytes ToBytes(const std::string &s) {
    return TBytes(s.begin(), s.end());
}
inline std::string ToString(const TBytes &b) {
    return std::string(b.begin(), b.end());
}

inline TBytes PatternBytes(std::size_t length, std::uint32_t seed = 1) {
    TBytes data(length);
    std::uint32_t x = seed;
    for (auto &byte : data) {
        // This is a linear congruential step modulo 2^32, and each byte is bits 16–23 of the
        // state. With seed 1, x becomes 1103527590, x >> 16 is 16838, and the byte is 198.
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return data;
}

inline std::string FindOnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    // PATH is split on ':' and empty entries are skipped. The first executable candidate is
    // returned, or an empty string when PATH is unset or nothing matches.
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace containertest
