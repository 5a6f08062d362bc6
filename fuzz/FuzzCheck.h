#pragma once

#include <cstdlib>

// A broken promise of the code under test: the fuzzer reports it as a crash with its input.
inline void Check(bool condition) {
    if (!condition)
        std::abort();
}
