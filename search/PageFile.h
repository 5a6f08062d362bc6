#pragma once

#include "utils/ByteBlock.h"

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/types.h>

// Result pages are a few hundred kilobytes; anything far larger is not a page worth scanning.
inline constexpr std::size_t MaxPageBytes = 32u << 20;

// A saved result page as the scan sees it: lines joined with CR LF, cut at the first NUL, read
// once into the block that the page buffer takes over. Throws EFileError when the file cannot be
// read or holds more than maxBytes.
TByteBlock ReadPageFile(const std::string &path, std::size_t maxBytes = MaxPageBytes);

// The download file: a stream buffer that creates the file and refuses to grow it beyond maxBytes,
// so a hostile server cannot fill the disk. Refused writes throw EFileError, which the owning
// std::ostream turns into its bad state (and rethrows when asked to). The file is read back
// through the descriptor that wrote it, never by its name: whatever another process (or a second
// instance of this program) puts under the name meanwhile is neither read nor removed.
class TDownloadFile final : public std::streambuf {
public:
    // Replaces a file of that name by a new private one, created exclusively and without following
    // a link. Throws EFileError when the file cannot be created.
    TDownloadFile(const std::string &path, std::size_t maxBytes);
    ~TDownloadFile() override;
    TDownloadFile(const TDownloadFile &) = delete;
    TDownloadFile &operator=(const TDownloadFile &) = delete;

    // Writes what is buffered; throws EFileError on a write error. The file stays open for
    // reading back; later writes are refused.
    void Finish();
    // Drops what is buffered and refuses further writes and reads: for a download that failed
    // anyway. The file stays open until Remove or the end, so its identity stays its own.
    void Discard() noexcept;
    bool TooLarge() const { return FTooLarge; }

    // The finished file as ReadPageFile reads a page, or its bytes as written; throws EFileError
    // when it holds more than maxBytes or was discarded.
    TByteBlock ReadBackPage(std::size_t maxBytes) const;
    std::string ReadBackBytes(std::size_t maxBytes) const;
    // Closes and removes the name, but only while it still names this file (same device and
    // inode): a file put there by someone else stays.
    void Remove() noexcept;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *data, std::streamsize count) override;
    int sync() override;

private:
    void CheckRoom(std::size_t more);
    void Flush();
    void WriteAll(const char *data, std::size_t size);
    void Close() noexcept;

    int ReadableFd() const;

    std::string FPath;
    std::size_t FMaxBytes;
    std::size_t FWritten = 0; // bytes already written to the file
    int FFd = -1;
    bool FFinished = false;
    bool FDiscarded = false;
    dev_t FDevice = 0; // the file's identity, for removing only this file
    ino_t FInode = 0;
    bool FTooLarge = false;
    std::unique_ptr<char[]> FBuffer;
};
