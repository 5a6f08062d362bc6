/*
 * Runs a program as a child process without a shell and collects its exit status and its output.
 * Standard input reads /dev/null, while standard output and error go to two files in a temporary
 * directory that are read back only after the child has exited. The wait polls every 5 ms for up
 * to 60 seconds. A child still running then is killed and reaped, and the run reports status -1
 * with empty output.
 */
#pragma once

#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// The POSIX process environment, passed on unchanged so the child sees the test's variables.
extern char **environ;

namespace tooltest {

struct TToolRun {
    int status = -1; // exit status; -1 when it did not finish in time or did not start
    std::string out;
    std::string err;
};

// Runs program with arguments (no shell), stdout and stderr captured through files.
inline TToolRun RunCaptured(const std::string &program, const std::vector<std::string> &arguments) {
    TTempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    // argv[0] is the program path itself; storage must outlive the spawn because argv holds
    // pointers into its strings, and the list ends with the null pointer that exec requires.
    std::vector<std::string> storage = arguments;
    storage.insert(storage.begin(), program);
    std::vector<char *> argv;
    for (auto &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does no PATH lookup, so program must be a path; a nonzero result means nothing
    // started, and the run keeps status -1.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    TToolRun run;
    if (spawned != 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait after SIGKILL reaps the child, so no zombie stays behind.
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal also reports -1, the same as a timeout.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

} // namespace tooltest
