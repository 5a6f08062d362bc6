/*
 * Converts between Windows-1252 bytes and Unicode through one 32-entry table for 0x80 to 0x9F;
 * every other byte maps to the code point of equal value, so the reverse lookup scans the table
 * only for characters outside ASCII and Latin-1.
 */
#include "utils/Cp1252.h"

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> UnicodeToCp1252(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (unsigned i = 0; i < 32; ++i)
        if (HighControls[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string utf8;
    // ASCII-only text needs exactly this much; other bytes grow to two or three.
    utf8.reserve(text.size());
    for (const char c : text) {
        const char16_t unit = Cp1252ToUnicode(static_cast<unsigned char>(c));
        // Every table entry and Latin-1 value fits in 16 bits, so three UTF-8 bytes always
        // suffice; e.g. byte 0x80 gives U+20AC, written E2 82 AC.
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return utf8;
}
