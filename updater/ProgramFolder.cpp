#include "updater/ProgramFolder.h"

#include "updater/UpdateError.h"
#include "utils/FileDescriptor.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *PackageNameFirst = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr const char *PackageNameRest = "abcdefghijklmnopqrstuvwxyz0123456789+-.";

std::string ReadLink(const std::string &path) {
    std::string target(4096, '\0');
    const ssize_t size = readlink(path.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(size));
    return target;
}

// Whether a Debian package laid the folder out, and then its name (empty when the marker's first
// line is no package name). Any entry of the marker's name counts; a link is never followed.
std::optional<std::string> InstallingPackage(const TProgramFolder &folder) {
    const std::string marker = folder.Path + "/" + PackageMarkerFileName;
    struct stat status {};
    if (lstat(marker.c_str(), &status) != 0)
        return std::nullopt;
    std::string line(64, '\0');
    const TFileDescriptor fd(S_ISREG(status.st_mode) ? open(marker.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                                                     : -1);
    const ssize_t size = fd.Get() < 0 ? 0 : read(fd.Get(), line.data(), line.size());
    line.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const std::string name = line.substr(0, line.find('\n'));
    // Debian's rule for a package's name; anything else is not shown.
    const bool isName = name.size() >= 2 && name.find_first_not_of(PackageNameFirst) != 0 &&
                        name.find_first_not_of(PackageNameRest) == std::string::npos;
    return isName ? name : std::string();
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

void RefuseUnlessUpdatable(const TProgramFolder &folder) {
    const std::string advice = " and cannot be updated from here. Update it with the system's package "
                               "manager instead.";
    if (const std::optional<std::string> package = InstallingPackage(folder))
        Refuse("This copy of the program (" + folder.Path + ") is installed by the Debian package" +
               (package->empty() ? "" : " " + *package) + advice);
    // Judged for the effective user, as the program judges where it may write.
    if (faccessat(AT_FDCWD, folder.Path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Refuse("This copy of the program (" + folder.Path + ") is installed for all users" + advice);
    if (faccessat(AT_FDCWD, folder.Parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        Refuse("The update is laid out beside this copy's folder (" + folder.Path +
               ") and then exchanged with it, so the folder above it (" + folder.Parent +
               ") must be writable as well. Nothing was changed.");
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
