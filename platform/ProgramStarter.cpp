/*
 * Starts programs without a shell. The name is resolved in PATH in the parent; then a child starts
 * a new session and forks again, exiting at once so the program is not this process's child. A
 * close-on-exec pipe tells the parent the outcome: a successful exec closes it empty, a failure
 * writes errno into it. TXdgShellOpener passes each target to xdg-open through the starter it was
 * given.
 */
#include "platform/ProgramStarter.h"

#include "utils/UUtils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class TForkProgramStarter final : public IProgramStarter {
public:
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override {
        const std::string resolved = FindProgram(program);
        if (resolved.empty())
            return false;

        std::vector<std::string> storage;
        storage.reserve(arguments.size() + 1);
        // argv[0] is the name as given, not the resolved path.
        storage.push_back(program);
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        std::vector<char *> argv;
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);

        // The grandchild reports a failed exec through this pipe; a clean exec closes it.
        int report[2];
        // O_CLOEXEC is what closes the write end on a successful exec.
        if (pipe2(report, O_CLOEXEC) != 0)
            return false;

        const pid_t child = fork();
        if (child < 0) {
            close(report[0]);
            close(report[1]);
            return false;
        }
        if (child == 0) {
            // Double fork: the program is adopted by init, so we never leave a zombie.
            setsid();
            // If this second fork fails, control falls through and its errno is reported.
            const pid_t grandchild = fork();
            if (grandchild > 0)
                _exit(0);
            if (grandchild == 0)
                execv(resolved.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t n = write(report[1], &error, sizeof error);
            _exit(127);
        }
        // The parent's own write end must be closed, or the read below would never see end of
        // file.
        close(report[1]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t n;
        do {
            n = read(report[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        close(report[0]);
        // Zero bytes means exec closed the pipe; errno bytes or a read error mean failure.
        return n == 0;
    }
};

} // namespace

std::string FindProgram(const std::string &program) {
    // Resolved in the parent, so a started program's child only has to call execv.
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // "<=" keeps a trailing empty entry: with PATH "/usr/bin:", a name x is tried as "/usr/bin/x"
    // and then "./x".
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        // An empty PATH entry means the current directory.
        const std::filesystem::path dir = end > start ? dirs.substr(start, end - start) : std::string(".");
        const std::string candidate = (dir / program).string();
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

IProgramStarter &SystemProgramStarter() {
    static TForkProgramStarter starter;
    return starter;
}

bool TXdgShellOpener::Open(const std::string &target) {
    return FStarter.Start("xdg-open", {DesktopTarget(target)});
}

IShellOpener &SystemShellOpener() {
    static TXdgShellOpener opener(SystemProgramStarter());
    return opener;
}
