/*
 * Starts programs with posix_spawn and runs them to completion under a deadline. TChildProcess
 * builds argv and the environment, wires each standard stream through TSpawnSetup's file actions,
 * and keeps the parent's pipe ends as TFd. RunProgram creates one child with piped output and
 * piped or null input. It then polls the three parent ends, feeding input and capturing output,
 * until all are closed or time runs out. Afterwards it waits for the exit with whatever time is
 * left, and kills the child on timeout.
 */
#include "tests/support/RunProgram.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

// The self check keeps Close from shutting the very descriptor about to be taken over.
TFd &TFd::operator=(TFd &&other) noexcept {
    if (this != &other) {
        Close();
        FFd = std::exchange(other.FFd, -1);
    }
    return *this;
}

void TFd::Close() {
    if (FFd >= 0)
        close(FFd);
    // Resetting to -1 makes Close idempotent, so a later destructor or move never closes the
    // number twice.
    FFd = -1;
}

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Owns spawn file actions and attributes so every early exit releases them.
class TSpawnSetup final {
public:
    TSpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The program starts with no blocked signals and SIGPIPE at its default, whatever this
        // thread or the test framework did to them.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        // Without these flags posix_spawn ignores the mask and the default set given above.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~TSpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    TSpawnSetup(const TSpawnSetup &) = delete;
    TSpawnSetup &operator=(const TSpawnSetup &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Connects the program's stream fd as setup says; for a pipe, returns the parent's end and keeps
// the program's end in childEnds until the program has started.
TFd ConnectStream(TSpawnSetup &spawn, int fd, TStreamSetup setup, std::vector<TFd> &childEnds) {
    const bool input = fd == STDIN_FILENO;
    if (setup == TStreamSetup::Null)
        posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null", input ? O_RDONLY : O_WRONLY, 0);
    // Inherit adds no action, so the program shares this process's stream; Null and Inherit leave
    // no parent end (an empty TFd).
    if (setup != TStreamSetup::Pipe)
        return TFd();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    TFd readEnd(ends[0]);
    TFd writeEnd(ends[1]);
    TFd &childEnd = input ? readEnd : writeEnd;
    TFd &parentEnd = input ? writeEnd : readEnd;
    // dup2 onto the standard stream clears close-on-exec there only.
    posix_spawn_file_actions_adddup2(&spawn.actions, childEnd.Get(), fd);
    // Non-blocking, so the poll loop's read and write return EAGAIN instead of stalling on a pipe
    // that is not ready.
    fcntl(parentEnd.Get(), F_SETFL, fcntl(parentEnd.Get(), F_GETFL) | O_NONBLOCK);
    // The file actions name this fd number, so it must stay open until posix_spawn has run;
    // afterwards closing the parent's copy lets a read see end of stream once the program closes
    // its own.
    childEnds.push_back(std::move(childEnd));
    return std::move(parentEnd);
}

// Holds SIGPIPE back from this thread while it feeds a program that may have stopped reading, and
// drops the one such a write raised: the write's EPIPE says the same, without killing the test.
class TSigPipeGuard final {
public:
    TSigPipeGuard() {
        sigemptyset(&FPipe);
        sigaddset(&FPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &FPipe, &FPrevious);
    }
    ~TSigPipeGuard() {
        // If SIGPIPE was already blocked before, a pending one belongs to the caller and is left
        // in place; otherwise each SIGPIPE raised while blocked is drained with a zero timeout.
        if (!sigismember(&FPrevious, SIGPIPE)) {
            const timespec now{0, 0};
            while (sigtimedwait(&FPipe, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FPrevious, nullptr);
    }
    TSigPipeGuard(const TSigPipeGuard &) = delete;
    TSigPipeGuard &operator=(const TSigPipeGuard &) = delete;

private:
    sigset_t FPipe;
    sigset_t FPrevious;
};

// Appends what fd has to text, up to the capture bound; false once the stream has ended.
bool ReadAvailable(TFd &fd, std::string &text) {
    char buffer[65536];
    const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
    // Nothing ready yet or interrupted: the stream stays open for the next poll round.
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // Zero is end of stream; any other error ends the stream too, which takes it out of the poll
    // set.
    if (got <= 0) {
        fd.Close();
        return false;
    }
    // Once text holds MaxCapturedBytes, room is 0: the chunk is still read, which keeps the pipe
    // draining, but nothing is appended.
    const std::size_t room = MaxCapturedBytes - std::min(MaxCapturedBytes, text.size());
    text.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    return true;
}

// Writes what the pipe takes of pending; closes the pipe once all is written or nobody reads.
void WriteAvailable(TFd &fd, std::string_view &pending) {
    const ssize_t wrote = write(fd.Get(), pending.data(), pending.size());
    if (wrote > 0)
        pending.remove_prefix(static_cast<std::size_t>(wrote));
    else if (wrote < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // A zero write or a hard error such as EPIPE (the program closed its input) also closes it;
    // closing the pipe is the program's end of input.
    if (pending.empty() || wrote <= 0)
        fd.Close();
}

} // namespace

TChildProcess::TChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                             const TProgramSetup &setup) {
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers stay valid because storage is not resized afterwards and outlives posix_spawn.
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentStorage = setup.extraEnvironment;
    std::vector<char *> envp;
    for (std::string &entry : environmentStorage)
        envp.push_back(entry.data());
    // Programs disagree on which of two same-named entries counts, so the inherited one goes.
    const auto replaced = [&](std::string_view entry) {
        const std::size_t equals = entry.find('=');
        // The name keeps its '=', so "PATH=/x" gives "PATH=" and does not also match an inherited
        // "PATHEXT=..."; an entry without '=' is never replaced.
        const std::string_view name = entry.substr(0, equals + 1);
        return equals != std::string_view::npos &&
               std::any_of(environmentStorage.begin(), environmentStorage.end(),
                           [&](const std::string &extra) { return extra.starts_with(name); });
    };
    for (char **entry = environ; *entry; ++entry)
        if (!replaced(*entry))
            envp.push_back(*entry);
    envp.push_back(nullptr);

    TSpawnSetup spawn;
    std::vector<TFd> childEnds;
    // Actions run in the order added: input, then output, then error.
    FIn = ConnectStream(spawn, STDIN_FILENO, setup.in, childEnds);
    FOut = ConnectStream(spawn, STDOUT_FILENO, setup.out, childEnds);
    FErr = ConnectStream(spawn, STDERR_FILENO, setup.err, childEnds);
    const int spawned =
        posix_spawn(&FPid, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), envp.data());
    if (spawned != 0)
        throw std::system_error(spawned, std::generic_category(), "cannot start " + program);
}

TChildProcess::~TChildProcess() {
    Kill();
}

void TChildProcess::Signal(int signal) const {
    // After reaping, the pid may already belong to another process, so no signal goes out.
    if (!FReaped)
        kill(FPid, signal);
}

std::optional<int> TChildProcess::WaitForExit(milliseconds timeout) {
    const auto deadline = steady_clock::now() + timeout;
    while (!FReaped) {
        int status = 0;
        // Polled with WNOHANG every 5 ms; even a zero timeout makes one check.
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        if (done == FPid) {
            FReaped = true;
            // A signal-ended program is reaped but leaves FExitStatus empty.
            if (WIFEXITED(status))
                FExitStatus = WEXITSTATUS(status);
            break;
        }
        // A waitpid error ends the wait with the program still counted as unreaped.
        if (done < 0 || steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return FExitStatus;
}

void TChildProcess::Kill() {
    if (FReaped)
        return;
    kill(FPid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait does not hang.
    waitpid(FPid, nullptr, 0);
    FReaped = true;
}

TProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                       const TRunOptions &options) {
    TProgramRun run;
    const auto deadline = steady_clock::now() + options.timeout;
    // Declared before the child, so the child is killed and reaped before the signal mask is
    // restored.
    TSigPipeGuard sigPipeGuard;
    std::optional<TChildProcess> child;
    try {
        child.emplace(program, arguments,
                      TProgramSetup{.in = options.input ? TStreamSetup::Pipe : TStreamSetup::Null,
                                    .extraEnvironment = options.extraEnvironment});
    } catch (const std::system_error &) {
        // Start failure: the default run, status -1, empty streams and no timeout.
        return run;
    }
    std::string_view pending = options.input ? std::string_view(*options.input) : std::string_view();
    // With nothing to write, closing at once lets the program see end of input immediately.
    if (pending.empty())
        child->In().Close();

    // Runs until input is fully written or refused and both outputs have ended.
    while (child->In().Get() >= 0 || child->Out().Get() >= 0 || child->Err().Get() >= 0) {
        // Rounded up, so 0.4 ms left counts as 1 ms rather than an early timeout.
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            break;
        }
        pollfd entries[3];
        TFd *owners[3];
        nfds_t count = 0;
        for (TFd *fd : {&child->In(), &child->Out(), &child->Err()}) {
            if (fd->Get() < 0)
                continue;
            entries[count] = {fd->Get(), static_cast<short>(fd == &child->In() ? POLLOUT : POLLIN), 0};
            owners[count++] = fd;
        }
        // Capped at one second, so the deadline is checked again at least that often.
        const int ready = poll(entries, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
        // EINTR retries; any other poll failure leaves the loop and falls through to the wait.
        if (ready < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (entries[i].revents == 0)
                continue;
            if (owners[i] == &child->In())
                WriteAvailable(*owners[i], pending);
            else
                ReadAvailable(*owners[i], owners[i] == &child->Out() ? run.out : run.err);
        }
    }

    if (!run.timedOut) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now());
        const std::optional<int> status = child->WaitForExit(std::max(left, milliseconds(0)));
        // Still running when the remaining time ran out counts as a timeout, and the child is
        // killed below.
        run.timedOut = !child->Reaped();
        run.status = status.value_or(-1);
    }
    if (run.timedOut)
        child->Kill();
    return run;
}
