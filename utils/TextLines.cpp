#include "utils/TextLines.h"

#include "utils/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TFileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

std::string_view UpToNul(std::string_view data) {
    const std::size_t nul = data.find('\0');
    return nul == std::string_view::npos ? data : data.substr(0, nul);
}

const char *LineEnd(const char *p, const char *end) {
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// Calls onLine for each line of data, with the conventions above.
template <typename F> void ForEachLine(std::string_view data, F onLine) {
    data = UpToNul(data);
    const char *p = data.data();
    const char *const end = p + data.size();
    while (p < end) {
        const char *lineEnd = LineEnd(p, end);
        onLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
        if (lineEnd == end)
            return;
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p < end && *p == '\n')
            ++p;
    }
}

// Reads the open file from where it stands to its end into storage that room(capacity) makes at
// least capacity bytes large and returns the start of; answers the number of bytes read. path
// names the file in errors.
template <typename TRoom>
std::size_t ReadToEnd(int fd, const std::string &path, std::size_t maxBytes, TRoom room) {
    struct stat status {};
    if (fstat(fd, &status) != 0)
        throw EFileError("Cannot read file \"" + path + "\": " + std::strerror(errno));
    const bool regular = S_ISREG(status.st_mode);
    if (regular && static_cast<std::uint64_t>(status.st_size) > maxBytes)
        throw EFileError("File \"" + path + "\" is too large");

    // Sized from the file (one byte more, to see the end in the same read): files run to
    // megabytes, and growing piece by piece would copy them several times over.
    std::size_t capacity = regular ? static_cast<std::size_t>(status.st_size) + 1 : 65536;
    char *data = room(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (size > maxBytes)
                throw EFileError("File \"" + path + "\" is too large");
            capacity = std::min(std::max<std::size_t>(size * 2, 65536), maxBytes + 1);
            data = room(capacity);
        }
        const ssize_t got = read(fd, data + size, capacity - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EFileError("Cannot read file \"" + path + "\": " + std::strerror(errno));
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    if (size > maxBytes)
        throw EFileError("File \"" + path + "\" is too large");
    return size;
}

template <typename TRoom>
std::size_t ReadWholeFile(const std::string &path, std::size_t maxBytes, TRoom room) {
    const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw EFileError("Cannot open file \"" + path + "\": " + std::strerror(errno));
    return ReadToEnd(file.Get(), path, maxBytes, room);
}

template <typename TRoom>
std::size_t ReadWholeDescriptor(int fd, const std::string &path, std::size_t maxBytes, TRoom room) {
    if (lseek(fd, 0, SEEK_SET) != 0)
        throw EFileError("Cannot read file \"" + path + "\": " + std::strerror(errno));
    return ReadToEnd(fd, path, maxBytes, room);
}

template <typename TRead> std::string ReadBytesWith(TRead readWhole) {
    std::string data;
    data.resize(readWhole([&](std::size_t capacity) {
        data.resize(capacity);
        return data.data();
    }));
    return data;
}

template <typename TRead> TByteBlock ReadLinesJoinedBlockWith(TRead readWhole) {
    TByteBlock block;
    const std::size_t size = readWhole([&](std::size_t capacity) {
        // A thirty-second more is room for the CR of every LF in lines of 32 bytes or more, so the
        // usual page joins where it was read; room never written costs no memory.
        block.Reserve(capacity + capacity / 32 + 2);
        return block.Data();
    });
    block.SetSize(size);
    JoinLinesCrLfInPlace(block);
    return block;
}

// The line ends of a text in order, from the front or from the back. Each of CR and LF is looked
// for with memchr/memrchr and the hit kept until the walk passes it, so a walk over the whole text
// reads every byte about once per character, also when one of the two never occurs.
class TForwardLineEnds final {
public:
    TForwardLineEnds(const char *begin, const char *end)
        : FEnd(end), FCr(Find(begin, '\r')), FLf(Find(begin, '\n')) {}
    // The first CR or LF at or after p, or the end.
    const char *Next(const char *p) {
        if (FCr < p)
            FCr = Find(p, '\r');
        if (FLf < p)
            FLf = Find(p, '\n');
        return std::min(FCr, FLf);
    }

private:
    const char *Find(const char *p, char c) const {
        const void *hit = std::memchr(p, c, static_cast<std::size_t>(FEnd - p));
        return hit ? static_cast<const char *>(hit) : FEnd;
    }
    const char *FEnd;
    const char *FCr;
    const char *FLf;
};

class TBackwardLineEnds final {
public:
    TBackwardLineEnds(const char *begin, std::size_t size)
        : FBegin(begin), FCr(Find(size, '\r')), FLf(Find(size, '\n')) {}
    // One past the last CR or LF before position limit, or 0. Limits only ever decrease.
    std::size_t StartOfLine(std::size_t limit) {
        if (FCr != None && FCr >= limit)
            FCr = Find(limit, '\r');
        if (FLf != None && FLf >= limit)
            FLf = Find(limit, '\n');
        const std::size_t cr = FCr == None ? 0 : FCr + 1;
        const std::size_t lf = FLf == None ? 0 : FLf + 1;
        return std::max(cr, lf);
    }

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);
    // The position of the last c before limit; None, which stays true for every smaller limit.
    std::size_t Find(std::size_t limit, char c) const {
        const void *hit = memrchr(FBegin, c, limit);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - FBegin) : None;
    }
    const char *FBegin;
    std::size_t FCr;
    std::size_t FLf;
};

} // namespace

