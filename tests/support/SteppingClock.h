#pragma once

#include "platform/Clock.h"

#include <cstdint>

// A clock whose tick count moves on by a fixed step at every reading, so minutes of a server's
// silence pass in a few of a client's waits. Everything else stands still.
class TSteppingClock final : public IClock {
public:
    explicit TSteppingClock(std::uint32_t stepMs) : FStep(stepMs) {}
    std::optional<std::uint64_t> PerformanceCounter() override { return 1; }
    std::uint32_t TickCount() override { return FNow += FStep; }
    TLocalTime LocalTime() override { return {2024, 5, 1, 12, 0, 0, 0}; }
    void Sleep(std::uint32_t) override {}

private:
    std::uint32_t FStep;
    std::uint32_t FNow = 0xFFFF0000u; // close to the wrap, which the client must survive
};
