#include "branding/SettingsFile.h"

#include "branding/AesLib.h"
#include "utils/FileDescriptor.h"
#include "utils/FilePaths.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText() {
    return std::strerror(errno);
}

// The decrypted text on disk: created empty and owner-only before anything is decrypted into
// it, and deleted when the reading or rewriting step ends, by an error too.
class TPlainCopy final {
public:
    explicit TPlainCopy(std::string path) : FPath(std::move(path)) {
        // A copy left behind by a crash, or anything else planted under this name, goes first:
        // the new one must be a fresh private file, not a link to somewhere else.
        if (unlink(FPath.c_str()) != 0 && errno != ENOENT)
            throw EFileError("Cannot remove the old plain copy \"" + FPath + "\": " + ErrnoText());
        const TFileDescriptor file(
            open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.Get() < 0)
            throw EFileError("Cannot create file \"" + FPath + "\": " + ErrnoText());
    }
    ~TPlainCopy() { unlink(FPath.c_str()); }
    TPlainCopy(const TPlainCopy &) = delete;
    TPlainCopy &operator=(const TPlainCopy &) = delete;

    const std::string &Path() const { return FPath; }

private:
    std::string FPath;
};

// The new container while it is written: a private temporary file beside the old one, removed
// unless Commit renamed it over the target.
class TPendingContainer final {
public:
    explicit TPendingContainer(std::string target) : FTarget(std::move(target)) {
        const std::size_t slash = FTarget.rfind('/');
        const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
        std::string pattern = DirectoryOf(FTarget) + "." + name + ".XXXXXX";
        const TFileDescriptor file(mkstemp(pattern.data()));
        if (file.Get() < 0)
            throw EFileError("Cannot create a file beside \"" + FTarget + "\": " + ErrnoText());
        FPath = pattern;
    }
    ~TPendingContainer() {
        if (!FPath.empty())
            unlink(FPath.c_str());
    }
    TPendingContainer(const TPendingContainer &) = delete;
    TPendingContainer &operator=(const TPendingContainer &) = delete;

    const std::string &Path() const { return FPath; }

    // Gives the file the old container's permissions, puts it on disk and renames it into place.
    void Commit() {
        const TFileDescriptor file(open(FPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.Get() < 0)
            throw EFileError("Cannot open file \"" + FPath + "\": " + ErrnoText());
        struct stat old {};
        if (stat(FTarget.c_str(), &old) == 0)
            fchmod(file.Get(), old.st_mode & 07777);
        if (fsync(file.Get()) != 0)
            throw EFileError("Cannot write file \"" + FPath + "\": " + ErrnoText());
        if (rename(FPath.c_str(), FTarget.c_str()) != 0)
            throw EFileError("Cannot replace \"" + FTarget + "\": " + ErrnoText());
        FPath.clear();
        // The rename itself reaches the disk with the directory; a failure here loses nothing
        // that a crash a moment earlier would not have lost.
        const std::string dir = DirectoryOf(FTarget);
        const TFileDescriptor directory(
            open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() >= 0)
            fsync(directory.Get());
    }

private:
    std::string FTarget;
    std::string FPath;
};

} // namespace

const char *DescribeOutcome(TContainerOutcome outcome) {
    switch (outcome) {
    case TContainerOutcome::Ok:
        return "the container is intact";
    case TContainerOutcome::BadCode:
        return "the authentication code does not match: the container is damaged, its text is shown as it "
               "decrypted";
    case TContainerOutcome::BadVerifier:
        return "the password verifier does not match: wrong password or a damaged header, nothing could be "
               "decrypted";
    case TContainerOutcome::Truncated:
        return "the file is too short to be a settings container";
    }
    return "unknown outcome";
}

std::string PlainCopyPathFor(const std::string &containerPath) {
    return DirectoryOf(containerPath) + PlainCopyName;
}

std::optional<TSettingsText> ReadSettingsText(const std::string &appDir) {
    return ReadSettingsContainer(appDir + SettingsFileName);
}

std::optional<TSettingsText> ReadSettingsContainer(const std::string &containerPath) {
    struct stat status {};
    if (stat(containerPath.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw EFileError("Cannot open file \"" + containerPath + "\": " + ErrnoText());
    }
    if (!S_ISREG(status.st_mode))
        throw EFileError("\"" + containerPath + "\" is not a file");
    if (static_cast<std::uint64_t>(status.st_size) > MaxSettingsBytes + 64)
        throw EFileError("File \"" + containerPath + "\" is too large");

    const TPlainCopy copy(PlainCopyPathFor(containerPath));
    TSettingsText result;
    switch (DecryptToFileStatus(containerPath, copy.Path())) {
    case TCryptStatus::Ok:
        result.Outcome = TContainerOutcome::Ok;
        break;
    case TCryptStatus::BadCode:
        result.Outcome = TContainerOutcome::BadCode;
        break;
    case TCryptStatus::BadHeader:
        result.Outcome = TContainerOutcome::BadVerifier;
        return result;
    case TCryptStatus::Truncated:
        result.Outcome = TContainerOutcome::Truncated;
        return result;
    case TCryptStatus::PasswordTooLong:
    case TCryptStatus::IoError:
        throw EFileError("Cannot decrypt \"" + containerPath + "\" into \"" + copy.Path() + "\"");
    }
    result.Text = ReadFileLinesJoined(copy.Path(), MaxSettingsBytes);
    return result;
}

void WriteSettingsContainer(const std::string &containerPath, const std::vector<std::string> &lines) {
    const TPlainCopy copy(PlainCopyPathFor(containerPath));
    WriteFileLines(copy.Path(), lines);
    TPendingContainer pending(containerPath);
    if (!EncryptToFile(copy.Path(), pending.Path()))
        throw EFileError("Cannot write file \"" + pending.Path() + "\"");
    pending.Commit();
}
