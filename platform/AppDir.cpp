/*
 * Decides where files beside the executable are read and written. The constructor records whether
 * writes are redirected and whether the folder above is writable. Writes are redirected when a
 * package marker entry exists or when the effective user cannot write and search the program
 * folder. It also derives the per-user path (state root, a fixed subfolder, then the copy id of
 * the folder's real path) but creates nothing. WritableFile creates that chain on demand and
 * throws EFileError on a link, a non-folder or another user's folder. UserFile only checks the
 * same chain and answers a path solely for an existing regular file.
 */
#include "platform/AppDir.h"

#include "utils/Digest.h"
#include "utils/FileError.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string WithoutSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Creating an entry inside a folder needs both write and search permission, so both are tested.
bool UserMayWrite(const std::string &dir) {
    // The effective user decides, as it does for every write that follows.
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string HomeFolder() {
    // HOME counts only when it is absolute; otherwise the password database entry of the effective
    // user is used, and the result is empty when neither answers.
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// A folder of ours: a real folder (not a link to one) that this user owns.
enum class TDirState { Missing, Ours, Refused };

TDirState CheckOwnDir(const std::string &path, std::string *why = nullptr) {
    struct stat status {};
    // lstat, so a link is reported as a link instead of being followed; any lstat failure, not
    // just a missing entry, counts as Missing.
    if (lstat(path.c_str(), &status) != 0)
        return TDirState::Missing;
    const char *problem = nullptr;
    if (S_ISLNK(status.st_mode))
        problem = "is a symbolic link";
    else if (!S_ISDIR(status.st_mode))
        problem = "is not a folder";
    else if (status.st_uid != geteuid())
        problem = "belongs to another user";
    if (problem) {
        if (why)
            *why = "The folder \"" + path + "\" " + problem;
        return TDirState::Refused;
    }
    return TDirState::Ours;
}

void MakeOwnDir(const std::string &path) {
    // An entry that already exists is accepted here, but only if it then passes CheckOwnDir.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EFileError("Cannot create folder \"" + path + "\": " + std::strerror(errno));
    std::string why;
    if (CheckOwnDir(path, &why) != TDirState::Ours)
        throw EFileError(why);
    // Created before with a wider mode, or by a umask that kept too much: the folder holds the
    // brand's settings.
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && (status.st_mode & 077) != 0)
        chmod(path.c_str(), 0700);
}

} // namespace

std::string ApplicationDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, a file name is appended to the current directory only so
    // that parent_path gives that directory back.
    if (error)
        exe = std::filesystem::current_path() / "vellmark";
    return WithSlash(exe.parent_path().string());
}

std::string CopyIdFor(const std::string &realProgramDir) {
    // Example: "/opt/My App/" becomes "/opt/My App", the name "My_App", and the id "My_App-"
    // followed by the first 16 hex digits of the SHA-256 of "/opt/My App". Trailing slashes
    // therefore never change the id.
    const std::string path = WithoutSlash(realProgramDir);
    std::string name = std::filesystem::path(path).filename().string();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            c = '_';
    // The root "/" gives an empty name, and a leading '.' would make a hidden folder or "." or
    // ".."; both cases get the prefix "copy".
    if (name.empty() || name.front() == '.')
        name = "copy" + name;
    return name.substr(0, 64) + "-" + Sha256Hex(path).substr(0, 16);
}

std::string DefaultStateHome() {
    // XDG_STATE_HOME counts only as an absolute path; a relative value is ignored, as desktops do.
    if (const char *state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return WithoutSlash(state);
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : WithoutSlash(home) + "/.local/state";
}

TAppDirectory::TAppDirectory(std::string programDir, std::optional<bool> writable, std::string stateHome,
                             std::optional<bool> parentWritable)
    : FProgramDir(WithSlash(std::move(programDir))) {
    // Any entry of the marker's name counts, as it does for the updater.
    struct stat marker {};
    FPackageManaged = lstat(ProgramFile(PackageMarkerFileName).c_str(), &marker) == 0;
    // A package marker forces redirection whatever writable says.
    FRedirected = FPackageManaged || !writable.value_or(UserMayWrite(FProgramDir));
    const std::string folder = WithoutSlash(FProgramDir);
    const std::size_t slash = folder.rfind('/');
    // "/opt/app" gives "/opt" and "/app" gives "/"; a relative name without any slash counts as
    // having a parent that is not writable.
    FParentWritable = parentWritable.value_or(slash != std::string::npos &&
                                              UserMayWrite(slash == 0 ? "/" : folder.substr(0, slash)));
    if (stateHome.empty())
        stateHome = DefaultStateHome();
    std::error_code error;
    // The real path makes different links to one copy share one per-user folder; on failure the
    // given path is used as it is.
    std::string real = std::filesystem::weakly_canonical(FProgramDir, error).string();
    if (error || real.empty())
        real = FProgramDir;
    // With no state root the per-user paths stay empty: WritableFile then throws when redirected,
    // and UserFile answers nothing.
    if (stateHome.empty())
        return;
    FStateRoot = WithoutSlash(stateHome);
    FVellmarkDir = FStateRoot + "/vellmark";
    FCopyDir = FVellmarkDir + "/" + CopyIdFor(real);
    FUserDir = FCopyDir + "/";
}

TAppDirectory TAppDirectory::ForRunningProgram() {
    return TAppDirectory(ApplicationDirectory());
}

std::string TAppDirectory::ProgramFile(std::string_view name) const {
    return FProgramDir + std::string(name);
}

std::string TAppDirectory::WritableFile(std::string_view name) const {
    if (!FRedirected)
        return ProgramFile(name);
    if (FUserDir.empty())
        throw EFileError("No folder for this user's files: neither XDG_STATE_HOME nor a home folder is set");
    // The state root is the user's own (XDG_STATE_HOME may well be a link); below it, every
    // folder is ours, owner-only and never a link.
    std::error_code error;
    // The root and its parents are created only when missing, and made owner-only only then; an
    // existing root, even one reached through a link, is used as found.
    if (!std::filesystem::is_directory(FStateRoot, error)) {
        std::filesystem::create_directories(FStateRoot, error);
        if (error)
            throw EFileError("Cannot create folder \"" + FStateRoot + "\": " + error.message());
        chmod(FStateRoot.c_str(), 0700);
    }
    // Parent before child, since MakeOwnDir creates one level only and checks each level it is
    // given.
    MakeOwnDir(FVellmarkDir);
    MakeOwnDir(FCopyDir);
    return FUserDir + std::string(name);
}

std::optional<std::string> TAppDirectory::UserFile(std::string_view name) const {
    if (!FRedirected || FUserDir.empty())
        return std::nullopt;
    if (CheckOwnDir(FVellmarkDir) != TDirState::Ours || CheckOwnDir(FCopyDir) != TDirState::Ours)
        return std::nullopt;
    const std::string path = FUserDir + std::string(name);
    struct stat status {};
    // lstat, so a link at the file's name is never followed and counts as absent.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return path;
}
