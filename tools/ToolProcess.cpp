/*
 * Starts a program with posix_spawnp, with standard input from /dev/null and standard output and
 * error each on its own pipe. It then reads both pipes until they close, and reaps the child for
 * its exit status. TPipeEnd owns each pipe end, so every early return closes whatever was opened.
 * Drain keeps at most MaxProcessOutput bytes per stream but goes on reading past that, so the
 * child is never left blocked on a full pipe.
 */
#include "tools/ToolProcess.h"

#include "platform/ProgramStarter.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Closes a descriptor it owns when it goes.
class TPipeEnd final {
public:
    explicit TPipeEnd(int fd = -1) : FFd(fd) {}
    ~TPipeEnd() { Close(); }
    TPipeEnd(const TPipeEnd &) = delete;
    TPipeEnd &operator=(const TPipeEnd &) = delete;
    int Get() const { return FFd; }
    // Resetting to -1 means a second Close, or the destructor after an explicit Close, cannot
    // close a descriptor number that has since been reused.
    void Close() {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

// Reads what fd has into text, keeping at most the bound; false once it has ended.
bool Drain(TPipeEnd &fd, std::string &text) {
    char buffer[65536];
    const ssize_t got = read(fd.Get(), buffer, sizeof buffer);
    // An interrupted or empty read is not the end: the stream stays open and poll is asked again.
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    // Zero is end of file, once every writer has closed. Any other error also ends the stream, so
    // the loop cannot spin on a broken descriptor.
    if (got <= 0) {
        fd.Close();
        return false;
    }
    // room is what is left under the bound. With 1048000 bytes held and 1000 read, room is 576, so
    // 576 are kept; at the bound room is 0 and reads are dropped.
    const std::size_t room = MaxProcessOutput - std::min(MaxProcessOutput, text.size());
    text.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    return true;
}

} // namespace

bool ProgramAvailable(const std::string &program) {
    const std::string found = FindProgram(program);
    return !found.empty() && access(found.c_str(), X_OK) == 0;
}

TProcessResult RunProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::string &workingDir) {
    TProcessResult result;
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these ends out of the exec'd image. The dup2 actions give the child its own
    // copies on 1 and 2, which do not carry that flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    TPipeEnd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    TPipeEnd errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that reads input gets end of file instead of waiting on this process's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write ends must close here. A read only sees end of file once every writer is
    // closed, so keeping them would make the loop below wait forever.
    outWrite.Close();
    errWrite.Close();
    if (spawned != 0)
        return result;

    // Both streams at once, so neither can fill up and stall the program.
    bool outOpen = true;
    bool errOpen = true;
    while (outOpen || errOpen) {
        // poll ignores a negative descriptor, so a finished stream drops out without the array
        // being rebuilt.
        pollfd fds[2] = {{outOpen ? outRead.Get() : -1, POLLIN, 0},
                         {errOpen ? errRead.Get() : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (outOpen && fds[0].revents != 0)
            outOpen = Drain(outRead, result.out);
        if (errOpen && fds[1].revents != 0)
            errOpen = Drain(errRead, result.err);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}
