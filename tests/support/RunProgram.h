#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Tests run the real vellmark-tool and vellmark-devserver, and sometimes system programs, through
// these: always with an argument list (no shell) and always bounded in time.

// An owned file descriptor, closed with its owner.
class TFd final {
public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(TFd &&other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd &operator=(TFd &&other) noexcept;
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;

    int Get() const { return FFd; }
    void Close();

private:
    int FFd = -1;
};

// What one standard stream of a started program is.
enum class TStreamSetup { Inherit, Null, Pipe };

// Every field has an initializer, so designated initializers may leave any of them out.
struct TProgramSetup final {
    TStreamSetup in = TStreamSetup::Null;
    TStreamSetup out = TStreamSetup::Pipe;
    TStreamSetup err = TStreamSetup::Pipe;
    // "NAME=value" entries added to the inherited environment, replacing its entries of that name.
    std::vector<std::string> extraEnvironment{};
};

// A started program. The parent's ends of its piped streams are non-blocking and close-on-exec;
// a program still running when this ends is killed by its pid and reaped, never left behind.
class TChildProcess final {
public:
    // Throws std::system_error when the program cannot be started.
    TChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                  const TProgramSetup &setup = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    pid_t Pid() const { return FPid; }
    // The parent's end of a piped stream; closing it is the program's end of input or output.
    TFd &In() { return FIn; }
    TFd &Out() { return FOut; }
    TFd &Err() { return FErr; }

    // Sends signal unless the program has already been reaped.
    void Signal(int signal) const;
    // The exit status once the program has ended by itself within timeout; empty while it still
    // runs or when a signal ended it (see Reaped).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Reaped() const { return FReaped; }
    // SIGKILL and reap, unless already reaped.
    void Kill();

private:
    pid_t FPid = -1;
    bool FReaped = false;
    std::optional<int> FExitStatus;
    TFd FIn;
    TFd FOut;
    TFd FErr;
};

struct TRunOptions final {
    // Written to the program's standard input, which then ends; none: standard input is /dev/null.
    std::optional<std::string> input{};
    std::vector<std::string> extraEnvironment{};
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct TProgramRun final {
    int status = -1; // exit status; -1 when it did not start, a signal ended it or it timed out
    std::string out;
    std::string err;
    bool timedOut = false; // it outlived the timeout and was killed
};

// Each captured stream keeps at most this much; the rest is read and dropped, so a runaway
// program cannot exhaust the test's memory or block on a full pipe.
inline constexpr std::size_t MaxCapturedBytes = 64u << 20;

// Runs program with arguments, standard output and error captured apart (both read as they come,
// so neither can fill up and stall the program), and waits for it at most options.timeout.
TProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                       const TRunOptions &options = {});
