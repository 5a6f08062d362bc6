#include "branding/PictureFiles.h"

#include "utils/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::uint32_t Le16(std::string_view bytes, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(bytes[at])) |
           std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

std::uint32_t Be32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

// Skips a GIF's data sub-blocks (a size byte, that many bytes, ... up to a size of 0); the offset
// after them, or npos when the bytes end first.
std::size_t SkipSubBlocks(std::string_view bytes, std::size_t at) {
    while (at < bytes.size()) {
        const std::size_t size = static_cast<unsigned char>(bytes[at]);
        ++at;
        if (size == 0)
            return at;
        at += size;
    }
    return std::string_view::npos;
}

std::size_t ColourTableBytes(unsigned char packed) {
    return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0;
}

// The size an entry's own header gives, when it has one that can be read.
std::optional<TFrameSize> EntryHeaderSize(std::string_view data) {
    if (data.substr(0, PngSignature.size()) == PngSignature) {
        if (data.size() < 24 || data.substr(12, 4) != "IHDR")
            return std::nullopt;
        return TFrameSize{Be32(data, 16), Be32(data, 20)};
    }
    // A bitmap header: its height counts the colour and the mask rows.
    if (data.size() < 12)
        return std::nullopt;
    const std::uint32_t headerSize = Le32(data, 0);
    if (headerSize == 12)
        return TFrameSize{Le16(data, 4), Le16(data, 6) / 2};
    if (headerSize < 40 || data.size() < 16)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(Le32(data, 4));
    const auto height = static_cast<std::int32_t>(Le32(data, 8));
    const auto magnitude = [](std::int32_t v) {
        return v < 0 ? std::uint32_t(0) - std::uint32_t(v) : std::uint32_t(v);
    };
    return TFrameSize{magnitude(width), magnitude(height) / 2};
}

bool Fits(const TFrameSize &size, std::uint32_t side) {
    return size.Width <= side && size.Height <= side;
}

} // namespace

