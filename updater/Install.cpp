/*
 * Lays out an update beside the program folder and swaps it in with one atomic exchange. TInstall
 * is driven in order. Unpack writes the package through TUnpacker into the staging folder,
 * recording in FHeld, FFilesHeld and FFolderModes what the package holds. CopyIn then walks the
 * program folder and carries over every entry the package does not hold, applying folder modes
 * last. Exchange syncs the staged copy and swaps the staging and program folders with renameat2,
 * and RemoveOld deletes the old copy now under the staging name. Every path is reached relative to
 * an open directory descriptor without following links, and the free functions clean up an
 * interrupted run or probe that the exchange is supported.
 */
#include "updater/Install.h"

#include "updater/PackageArchive.h"
#include "updater/UpdateError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW with O_DIRECTORY makes the open fail when the name is a link, so no walk below ever
// leaves the tree through one.
constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Appends the text of the current errno, so callers must reach it before anything else can change
// errno.
[[noreturn]] void RefuseWithError(const std::string &what) {
    Refuse(what + ": " + std::strerror(errno) + ".");
}

// Errors that mean the exchange itself is not offered here, as against one that failed for another
// reason such as permissions.
bool Unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// error is passed in rather than read from errno because building the folder's strings can change
// errno; it is restored just before RefuseWithError reads it.
[[noreturn]] void RefuseExchange(const TProgramFolder &folder, int error) {
    if (Unsupported(error))
        Refuse("The file system of " + folder.Parent +
               " cannot exchange two folders in one step, which the update needs so that a crash never "
               "leaves a mix of the old and the new copy; nothing was changed. A copy on another file "
               "system (ext4, XFS, Btrfs, tmpfs) can be updated.");
    errno = error;
    RefuseWithError("The program folder cannot be exchanged with the new copy");
}

// Reads through a duplicate of dirFd because closedir closes the descriptor fdopendir was given,
// so the caller's dirFd stays open; an unreadable folder gives an empty list, not an error.
std::vector<std::string> EntryNames(int dirFd) {
    std::vector<std::string> names;
    const int copy = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(fdopendir(copy), &closedir);
    if (!dir) {
        // fdopendir failed and took no ownership, so the duplicate must be closed here.
        close(copy);
        return names;
    }
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Loops because write may store fewer bytes than asked; EINTR retries, and a result of zero is
// treated as a failure so the loop cannot spin.
void WriteAll(int fd, const char *data, std::size_t size, const std::string &name) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            RefuseWithError("The update cannot be written beside the program folder (" + name + ")");
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Copies the bytes of one open file into another, in the kernel where it can.
void CopyBytes(int from, int to, const std::string &name) {
    // With null offsets copy_file_range advances both files' own offsets, so when it stops with an
    // unsupported or cross-device error the read/write loop below carries on from the byte it
    // reached; each call asks for up to 1 << 30 bytes and 0 means the source is done.
    for (;;) {
        const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied == 0)
            return;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Any other error is a real failure; these four only mean the kernel path is not available
        // for this pair of files.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            RefuseWithError("The file " + name + " cannot be copied into the new copy");
        break;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(from, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            RefuseWithError("The file " + name + " cannot be read");
        if (read == 0)
            return;
        WriteAll(to, buffer, static_cast<std::size_t>(read), name);
    }
}

} // namespace

