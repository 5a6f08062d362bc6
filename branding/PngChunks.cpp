#include "branding/PngChunks.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
// A chunk's length, name and CRC around its data.
constexpr std::size_t FrameBytes = 12;
constexpr std::uint32_t MaxChunkLength = 0x7fffffffu;

std::uint32_t Be32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The CRC covers the name and the data.
bool CrcMatches(std::string_view chunk) {
    const std::string_view covered = chunk.substr(4, chunk.size() - FrameBytes + 4);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Chunk lengths stay below 2^31, so each piece fits zlib's unsigned int.
    crc = crc32(crc, reinterpret_cast<const Bytef *>(covered.data()), static_cast<uInt>(covered.size()));
    return static_cast<std::uint32_t>(crc) == Be32(chunk, chunk.size() - 4);
}

enum class TKeep { Always, IfSound, Drop, Refuse };

// What becomes of a chunk by its name and length. The ancillary ones kept are fixed-size or small
// (tRNS holds at most one entry per palette colour) and never compressed.
TKeep KeepChunk(std::string_view name, std::uint32_t length) {
    if (name == "IHDR" || name == "PLTE" || name == "IDAT" || name == "IEND")
        return TKeep::Always;
    if ((name == "tRNS" && length <= 256) || (name == "gAMA" && length == 4) ||
        (name == "cHRM" && length == 32) || (name == "sRGB" && length == 1))
        return TKeep::IfSound;
    // A name whose first letter is upper case is critical: a decoder that does not know it must
    // not draw the picture.
    return name[0] >= 'A' && name[0] <= 'Z' ? TKeep::Refuse : TKeep::Drop;
}

} // namespace

std::optional<std::string> PngForDrawing(std::string_view png) {
    if (png.substr(0, Signature.size()) != Signature)
        return std::nullopt;
    std::string kept(Signature);
    bool seenData = false;
    for (std::size_t at = Signature.size();;) {
        if (png.size() - at < FrameBytes)
            return std::nullopt; // the bytes end before IEND
        const std::uint32_t length = Be32(png, at);
        const std::string_view name = png.substr(at + 4, 4);
        if (length > MaxChunkLength || length > png.size() - at - FrameBytes)
            return std::nullopt;
        for (const char c : name)
            if (!IsLetter(c))
                return std::nullopt;
        const std::string_view chunk = png.substr(at, FrameBytes + length);
        at += chunk.size();
        const bool first = kept.size() == Signature.size();
        if (first != (name == "IHDR") || (name == "IHDR" && length != 13))
            return std::nullopt;
        switch (KeepChunk(name, length)) {
        case TKeep::Always:
            if (!CrcMatches(chunk))
                return std::nullopt;
            break;
        case TKeep::IfSound:
            if (!CrcMatches(chunk))
                continue; // a decoder drops a damaged ancillary chunk too
            break;
        case TKeep::Drop:
            continue;
        case TKeep::Refuse:
            return std::nullopt;
        }
        kept.append(chunk);
        seenData = seenData || name == "IDAT";
        if (name == "IEND")
            return seenData ? std::optional<std::string>(std::move(kept)) : std::nullopt;
    }
}
