/*
 * Reads, decrypts and writes the encrypted settings container, and replaces any small file
 * atomically. Reading stats the path first, so a missing file gives nothing while any other
 * failure throws. DecryptSettings maps the crypto status to an outcome, records the first NUL,
 * checks the size and rejoins the lines with CR LF. Writing encrypts the joined lines and hands
 * them to TPendingFile, whose calls must come in order: construct, Write, Commit. If Commit does
 * not finish, its destructor removes the temporary file.
 */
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

// This reads errno when it is called, so it is used right after the failing system call.
std::string ErrnoText() {
    return std::strerror(errno);
}

// The new file while it is written: a private temporary file beside the old one, removed unless
// Commit renamed it over the target.
class TPendingFile final {
public:
    // The temporary name is the target's directory part, a dot, the target's name and six Xs that
    // mkostemp replaces. Creating it beside the target lets the later rename replace the target in
    // one step.
    explicit TPendingFile(std::string target) : FTarget(std::move(target)) {
        const std::size_t slash = FTarget.rfind('/');
        const std::string name = slash == std::string::npos ? FTarget : FTarget.substr(slash + 1);
        std::string pattern = DirectoryOf(FTarget) + "." + name + ".XXXXXX";
        TFileDescriptor file(mkostemp(pattern.data(), O_CLOEXEC));
        if (file.Get() < 0)
            throw EFileError("Cannot create a file beside \"" + FTarget + "\": " + ErrnoText());
        // FPath is set only once the descriptor is valid, so the destructor unlinks only a file
        // this object created.
        FPath = pattern;
        FFile = std::make_unique<TFileDescriptor>(file.Release());
    }
    // A non-empty FPath means Commit did not finish, so an exception from Write or Commit removes
    // the partial file and leaves the target as it was.
    ~TPendingFile() {
        if (!FPath.empty())
            unlink(FPath.c_str());
    }
    TPendingFile(const TPendingFile &) = delete;
    TPendingFile &operator=(const TPendingFile &) = delete;

    void Write(std::string_view bytes) {
        while (!bytes.empty()) {
            // Partial writes advance the view and EINTR retries. A zero-byte write counts as
            // failure, so the loop cannot spin forever.
            const ssize_t written = write(FFile->Get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw EFileError("Cannot write file \"" + FPath + "\": " + ErrnoText());
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Gives the file the old one's permissions, puts it on disk and renames it into place.
    void Commit() {
        struct stat old {};
        // When the target does not exist, the file keeps mkostemp's owner-only mode; a failed
        // fchmod is ignored.
        if (stat(FTarget.c_str(), &old) == 0)
            fchmod(FFile->Get(), old.st_mode & 07777);
        // The data is flushed before the rename, so the new name never points at unwritten
        // content.
        if (fsync(FFile->Get()) != 0)
            throw EFileError("Cannot write file \"" + FPath + "\": " + ErrnoText());
        FFile.reset();
        if (rename(FPath.c_str(), FTarget.c_str()) != 0)
            throw EFileError("Cannot replace \"" + FTarget + "\": " + ErrnoText());
        // After the rename the temporary name no longer exists; clearing it stops the destructor
        // from unlinking anything.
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
    std::unique_ptr<TFileDescriptor> FFile;
};

// PasswordTooLong, IoError and any value outside the switch throw EFileError naming what, instead
// of returning an outcome.
TContainerOutcome OutcomeOf(TCryptStatus status, const std::string &what) {
    switch (status) {
    case TCryptStatus::Ok:
        return TContainerOutcome::Ok;
    case TCryptStatus::BadCode:
        return TContainerOutcome::BadCode;
    case TCryptStatus::BadHeader:
        return TContainerOutcome::BadVerifier;
    case TCryptStatus::Truncated:
        return TContainerOutcome::Truncated;
    case TCryptStatus::PasswordTooLong:
    case TCryptStatus::IoError:
        break;
    }
    throw EFileError("Cannot decrypt " + what);
}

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

std::optional<std::string> ReadContainerBytes(const std::string &containerPath) {
    struct stat status {};
    // Only ENOENT and ENOTDIR mean "no file"; a permission error throws, and so does a directory
    // or device below.
    if (stat(containerPath.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        throw EFileError("Cannot open file \"" + containerPath + "\": " + ErrnoText());
    }
    if (!S_ISREG(status.st_mode))
        throw EFileError("\"" + containerPath + "\" is not a file");
    return ReadFileBytes(containerPath, MaxContainerBytes);
}

TSettingsText DecryptSettings(std::string_view container) {
    std::string plain;
    TSettingsText result;
    result.Outcome = OutcomeOf(DecryptContainerBytes(container, plain), "the settings container");
    // BadVerifier and Truncated return here, with an empty Text and no NulOffset.
    if (!ContainerDecrypted(result.Outcome))
        return result;
    // Only the position of the first NUL is recorded here; the full plaintext goes on to
    // JoinLinesCrLf.
    if (const std::size_t nul = plain.find('\0'); nul != std::string::npos)
        result.NulOffset = nul;
    // A text of lone line ends doubles when joined with CR LF; the reader of a file on disk
    // refused such a size too.
    if (plain.size() > MaxSettingsBytes)
        throw EFileError("The settings text is too large");
    result.Text = JoinLinesCrLf(plain);
    return result;
}

std::optional<TSettingsText> ReadSettingsContainer(const std::string &containerPath) {
    const std::optional<std::string> bytes = ReadContainerBytes(containerPath);
    if (!bytes)
        return std::nullopt;
    return DecryptSettings(*bytes);
}

void WriteSettingsContainer(const std::string &containerPath, const std::vector<std::string> &lines) {
    const std::optional<std::string> container = EncryptContainerBytes(JoinLinesCrLf(lines));
    // Encryption failure throws before any file is created, so the old container stays untouched.
    if (!container)
        throw EFileError("Cannot encrypt the settings for \"" + containerPath + "\"");
    ReplaceFileAtomically(containerPath, *container);
}

void ReplaceFileAtomically(const std::string &path, std::string_view bytes) {
    // The pending file must be written and committed in this order; an exception at either step
    // leaves the destructor to remove it.
    TPendingFile pending(path);
    pending.Write(bytes);
    pending.Commit();
}
