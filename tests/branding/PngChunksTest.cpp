// A PNG is cut down to the chunks that draw it before any decoder sees it; a malformed chunk
// stream is refused.
#include "branding/PngChunks.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Writes v as four bytes, most significant first, the order PNG uses for chunk lengths, CRCs and
// IHDR sizes; 13, for example, becomes 00 00 00 0D.
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xff),
            static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

// Builds one chunk as length, name, data and CRC. The length counts the data only, while the CRC
// covers name and data together, so every chunk built here passes a CRC check unless a case
// damages it.
std::string Chunk(const std::string &name, const std::string &data) {
    const std::string covered = name + data;
    const auto crc =
        crc32(0L, reinterpret_cast<const Bytef *>(covered.data()), static_cast<uInt>(covered.size()));
    // zlib's crc32 returns a uLong that may be wider than 32 bits, so the cast keeps the low four
    // bytes, which hold the whole checksum.
    return Be32(static_cast<std::uint32_t>(data.size())) + covered + Be32(static_cast<std::uint32_t>(crc));
}

// Flipping the lowest bit of the last byte changes only the stored CRC. Length, name and data stay
// well formed, so the one thing wrong with the chunk is its checksum.
std::string WithBadCrc(std::string chunk) {
    chunk.back() = static_cast<char>(chunk.back() ^ 1);
    return chunk;
}

const std::string Signature("\x89PNG\r\n\x1a\n", 8);
// A 1 x 1 grey picture.
const std::string Ihdr = Chunk("IHDR", Be32(1) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5));
const std::string Idat = Chunk("IDAT", std::string("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10));
// IEND carries no data, so it is twelve bytes: a zero length, its name and its CRC.
const std::string Iend = Chunk("IEND", "");
// A zTXt chunk, the kind the cases expect to be left out. It is also placed before IHDR to get a
// refusal, and after IEND as trailing bytes.
const std::string Text = Chunk("zTXt", std::string("k\0\0", 3) + "\x78\x9c\x73\x74\x04\x00\x00\xc5\x00\x83");

// One case: the input bytes and what PngForDrawing must return, where nullopt means the stream is
// refused.
struct TChunkCase {
    const char *name;
    std::string png;
    std::optional<std::string> kept;
};

TEST(PngChunks, OnlyTheChunksThatDrawReachTheDecoder) {
    const std::string plte = Chunk("PLTE", std::string(6, '\x10'));
    const std::string trns = Chunk("tRNS", std::string(2, '\0'));
    // gAMA carries four bytes; the case that gives it five expects the chunk dropped, not the
    // stream refused.
    const std::string gama = Chunk("gAMA", Be32(45455));
    const std::string srgb = Chunk("sRGB", std::string(1, '\0'));
    const std::string chrm = Chunk("cHRM", std::string(32, '\1'));
    const std::string iccp = Chunk("iCCP", std::string("p\0\0", 3) + "\x78\x9c\x03\x00\x00\x00\x00\x01");
    const std::string itxt =
        Chunk("iTXt", std::string("k\0\1\0\0\0", 6) + "\x78\x9c\x03\x00\x00\x00\x00\x01");
    // The smallest accepted stream, and the expected output of every case where only ancillary
    // chunks are taken out.
    const std::string plain = Signature + Ihdr + Idat + Iend;
    // In PNG, a lower-case first letter in a chunk name marks it ancillary and an upper-case one
    // marks it critical. That is why fdAT and exIf are dropped while CgBI refuses the whole
    // stream, and a declared length must stay below 2^31.
    const TChunkCase cases[] = {
        {"plain", plain, plain},
        {"colour chunks kept", Signature + Ihdr + gama + chrm + srgb + plte + trns + Idat + Iend,
         Signature + Ihdr + gama + chrm + srgb + plte + trns + Idat + Iend},
        {"text and profiles left out",
         Signature + Ihdr + Text + iccp + itxt + Chunk("tEXt", "a\0b") + Idat + Text + Iend, plain},
        {"unknown ancillary and animation chunks left out",
         Signature + Ihdr + Chunk("acTL", std::string(8, '\0')) + Chunk("exIf", "x") + Idat +
             Chunk("fdAT", std::string(8, '\0')) + Iend,
         plain},
        {"several IDAT", Signature + Ihdr + Idat + Idat + Iend, Signature + Ihdr + Idat + Idat + Iend},
        {"bytes after IEND", plain + "trailing" + Text, plain},
        {"a damaged colour chunk is dropped", Signature + Ihdr + WithBadCrc(gama) + Idat + Iend, plain},
        {"a colour chunk of the wrong length is dropped",
         Signature + Ihdr + Chunk("gAMA", "12345") + Idat + Iend, plain},
        {"no PNG", "GIF89a", std::nullopt},
        {"signature alone", Signature, std::nullopt},
        {"no IHDR first", Signature + Text + Ihdr + Idat + Iend, std::nullopt},
        {"IHDR twice", Signature + Ihdr + Ihdr + Idat + Iend, std::nullopt},
        {"IHDR of the wrong length", Signature + Chunk("IHDR", std::string(12, '\1')) + Idat + Iend,
         std::nullopt},
        {"damaged IHDR", Signature + WithBadCrc(Ihdr) + Idat + Iend, std::nullopt},
        {"damaged IDAT", Signature + Ihdr + WithBadCrc(Idat) + Iend, std::nullopt},
        {"no IDAT", Signature + Ihdr + Iend, std::nullopt},
        {"no IEND", Signature + Ihdr + Idat, std::nullopt},
        {"cut inside a chunk", (Signature + Ihdr + Idat + Iend).substr(0, 40), std::nullopt},
        {"a length past the end", Signature + Ihdr + Be32(0x7ffffff0) + "zTXt" + Idat + Iend, std::nullopt},
        {"a length above 2^31", Signature + Ihdr + Be32(0x80000000) + "zTXt" + Idat + Iend, std::nullopt},
        {"a name that is no letters", Signature + Ihdr + Chunk("zT1t", "") + Idat + Iend, std::nullopt},
        {"an unknown critical chunk", Signature + Ihdr + Chunk("CgBI", "") + Idat + Iend, std::nullopt},
    };
    for (const TChunkCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is between optionals, so a refusal must come back as nullopt and an
        // accepted stream must equal the expected bytes exactly.
        EXPECT_EQ(PngForDrawing(c.png), c.kept);
    }
}

} // namespace
