#pragma once

#include "platform/MessagePump.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a package may hold: a gzip-compressed tar archive (ustar or pax) of the program's files at
// its root. Anything beyond these bounds is refused rather than cut.
inline constexpr std::size_t MaxPackageEntries = 10000;
inline constexpr std::uint64_t MaxUnpackedBytes = 1ull << 30;

// One checked entry: a relative path without "." or empty parts, never naming a brand file.
struct TPackageEntry {
    std::string Path;
    bool Directory = false;
    unsigned Mode = 0; // permission bits only
};

// Receives the entries of a package in archive order; any member may throw to stop the walk.
class IPackageVisitor {
public:
    virtual ~IPackageVisitor() = default;
    virtual void Directory(const TPackageEntry &entry) = 0;
    virtual void BeginFile(const TPackageEntry &entry) = 0;
    virtual void FileData(const char *data, std::size_t size) = 0;
    virtual void EndFile() = 0;
};

// Reads the package and hands each entry to visitor, checking as it goes; throws EUpdateRefused
// at the first entry that is not a regular file or folder (links, devices, FIFOs, hard links), an
// absolute name or one with a ".." part, a name of the brand, the 10,001st entry, the byte past
// 1 GiB unpacked, or bytes that are not a gzip-compressed tar archive. pump runs now and then.
void WalkPackageFile(int fd, IPackageVisitor &visitor, const TMessagePump &pump = {});
void WalkPackageBytes(std::string_view bytes, IPackageVisitor &visitor);

// Walks a package from fd as the install would, without writing: the number of files it holds.
// Throws EUpdateRefused as the walk does, and for a package without the program.
std::size_t CheckPackageFile(int fd);

// The brand's files, which only the reseller's copy brings: dbsettings.dat, mainskin.dat,
// main.ico and banner<n>.dat.
bool IsBrandFileName(std::string_view name);

// The entry's name made relative and plain ("./a//b" is "a/b", "." is empty); false for an
// absolute name or one with a ".." part.
bool NormalizeEntryPath(std::string_view name, std::string &path);

// The publisher's side: writes a package of the given files (each stored under its file name at
// the root, with its permission bits and modification time) to outPath. Throws std::runtime_error.
void WritePackage(const std::string &outPath, const std::vector<std::string> &files);
