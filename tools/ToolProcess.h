#pragma once

#include <string>
#include <vector>

// Runs the system tools the packaging steps need (dpkg-deb, dpkg-shlibdeps, strip): with an
// argument list, never through a shell, and waits for them.

struct TProcessResult {
    int status = -1; // exit status; -1 when it could not start or a signal ended it
    std::string out; // standard output, at most MaxProcessOutput bytes
    std::string err; // standard error, likewise
};

inline constexpr std::size_t MaxProcessOutput = 1u << 20;

// program is looked up in PATH when it holds no '/'; workingDir empty: this process's.
TProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &workingDir = {});
// True when program is found in PATH (or is an executable path).
bool ProgramAvailable(const std::string &program);