std::optional<std::string> ReadPictureFile(const std::string &path) {
    // Non-blocking, so a FIFO planted under the name cannot hold the caller in open().
    const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0)
        return std::nullopt;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > MaxPictureFileBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t size = 0;
    // One byte of room past the bound shows a file that grew while it was read.
    std::array<char, 1> extra{};
    for (;;) {
        char *into = size < bytes.size() ? bytes.data() + size : extra.data();
        const std::size_t room = size < bytes.size() ? bytes.size() - size : extra.size();
        const ssize_t got = read(file.Get(), into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (size >= bytes.size())
            return std::nullopt;
        size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    return bytes;
}

std::optional<TGifLayout> ReadGifLayout(std::string_view bytes) {
    if (bytes.size() < 13 || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a"))
        return std::nullopt;
    TGifLayout layout;
    layout.Canvas = {Le16(bytes, 6), Le16(bytes, 8)};
    std::size_t at = 13 + ColourTableBytes(static_cast<unsigned char>(bytes[10]));
    while (at < bytes.size()) {
        const char block = bytes[at];
        if (block == '\x21') { // an extension: label, then sub-blocks
            at = at + 2 <= bytes.size() ? SkipSubBlocks(bytes, at + 2) : std::string_view::npos;
        } else if (block == '\x2c') { // an image: its descriptor, colour table, code size, data
            if (at + 10 > bytes.size())
                break;
            ++layout.Frames;
            const std::uint32_t right = Le16(bytes, at + 1) + Le16(bytes, at + 5);
            const std::uint32_t bottom = Le16(bytes, at + 3) + Le16(bytes, at + 7);
            layout.Canvas.Width = std::max(layout.Canvas.Width, right);
            layout.Canvas.Height = std::max(layout.Canvas.Height, bottom);
            at += 10 + ColourTableBytes(static_cast<unsigned char>(bytes[at + 9]));
            at = at + 1 <= bytes.size() ? SkipSubBlocks(bytes, at + 1) : std::string_view::npos;
        } else {
            break; // the trailer, or bytes that are no block: a decoder stops here too
        }
        if (at == std::string_view::npos)
            break;
    }
    return layout;
}

bool AnimationFits(const TGifLayout &layout) {
    // Frames stay below the file's size and a canvas below 2^32 pixels: the product fits.
    return std::uint64_t(layout.Frames) * layout.Canvas.Pixels() <= MaxAnimationPixels;
}

std::optional<std::vector<TIconEntry>> ReadIconDirectory(std::string_view bytes) {
    if (bytes.size() < 6 || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1)
        return std::nullopt;
    const std::size_t count = Le16(bytes, 4);
    std::vector<TIconEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        if (at + 16 > bytes.size())
            break;
        TIconEntry entry;
        entry.Index = i;
        entry.BitCount = static_cast<std::uint16_t>(Le16(bytes, at + 6));
        entry.Bytes = Le32(bytes, at + 8);
        entry.Offset = Le32(bytes, at + 12);
        if (entry.Offset > bytes.size() || entry.Bytes > bytes.size() - entry.Offset || entry.Bytes == 0)
            continue; // data outside the file: a decoder cannot read it either
        const std::string_view data = bytes.substr(entry.Offset, entry.Bytes);
        entry.Png = data.substr(0, PngSignature.size()) == PngSignature;
        const std::optional<TFrameSize> header = EntryHeaderSize(data);
        if (!header)
            continue;
        // A 0 in the directory means 256; a decoder may go by either figure, so take the larger.
        const std::uint32_t listedWidth =
            static_cast<unsigned char>(bytes[at]) ? static_cast<unsigned char>(bytes[at]) : 256;
        const std::uint32_t listedHeight =
            static_cast<unsigned char>(bytes[at + 1]) ? static_cast<unsigned char>(bytes[at + 1]) : 256;
        entry.Size = entry.Png ? *header
                               : TFrameSize{std::max(header->Width, listedWidth),
                                            std::max(header->Height, listedHeight)};
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::size_t> IconEntriesToDecode(const std::vector<TIconEntry> &entries) {
    // The sizes window managers and taskbars ask a window icon for; between them Qt scales.
    static constexpr std::uint32_t WantedSides[] = {16, 24, 32, 48, 64, 128, 256};
    std::vector<std::size_t> chosen;
    const auto covers = [](const TIconEntry &entry, std::uint32_t side) {
        return entry.Size.Width >= side && entry.Size.Height >= side;
    };
    // For one side: the smallest entry that covers it, else the largest below it; then more colours.
    const auto better = [&](const TIconEntry &a, const TIconEntry &b, std::uint32_t side) {
        if (covers(a, side) != covers(b, side))
            return covers(a, side);
        if (a.Size.Pixels() != b.Size.Pixels())
            return covers(a, side) == (a.Size.Pixels() < b.Size.Pixels());
        return a.BitCount > b.BitCount;
    };
    for (const std::uint32_t side : WantedSides) {
        std::optional<std::size_t> best;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (Fits(entries[i].Size, MaxIconSide) && entries[i].Size.Pixels() > 0 &&
                (!best || better(entries[i], entries[*best], side)))
                best = i;
        if (best && std::find(chosen.begin(), chosen.end(), *best) == chosen.end())
            chosen.push_back(*best);
    }
    if (!chosen.empty())
        return chosen;
    std::optional<std::size_t> smallest;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Size.Pixels() > 0 && entries[i].Size.Pixels() <= MaxFramePixels &&
            (!smallest || entries[i].Size.Pixels() < entries[*smallest].Size.Pixels()))
            smallest = i;
    if (smallest)
        chosen.push_back(*smallest);
    return chosen;
}

std::string IconEntryFile(std::string_view iconFile, const TIconEntry &entry) {
    const std::string_view data = iconFile.substr(entry.Offset, entry.Bytes);
    if (entry.Png)
        return std::string(data);
    std::string file;
    file.reserve(22 + data.size());
    const auto put16 = [&](std::uint32_t v) {
        file += static_cast<char>(v & 0xff);
        file += static_cast<char>((v >> 8) & 0xff);
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0);
    put16(1);
    put16(1);
    // The directory entry as the file had it, pointing at the data right behind it.
    file.append(iconFile.substr(6 + 16 * entry.Index, 8));
    put32(static_cast<std::uint32_t>(entry.Bytes));
    put32(22);
    file.append(data);
    return file;
}
