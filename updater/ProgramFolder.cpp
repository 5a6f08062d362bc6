#include "updater/ProgramFolder.h"

#include "updater/UpdateError.h"

#include <dirent.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

std::string ReadLink(const std::string &path) {
    std::string target(4096, '\0');
    const ssize_t size = readlink(path.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(size));
    return target;
}

} // namespace

TProgramFolder ProgramFolderOf(const std::string &dir) {
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash == std::string::npos || slash + 1 == path.size())
        throw EUpdateRefused("The program folder (" + dir + ") cannot be updated in place.");
    TProgramFolder folder;
    folder.Path = path;
    folder.Parent = slash == 0 ? "/" : path.substr(0, slash);
    folder.Name = path.substr(slash + 1);
    return folder;
}

TProgramFolder RunningProgramFolder() {
    // The kernel's answer is the real path: a link on the PATH or the working directory never
    // leads the update into another folder.
    const std::string exe = ReadLink("/proc/self/exe");
    if (exe.empty() || exe.front() != '/' || exe.ends_with(" (deleted)"))
        throw EUpdateRefused("The updater cannot tell which folder it was started from.");
    return ProgramFolderOf(exe.substr(0, exe.rfind('/')));
}

void RefuseUnlessWritable(const TProgramFolder &folder) {
    if (access(folder.Path.c_str(), W_OK) != 0 || access(folder.Parent.c_str(), W_OK) != 0)
        throw EUpdateRefused("This copy of the program (" + folder.Path +
                             ") is installed for all users and cannot be updated from here. Update it "
                             "with the system's package manager instead.");
}

std::vector<pid_t> ProcessesRunningFrom(const std::string &folder) {
    std::vector<pid_t> found;
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(opendir("/proc"), &closedir);
    if (!proc)
        return found;
    const pid_t self = getpid();
    while (const dirent *entry = readdir(proc.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == self)
            continue;
        const std::string exe = ReadLink("/proc/" + name + "/exe");
        const std::size_t slash = exe.rfind('/');
        if (slash != std::string::npos && exe.compare(0, slash, folder) == 0 && slash == folder.size())
            found.push_back(pid);
    }
    return found;
}