std::vector<std::string> SplitLines(std::string_view data) {
    std::vector<std::string> lines;
    ForEachLine(data, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string JoinLinesCrLf(std::string_view data) {
    std::string joined;
    joined.reserve(data.size() + data.size() / 16 + 2);
    ForEachLine(data, [&](std::string_view line) {
        joined.append(line);
        joined.append("\r\n");
    });
    return joined;
}

std::string JoinLinesCrLf(const std::vector<std::string> &lines) {
    std::string joined;
    for (const std::string &line : lines) {
        joined.append(line);
        joined.append("\r\n");
    }
    return joined;
}

void JoinLinesCrLfInPlace(TByteBlock &block) {
    const char *const begin = block.Data();
    std::size_t size = block.Size();
    if (size == 0)
        return;
    if (const void *nul = std::memchr(begin, '\0', size))
        size = static_cast<std::size_t>(static_cast<const char *>(nul) - begin);

    // What the join adds: a byte for each lone CR or LF, two for a last line without an end.
    std::size_t growth = 0;
    TForwardLineEnds ends(begin, begin + size);
    for (const char *p = begin, *const end = begin + size; p < end;) {
        const char *lineEnd = ends.Next(p);
        if (lineEnd == end) {
            growth += 2;
            break;
        }
        if (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') {
            p = lineEnd + 2;
        } else {
            ++growth;
            p = lineEnd + 1;
        }
    }
    if (growth == 0) {
        block.SetSize(size);
        return;
    }

    // From the last line back, each line moves right by what the lines before it gain and gets its
    // CR LF: what is written lies at or past what has been read, so no byte is needed twice. Once
    // nothing before a line gains any more, those lines stand where they belong.
    const std::size_t joinedSize = size + growth;
    block.Reserve(joinedSize);
    char *const data = block.Data();
    TBackwardLineEnds starts(data, size);
    std::size_t from = size;     // the text before this is not moved yet
    std::size_t to = joinedSize; // and goes before this
    while (to > from && from > 0) {
        // Where the line's text ends: before its CR LF, lone CR or lone LF, or at the end of the
        // text for a last line without one. Every line but that last one ends right before from.
        std::size_t lineEnd = from;
        if (data[from - 1] == '\r' || data[from - 1] == '\n') {
            lineEnd = from - 1;
            if (data[lineEnd] == '\n' && lineEnd > 0 && data[lineEnd - 1] == '\r')
                --lineEnd;
        }
        const std::size_t lineStart = starts.StartOfLine(lineEnd);
        const std::size_t length = lineEnd - lineStart;
        to -= 2;
        data[to] = '\r';
        data[to + 1] = '\n';
        to -= length;
        std::memmove(data + to, data + lineStart, length);
        from = lineStart;
    }
    block.SetSize(joinedSize);
}

std::string ReadFileBytes(const std::string &path, std::size_t maxBytes) {
    return ReadBytesWith([&](auto room) { return ReadWholeFile(path, maxBytes, room); });
}

std::string ReadDescriptorBytes(int fd, const std::string &path, std::size_t maxBytes) {
    return ReadBytesWith([&](auto room) { return ReadWholeDescriptor(fd, path, maxBytes, room); });
}

std::vector<std::string> ReadFileLines(const std::string &path, std::size_t maxBytes) {
    return SplitLines(ReadFileBytes(path, maxBytes));
}

std::string ReadFileLinesJoined(const std::string &path, std::size_t maxBytes) {
    return JoinLinesCrLf(std::string_view(ReadFileBytes(path, maxBytes)));
}

TByteBlock ReadFileLinesJoinedBlock(const std::string &path, std::size_t maxBytes) {
    return ReadLinesJoinedBlockWith([&](auto room) { return ReadWholeFile(path, maxBytes, room); });
}

TByteBlock ReadDescriptorLinesJoinedBlock(int fd, const std::string &path, std::size_t maxBytes) {
    return ReadLinesJoinedBlockWith([&](auto room) { return ReadWholeDescriptor(fd, path, maxBytes, room); });
}

void WriteFileBytes(const std::string &path, std::string_view bytes) {
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file)
        throw EFileError("Cannot create file \"" + path + "\": " + std::strerror(errno));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw EFileError("Cannot write file \"" + path + "\"");
    if (std::fclose(file.release()) != 0)
        throw EFileError("Cannot write file \"" + path + "\"");
}

void WriteFileLines(const std::string &path, const std::vector<std::string> &lines) {
    WriteFileBytes(path, JoinLinesCrLf(lines));
}
