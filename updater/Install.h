#pragma once

#include "platform/MessagePump.h"
#include "updater/ProgramFolder.h"
#include "utils/FileDescriptor.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The points of an install where a crash can strike. The fault hook is called at each, so tests
// can end the process there (or throw) and see what the next start finds.
enum class EInstallPoint {
    Unpacking,   // the first file of the package lies in the staging folder
    Unpacked,    // the whole package lies there
    CopyingIn,   // the first of the copy's own files has been copied in
    CopiedIn,    // the staging folder holds the whole new copy
    Exchanging,  // just before the folders are exchanged
    Exchanged,   // just after: the program folder holds the new copy
    RemovingOld, // the first entry of the old copy is gone
    Removed      // the old copy is gone
};
using TFaultHook = std::function<void(EInstallPoint point)>;

// Removes what an interrupted run left beside the folder: the staging folder (a partial new copy,
// or the old copy after the exchange) and the download. Throws EUpdateRefused when it cannot.
void RemoveInterruptedRun(const TProgramFolder &folder);

// Throws EUpdateRefused unless the file system beside the folder can exchange two folders in one
// step, which the install needs so that a crash never leaves a mix of old and new. Tried on two
// folders of the run's own names, gone again at once (or removed by the next run's clean-up).
void RefuseUnlessExchangeable(const TProgramFolder &folder);

// One install, in the order the updater runs it. The program folder changes in one step only,
// Exchange(); until then a failure (an exception from any member) leaves the folder as it was and
// the destructor removes the staging folder.
class TInstall final {
public:
    TInstall(TProgramFolder folder, TFaultHook fault = {});
    ~TInstall();
    TInstall(const TInstall &) = delete;
    TInstall &operator=(const TInstall &) = delete;

    // Unpacks the verified package (read from packageFd's current position) into a fresh staging
    // folder beside the program folder. Throws EUpdateRefused for a package it will not install,
    // including one that does not hold the program.
    void Unpack(int packageFd, const TMessagePump &pump = {});
    // Copies into the staging folder, unchanged, every entry of the program folder that the
    // package does not hold: the brand's files and whatever else the user keeps there.
    void CopyIn(const TMessagePump &pump = {});
    // Makes sure the staged copy is on disk, runs lastCheck (an exception from it leaves the folder
    // as it was), then exchanges the two folders atomically.
    void Exchange(const std::function<void()> &lastCheck = {});
    // Removes the old copy, now in the staging folder's place. A failure here leaves it for the
    // next run to remove; the new copy is in place either way.
    void RemoveOld();

    bool Exchanged() const { return FExchanged; }

private:
    class TUnpacker;
    void Fault(EInstallPoint point) const;
    void CopyTree(int fromDir, int toDir, const std::string &prefix, const TMessagePump &pump);

    TProgramFolder FFolder;
    TFaultHook FFault;
    TFileDescriptor FParent;
    std::unique_ptr<TFileDescriptor> FStaging;
    bool FStagingMade = false;
    bool FExchanged = false;
    bool FOldRemoved = false;
    std::set<std::string> FHeld;                  // paths the package holds, files and folders
    std::set<std::string> FFilesHeld;             // the files among them
    std::map<std::string, unsigned> FFolderModes; // set once everything is in
    bool FFirstCopied = false;
};

// Removes name inside dirFd with everything below it, never following a link. False when any
// part could not be removed; afterEach runs after each entry removed.
bool RemoveTree(int dirFd, const std::string &name, const std::function<void()> &afterEach = {});
