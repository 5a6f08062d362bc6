// Every PNG is cut down to the chunks that draw it before Qt's reader sees it. Whatever the bytes,
// the cut ends, holds no more memory than a small multiple of them, and what it keeps is a PNG of
// IHDR first, IEND last and only drawing chunks between, no larger than the input and unchanged
// when cut again. (The decoders themselves are Qt's; this build has no Qt.)
#include "branding/PngChunks.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzMemory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

std::uint32_t Be32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool Draws(std::string_view name) {
    for (const std::string_view kept : {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "cHRM", "sRGB"})
        if (name == kept)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    std::optional<std::string> kept;
    Check(fuzzmemory::PeakBytesOf([&] { kept = PngForDrawing(bytes); }) <= 2 * size + 4096);
    if (!kept)
        return 0;
    Check(kept->size() <= size && kept->size() >= 8 + 3 * 12 + 13);
    Check(kept->compare(0, 8, bytes.substr(0, 8)) == 0);
    std::size_t at = 8;
    std::string_view name;
    while (at < kept->size()) {
        Check(kept->size() - at >= 12);
        const std::uint32_t length = Be32(*kept, at);
        name = std::string_view(*kept).substr(at + 4, 4);
        Check(Draws(name) && (at == 8) == (name == "IHDR"));
        Check(length <= kept->size() - at - 12);
        at += 12 + length;
    }
    Check(at == kept->size() && name == "IEND");
    Check(PngForDrawing(*kept) == kept);
    return 0;
}