// A name that is already gone counts as removed; AT_SYMLINK_NOFOLLOW makes a link look like
// itself, so it is unlinked and never entered.
bool RemoveTree(int dirFd, const std::string &name, const std::function<void()> &afterEach) {
    struct stat status {};
    if (fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    bool removed = true;
    if (S_ISDIR(status.st_mode)) {
        const TFileDescriptor dir(openat(dirFd, name.c_str(), DirectoryFlags));
        if (dir.Get() < 0)
            return false;
        // A folder without write permission for its owner cannot be emptied until it has it.
        if ((status.st_mode & S_IRWXU) != S_IRWXU)
            (void)fchmod(dir.Get(), (status.st_mode | S_IRWXU) & 07777);
        for (const std::string &child : EntryNames(dir.Get()))
            removed = RemoveTree(dir.Get(), child, afterEach) && removed;
        // Only an empty folder can be removed, so this fails whenever any child stayed.
        removed = unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 && removed;
    } else {
        removed = unlinkat(dirFd, name.c_str(), 0) == 0;
    }
    // afterEach runs once per removed entry, children before their folder: a folder with two files
    // calls it three times.
    if (removed && afterEach)
        afterEach();
    return removed;
}

// An earlier run may have left either name, both or neither; a missing name counts as removed.
void RemoveInterruptedRun(const TProgramFolder &folder) {
    const TFileDescriptor parent(open(folder.Parent.c_str(), DirectoryFlags));
    if (parent.Get() < 0)
        RefuseWithError("The folder " + folder.Parent + " cannot be opened");
    if (!RemoveTree(parent.Get(), folder.StagingName()) || !RemoveTree(parent.Get(), folder.DownloadName()))
        Refuse("What an earlier update left in " + folder.Parent + " (" + folder.StagingName() +
               ") cannot be removed.");
}

// Probes with two fresh empty folders of the run's own names and removes both whether or not the
// exchange worked, so the real program folder is never touched.
void RefuseUnlessExchangeable(const TProgramFolder &folder) {
    const TFileDescriptor parent(open(folder.Parent.c_str(), DirectoryFlags));
    if (parent.Get() < 0)
        RefuseWithError("The folder " + folder.Parent + " cannot be opened");
    const std::string first = folder.StagingName();
    const std::string second = folder.DownloadName();
    if (mkdirat(parent.Get(), first.c_str(), 0700) != 0 || mkdirat(parent.Get(), second.c_str(), 0700) != 0) {
        // errno is saved because the clean-up unlinkat can overwrite it before the message reads
        // it; the same holds for the exchange's error below.
        const int error = errno;
        unlinkat(parent.Get(), first.c_str(), AT_REMOVEDIR);
        errno = error;
        RefuseWithError("The update cannot be prepared beside the program folder");
    }
    const int exchanged =
        renameat2(parent.Get(), first.c_str(), parent.Get(), second.c_str(), RENAME_EXCHANGE);
    const int error = errno;
    unlinkat(parent.Get(), first.c_str(), AT_REMOVEDIR);
    unlinkat(parent.Get(), second.c_str(), AT_REMOVEDIR);
    if (exchanged != 0)
        RefuseExchange(folder, error);
}

// Writes the package's entries into the staging folder. Every name is created afresh (O_EXCL) and
// no link is ever followed, so an entry can only land where its checked name says.
class TInstall::TUnpacker final : public IPackageVisitor {
public:
    explicit TUnpacker(TInstall &install) : FInstall(install) {}

    // The folder itself is made 0700 so files can be written into it; the package's mode is only
    // recorded here, replacing any default MakeFolder chose, and CopyIn applies it once everything
    // is in.
    void Directory(const TPackageEntry &entry) override {
        std::string leaf;
        const TFileDescriptor parent(OpenParent(entry.Path, leaf));
        MakeFolder(parent.Get(), leaf, entry.Path);
        FInstall.FFolderModes[entry.Path] = entry.Mode;
    }
    void BeginFile(const TPackageEntry &entry) override {
        std::string leaf;
        const TFileDescriptor parent(OpenParent(entry.Path, leaf));
        // O_EXCL makes any existing entry of that name, a file written earlier or a folder, fail
        // with EEXIST, and O_NOFOLLOW refuses a link at the leaf.
        const int fd =
            openat(parent.Get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            Refuse("The update package names " + entry.Path + " twice.");
        if (fd < 0)
            RefuseWithError("The update cannot be written beside the program folder (" + entry.Path + ")");
        // FFile and FEntry carry the open file across the FileData calls until EndFile.
        FFile = std::make_unique<TFileDescriptor>(fd);
        FEntry = entry;
        FInstall.FHeld.insert(entry.Path);
        FInstall.FFilesHeld.insert(entry.Path);
    }
    void FileData(const char *data, std::size_t size) override {
        WriteAll(FFile->Get(), data, size, FEntry.Path);
    }
    void EndFile() override {
        // The mode is set only after all bytes are written, so a read-only mode from the package
        // cannot stop the writes; close is checked because a delayed write error can show there.
        if (fchmod(FFile->Get(), FEntry.Mode) != 0 || close(FFile->Release()) != 0)
            RefuseWithError("The update cannot be written beside the program folder (" + FEntry.Path + ")");
        FFile.reset();
        // FFilesHeld has exactly one member right after the first file is complete, so the
        // Unpacking point fires once.
        if (FInstall.FFilesHeld.size() == 1)
            FInstall.Fault(EInstallPoint::Unpacking);
    }

private:
    // EEXIST is accepted because a folder can first be made on the way to a file and later be
    // named by its own entry; whether the name is already a file is decided from FFilesHeld, not
    // from the file system.
    void MakeFolder(int parent, const std::string &leaf, const std::string &path) {
        if (mkdirat(parent, leaf.c_str(), 0700) != 0 && errno != EEXIST)
            RefuseWithError("The update cannot be written beside the program folder (" + path + ")");
        if (FInstall.FFilesHeld.count(path) != 0)
            Refuse("The update package names " + path + " both as a file and as a folder.");
        // A folder made only on the way to a file gets 0755; emplace never overrides a mode
        // Directory has already recorded, while Directory's later assignment overrides this
        // default.
        if (FInstall.FHeld.insert(path).second)
            FInstall.FFolderModes.emplace(path, 0755);
    }

    // The folder that will hold path (each folder on the way made when missing), never reached
    // through a link; leaf is what remains of path. The caller owns the descriptor.
    int OpenParent(const std::string &path, std::string &leaf) {
        // Starts from a duplicate of the staging descriptor so each step owns and replaces dir the
        // same way. Example: "bin/lib/x.so" makes and opens "bin", then "bin/lib", and leaves leaf
        // "x.so"; a path without '/' returns the staging duplicate itself.
        auto dir = std::make_unique<TFileDescriptor>(fcntl(FInstall.FStaging->Get(), F_DUPFD_CLOEXEC, 0));
        std::size_t start = 0;
        for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
            const std::string part = path.substr(start, slash - start);
            MakeFolder(dir->Get(), part, path.substr(0, slash));
            auto next = std::make_unique<TFileDescriptor>(openat(dir->Get(), part.c_str(), DirectoryFlags));
            if (next->Get() < 0)
                RefuseWithError("The update cannot be written beside the program folder (" + path + ")");
            dir = std::move(next);
            start = slash + 1;
        }
        leaf = path.substr(start);
        return dir->Release();
    }

    TInstall &FInstall;
    std::unique_ptr<TFileDescriptor> FFile;
    TPackageEntry FEntry;
};

// The parent folder is opened once; every later step works relative to this descriptor.
TInstall::TInstall(TProgramFolder folder, TFaultHook fault)
    : FFolder(std::move(folder)), FFault(std::move(fault)),
      FParent(open(FFolder.Parent.c_str(), DirectoryFlags)) {
    if (FParent.Get() < 0)
        RefuseWithError("The folder " + FFolder.Parent + " cannot be opened");
}

TInstall::~TInstall() {
    // Before the exchange this is a partial new copy, after it the old copy; neither is wanted.
    if (FStagingMade && !FOldRemoved)
        RemoveTree(FParent.Get(), FFolder.StagingName());
}

void TInstall::Fault(EInstallPoint point) const {
    if (FFault)
        FFault(point);
}

void TInstall::Unpack(int packageFd, const TMessagePump &pump) {
    // Without EEXIST tolerance, a staging folder already present makes this fail rather than
    // mixing with it.
    if (mkdirat(FParent.Get(), FFolder.StagingName().c_str(), 0700) != 0)
        RefuseWithError("The new copy cannot be laid out beside the program folder (" +
                        FFolder.StagingName() + ")");
    // Set before the openat below can fail, so the destructor removes the folder even then.
    FStagingMade = true;
    FStaging = std::make_unique<TFileDescriptor>(
        openat(FParent.Get(), FFolder.StagingName().c_str(), DirectoryFlags));
    if (FStaging->Get() < 0)
        RefuseWithError("The new copy cannot be laid out beside the program folder");
    TUnpacker unpacker(*this);
    // The package's checks run inside the walk, so a refusal there leaves a partial staging folder
    // for the destructor to remove.
    WalkPackageFile(packageFd, unpacker, pump);
    // A package without the program would leave a copy that cannot start, nor update again.
    if (FFilesHeld.count(ProgramFileName) == 0)
        Refuse(std::string("The update package does not hold the program (") + ProgramFileName + ").");
    Fault(EInstallPoint::Unpacked);
}

void TInstall::CopyIn(const TMessagePump &pump) {
    // The program folder's own mode is read here and given to the staging folder at the end.
    const TFileDescriptor program(open(FFolder.Path.c_str(), DirectoryFlags));
    struct stat status {};
    if (program.Get() < 0 || fstat(program.Get(), &status) != 0)
        RefuseWithError("The program folder cannot be read");
    CopyTree(program.Get(), FStaging->Get(), "", pump);
    // Folder modes last: a folder the package makes read-only must still take the copied files.
    std::vector<std::pair<std::string, unsigned>> modes(FFolderModes.begin(), FFolderModes.end());
    std::sort(modes.begin(), modes.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &[path, mode] : modes)
        if (fchmodat(FStaging->Get(), path.c_str(), mode, 0) != 0)
            RefuseWithError("The new copy's folder " + path + " cannot be set up");
    // The copy keeps its folder's own permissions.
    if (fchmod(FStaging->Get(), status.st_mode & 07777) != 0)
        RefuseWithError("The new copy's folder cannot be set up");
    Fault(EInstallPoint::CopiedIn);
}

namespace {

// What an entry of the program folder is, for a message.
const char *KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return "a file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "a special file";
}

} // namespace

