#pragma once

#include <optional>
#include <string>
#include <string_view>

// The directory of the running executable, with a trailing '/', resolved through /proc/self/exe:
// a link on the PATH leads to the real folder.
std::string ApplicationDirectory();

// A package of the system's package manager puts this file into the program folder it installs:
// the folder is the package manager's, so the program writes nothing there and updates come from
// the package manager, whoever runs the program (root included). Its first line names the package.
inline constexpr const char *PackageMarkerFileName = "installed-by-package";

// Every path beside the executable comes from here. The program folder holds what the brand ships
// (settings, skin, icon, banners, updater). The files the program writes there (the rewritten
// settings, result pages, the update information) go to a per-user folder of this copy instead
// when the user cannot write the program folder, as with an install for all users, and reads of
// such files look there first: what the original platform does for programs in a protected folder.
class TAppDirectory final {
public:
    // programDir: the folder, a trailing '/' added when missing. writable: whether the user may
    // write it; tested when not given; a folder holding PackageMarkerFileName (any kind of entry)
    // counts as not writable either way. stateHome: the per-user state root; empty: from the
    // environment ($XDG_STATE_HOME, else ~/.local/state). parentWritable: whether the user may
    // write the folder above; tested when not given.
    explicit TAppDirectory(std::string programDir, std::optional<bool> writable = std::nullopt,
                           std::string stateHome = {}, std::optional<bool> parentWritable = std::nullopt);
    static TAppDirectory ForRunningProgram();

    const std::string &ProgramDir() const { return FProgramDir; }
    // True when written files go to the per-user folder.
    bool Redirected() const { return FRedirected; }
    // True when the system's package manager installed the copy (PackageMarkerFileName).
    bool PackageManaged() const { return FPackageManaged; }
    // True when the updater can replace the copy, by the rules it applies itself: not redirected,
    // and the folder above writable, since the new copy is laid out beside this one.
    bool UpdaterCanReplace() const { return !FRedirected && FParentWritable; }
    // "<state root>/vellmark/<copy id>/": the copy id comes from the program folder's real path, so
    // two copies never share one. Not created until something is written.
    const std::string &UserDir() const { return FUserDir; }

    // A file the program only reads (brand files, the updater): in the program folder.
    std::string ProgramFile(std::string_view name) const;
    // Where the program writes name: the program folder, or the per-user folder, created
    // owner-only (0700) first. Throws EFileError when the per-user folder or a folder above it in
    // "vellmark/" is a symbolic link, not a folder, or someone else's.
    std::string WritableFile(std::string_view name) const;
    // Where the program reads a file it has written, when redirected: the per-user file, when it
    // exists as a regular file in a per-user folder that passes the checks above (a link is never
    // followed). Every such read looks here first.
    std::optional<std::string> UserFile(std::string_view name) const;

private:
    std::string FProgramDir;
    std::string FUserDir;   // ends with '/'
    std::string FStateRoot; // the folders of the path to it, without their trailing '/'
    std::string FVellmarkDir;
    std::string FCopyDir;
    bool FPackageManaged = false;
    bool FRedirected = false;
    bool FParentWritable = false;
};

// The folder name of a copy: its real path's last part (letters, digits, '.', '_' and '-' only)
// and 16 hex digits of the path's SHA-256.
std::string CopyIdFor(const std::string &realProgramDir);
// $XDG_STATE_HOME when it is an absolute path, else the home folder + "/.local/state".
std::string DefaultStateHome();
