#pragma once

#include "platform/AppDir.h" // PackageMarkerFileName

#include <string>
#include <sys/types.h>
#include <vector>

// The program's executable, the one the updater waits for and starts again.
inline constexpr const char *ProgramFileName = "vellmark";

// The folder of a copy, as the updater works on it: a real path, no trailing '/'.
struct TProgramFolder {
    std::string Path;   // "/home/u/forums"
    std::string Parent; // "/home/u"
    std::string Name;   // "forums"

    std::string Program() const { return Path + "/" + ProgramFileName; }
    // What an update keeps beside the folder while it runs; named after the folder, so each copy
    // has its own and the next run knows what an interrupted one left.
    std::string StagingName() const { return "." + Name + ".vellmark-update"; }
    std::string DownloadName() const { return "." + Name + ".vellmark-update.part"; }
};

// The folder of dir (a real path of a folder that is not the root). Throws EUpdateRefused.
TProgramFolder ProgramFolderOf(const std::string &dir);
// The folder of the running executable, read from /proc/self/exe: where the updater was started
// from, never the working directory. Throws EUpdateRefused.
TProgramFolder RunningProgramFolder();

// Throws EUpdateRefused, with the advice to use the system's package manager, for a folder a Debian
// package installed (whoever runs the updater, root included) or one the effective user cannot
// write; and for a folder in one the user cannot write, where the new copy is laid out.
void RefuseUnlessUpdatable(const TProgramFolder &folder);

// The processes, other than this one, whose executable lies in folder; those of other users that
// cannot be inspected are not seen.
std::vector<pid_t> ProcessesRunningFrom(const std::string &folder);