// prefix is fromDir's path relative to the program folder with a trailing '/', so path matches the
// package's normalized names such as "lib/x.so".
void TInstall::CopyTree(int fromDir, int toDir, const std::string &prefix, const TMessagePump &pump) {
    for (const std::string &name : EntryNames(fromDir)) {
        const std::string path = prefix + name;
        struct stat status {};
        if (fstatat(fromDir, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            RefuseWithError("The program folder's " + path + " cannot be read");
        // Entries the package holds are not copied: a file stays as unpacked, and a folder is only
        // entered for the user's entries inside it.
        if (FHeld.count(path) != 0) {
            const bool packageFile = FFilesHeld.count(path) != 0;
            // Replacing one kind by another would lose the copy's entry: a file, all a folder
            // holds, or a link the user made.
            if (packageFile ? !S_ISREG(status.st_mode) : !S_ISDIR(status.st_mode))
                Refuse("The program folder holds " + path + " as " + KindOf(status.st_mode) +
                       ", where the update brings a " + (packageFile ? "file" : "folder") +
                       " of that name. Move it out of the way and check for updates again; nothing was "
                       "changed.");
            // A folder both hold takes the package's files and the user's others.
            if (S_ISDIR(status.st_mode)) {
                const TFileDescriptor from(openat(fromDir, name.c_str(), DirectoryFlags));
                const TFileDescriptor to(openat(toDir, name.c_str(), DirectoryFlags));
                if (from.Get() < 0 || to.Get() < 0)
                    RefuseWithError("The program folder's " + path + " cannot be read");
                CopyTree(from.Get(), to.Get(), path + "/", pump);
            }
            continue;
        }
        if (S_ISREG(status.st_mode)) {
            const TFileDescriptor from(openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (from.Get() < 0)
                RefuseWithError("The program folder's " + path + " cannot be read");
            const TFileDescriptor to(
                openat(toDir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (to.Get() < 0)
                RefuseWithError("The file " + path + " cannot be copied into the new copy");
            CopyBytes(from.Get(), to.Get(), path);
            const timespec times[2] = {status.st_atim, status.st_mtim};
            // Mode and times are applied after the bytes; writing afterwards would change the
            // modification time just set.
            if (fchmod(to.Get(), status.st_mode & 07777) != 0 || futimens(to.Get(), times) != 0)
                RefuseWithError("The file " + path + " cannot be copied into the new copy");
        } else if (S_ISDIR(status.st_mode)) {
            if (mkdirat(toDir, name.c_str(), 0700) != 0)
                RefuseWithError("The folder " + path + " cannot be copied into the new copy");
            // Recorded like the package's folders so CopyIn applies the original mode after the
            // folder has been filled.
            FFolderModes[path] = status.st_mode & 07777;
            const TFileDescriptor from(openat(fromDir, name.c_str(), DirectoryFlags));
            const TFileDescriptor to(openat(toDir, name.c_str(), DirectoryFlags));
            if (from.Get() < 0 || to.Get() < 0)
                RefuseWithError("The program folder's " + path + " cannot be read");
            CopyTree(from.Get(), to.Get(), path + "/", pump);
        } else if (S_ISLNK(status.st_mode)) {
            // One byte more than st_size: a result filling the whole buffer means the link changed
            // since fstatat and its target may be cut short.
            std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const ssize_t size = readlinkat(fromDir, name.c_str(), target.data(), target.size());
            if (size < 0 || static_cast<std::size_t>(size) >= target.size())
                RefuseWithError("The link " + path + " cannot be read");
            target.resize(static_cast<std::size_t>(size));
            if (symlinkat(target.c_str(), toDir, name.c_str()) != 0)
                RefuseWithError("The link " + path + " cannot be copied into the new copy");
        } else {
            Refuse(
                "The program folder holds " + path +
                ", which is neither a file, a folder nor a link and cannot be carried over to the new copy.");
        }
        // Fires CopyingIn once, after the first entry really copied; skipped package entries never
        // reach here.
        if (!FFirstCopied) {
            FFirstCopied = true;
            Fault(EInstallPoint::CopyingIn);
        }
        if (pump)
            pump();
    }
}

void TInstall::Exchange(const std::function<void()> &lastCheck) {
    // A crash of the machine right after the exchange must find the new files' bytes on disk.
    if (syncfs(FStaging->Get()) != 0)
        RefuseWithError("The new copy cannot be written to disk");
    // lastCheck runs after the sync and before the exchange, so it sees the finished staged copy
    // and a throw from it still leaves the program folder untouched.
    if (lastCheck)
        lastCheck();
    Fault(EInstallPoint::Exchanging);
    // Afterwards the staging name holds the old copy and the program folder's name the new one.
    if (renameat2(FParent.Get(), FFolder.StagingName().c_str(), FParent.Get(), FFolder.Name.c_str(),
                  RENAME_EXCHANGE) != 0)
        RefuseExchange(FFolder, errno);
    FExchanged = true;
    (void)fsync(FParent.Get());
    Fault(EInstallPoint::Exchanged);
}

void TInstall::RemoveOld() {
    bool first = true;
    // first turns false at the first removed entry, so RemovingOld fires once; when any part
    // stays, FOldRemoved stays false and the destructor tries the removal again, while Removed
    // fires either way.
    FOldRemoved = RemoveTree(FParent.Get(), FFolder.StagingName(), [&] {
        if (std::exchange(first, false))
            Fault(EInstallPoint::RemovingOld);
    });
    Fault(EInstallPoint::Removed);
}
