#include "search/PageFile.h"

#include "utils/FileError.h"
#include "utils/TextLines.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

} // namespace

TByteBlock ReadPageFile(const std::string &path, std::size_t maxBytes) {
    return ReadFileLinesJoinedBlock(path, maxBytes);
}

TDownloadFile::TDownloadFile(const std::string &path, std::size_t maxBytes)
    : FPath(path), FMaxBytes(maxBytes), FBuffer(std::make_unique_for_overwrite<char[]>(BufferSize)) {
    // A file of this name left behind goes first; the new one is created afresh and never through
    // a link, so nothing planted under the name can redirect the download into another file. A
    // name that cannot be removed makes the exclusive create below fail.
    unlink(path.c_str());
    FFd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd < 0)
        throw EFileError("Cannot create file \"" + path + "\": " + std::strerror(errno));
    struct stat status {};
    if (fstat(FFd, &status) != 0) {
        const int error = errno;
        close(FFd);
        unlink(path.c_str()); // just created, and not yet handed to anyone
        throw EFileError("Cannot create file \"" + path + "\": " + std::strerror(error));
    }
    FDevice = status.st_dev;
    FInode = status.st_ino;
    setp(FBuffer.get(), FBuffer.get() + BufferSize);
}

TDownloadFile::~TDownloadFile() {
    Close();
}

void TDownloadFile::Finish() {
    if (FFd < 0 || FFinished || FDiscarded)
        return;
    Flush();
    FFinished = true;
    setp(nullptr, nullptr);
}

void TDownloadFile::Discard() noexcept {
    FDiscarded = true;
    setp(nullptr, nullptr);
}

void TDownloadFile::Close() noexcept {
    if (FFd >= 0)
        close(FFd);
    FFd = -1;
    setp(nullptr, nullptr);
}

int TDownloadFile::ReadableFd() const {
    if (FFd < 0 || !FFinished || FDiscarded)
        throw EFileError("Cannot read file \"" + FPath + "\": the download did not finish");
    return FFd;
}

TByteBlock TDownloadFile::ReadBackPage(std::size_t maxBytes) const {
    return ReadDescriptorLinesJoinedBlock(ReadableFd(), FPath, maxBytes);
}

std::string TDownloadFile::ReadBackBytes(std::size_t maxBytes) const {
    return ReadDescriptorBytes(ReadableFd(), FPath, maxBytes);
}

void TDownloadFile::Remove() noexcept {
    Discard();
    struct stat status {};
    // The name is looked at, not followed: a link put there is someone else's, as is another file.
    // Compared while the file is still open, so its inode number cannot yet belong to another.
    if (FFd >= 0 && lstat(FPath.c_str(), &status) == 0 && status.st_dev == FDevice && status.st_ino == FInode)
        unlink(FPath.c_str());
    Close();
}

void TDownloadFile::WriteAll(const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(FFd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw EFileError("Cannot write file \"" + FPath + "\": " + std::strerror(errno));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void TDownloadFile::CheckRoom(std::size_t more) {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending > FMaxBytes - FWritten || more > FMaxBytes - FWritten - pending) {
        FTooLarge = true;
        throw EFileError("File \"" + FPath + "\" is too large");
    }
}

void TDownloadFile::Flush() {
    CheckRoom(0);
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    setp(FBuffer.get(), FBuffer.get() + BufferSize);
    if (pending > 0)
        WriteAll(FBuffer.get(), pending);
    FWritten += pending;
}

std::streamsize TDownloadFile::xsputn(const char *data, std::streamsize count) {
    if (FFd < 0 || FFinished || FDiscarded || count < 0)
        return 0;
    const auto size = static_cast<std::size_t>(count);
    CheckRoom(size);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), data, size);
        pbump(static_cast<int>(size));
        return count;
    }
    Flush();
    if (size >= BufferSize) {
        WriteAll(data, size);
        FWritten += size;
    } else {
        std::memcpy(pptr(), data, size);
        pbump(static_cast<int>(size));
    }
    return count;
}

TDownloadFile::int_type TDownloadFile::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int TDownloadFile::sync() {
    if (FFd < 0 || FFinished || FDiscarded)
        return -1;
    Flush();
    return 0;
}
