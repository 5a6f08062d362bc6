#pragma once

#include "tests/support/RunProgram.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// The real vellmark-devserver binary, started with the given options. The constructor waits
// (bounded) for its "listening on" line; the destructor ends it by its pid if it still runs.
class TDevServerProcess final {
public:
    static constexpr std::chrono::seconds StartTimeout{10};

    explicit TDevServerProcess(const std::vector<std::string> &options);
    ~TDevServerProcess();
    TDevServerProcess(const TDevServerProcess &) = delete;
    TDevServerProcess &operator=(const TDevServerProcess &) = delete;

    // The printed line, without its line end; empty when none came.
    const std::string &ListeningLine() const { return FLine; }
    // 0 when no line came.
    int Port() const { return FPort; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }
    std::string Url(const std::string &target) const { return "http://" + Host() + target; }

    void Signal(int signal) const { FProcess.Signal(signal); }
    // The exit status once the process has ended by itself within timeout; empty when it still
    // runs (or was killed by a signal).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout) {
        return FProcess.WaitForExit(timeout);
    }

private:
    TChildProcess FProcess;
    std::string FLine;
    int FPort = 0;
};
