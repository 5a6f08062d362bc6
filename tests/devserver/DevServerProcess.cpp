#include "tests/devserver/DevServerProcess.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::string_view Prefix = "listening on http://127.0.0.1:";

// Reads up to the first line end from fd, for at most timeout.
std::string ReadFirstLine(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (line.find('\n') == std::string::npos && line.size() < 4096) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue; // the pipe is non-blocking
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

} // namespace

// Its standard input and error stay the test's, so what it reports shows in the test's log.
TDevServerProcess::TDevServerProcess(const std::vector<std::string> &options)
    : FProcess(VELLMARK_DEVSERVER, options, {.in = TStreamSetup::Inherit, .err = TStreamSetup::Inherit}) {
    FLine = ReadFirstLine(FProcess.Out().Get(), StartTimeout);
    FProcess.Out().Close();
    if (FLine.starts_with(Prefix) && FLine.ends_with("/"))
        FPort = std::atoi(FLine.c_str() + Prefix.size());
}

// Asked to stop first, as a user would; the process object kills it if it does not.
TDevServerProcess::~TDevServerProcess() {
    FProcess.Signal(SIGTERM);
    FProcess.WaitForExit(std::chrono::seconds(10));
}
