#pragma once

#include "utils/ByteBlock.h"
#include "utils/FileError.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Line conventions shared by every file reader: a line ends at CR, LF or CR LF, reading stops at
// the first NUL byte, and lines written end with CR LF.

// Files larger than this are refused by the readers below, unless the caller passes its own limit.
inline constexpr std::size_t DefaultMaxFileBytes = 64u << 20;

std::vector<std::string> SplitLines(std::string_view data);
// The lines of data, each followed by CR LF: the text a reader joins from a file.
std::string JoinLinesCrLf(std::string_view data);
std::string JoinLinesCrLf(const std::vector<std::string> &lines);

// Whole-file helpers; they throw EFileError when the file cannot be opened, read or written, or
// is larger than maxBytes.
std::string ReadFileBytes(const std::string &path, std::size_t maxBytes = DefaultMaxFileBytes);
std::vector<std::string> ReadFileLines(const std::string &path, std::size_t maxBytes = DefaultMaxFileBytes);
std::string ReadFileLinesJoined(const std::string &path, std::size_t maxBytes = DefaultMaxFileBytes);
// The same text, for pages of megabytes: the file is read once, straight into the block that ends
// up holding the joined lines, without a second copy or a zero fill. The file may hold at most
// maxBytes; the joined text can be up to twice that (a file of lone line ends).
TByteBlock ReadFileLinesJoinedBlock(const std::string &path, std::size_t maxBytes = DefaultMaxFileBytes);
// The same two readers over a file already open, read from its start: for a file this program
// wrote and must read back without opening its name again (someone may have put another file
// there meanwhile). path names the file in errors only.
std::string ReadDescriptorBytes(int fd, const std::string &path, std::size_t maxBytes);
TByteBlock ReadDescriptorLinesJoinedBlock(int fd, const std::string &path, std::size_t maxBytes);
// JoinLinesCrLf where the bytes lie: the block then holds the joined text.
void JoinLinesCrLfInPlace(TByteBlock &block);
void WriteFileBytes(const std::string &path, std::string_view bytes);
void WriteFileLines(const std::string &path, const std::vector<std::string> &lines);
