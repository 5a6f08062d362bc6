/*
 * Escapes text byte by byte so that no control or non-ASCII byte is left and the value fits on one
 * line.
 */
#include "utils/LineEscape.h"

#include "utils/TextUtils.h"

std::string EscapeForLine(std::string_view text) {
    std::string out;
    // One-eighth extra room for escapes, which turn one byte into two or four.
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // E.g. byte 0x7F becomes four characters: "\x" and two hex digits.
            if (byte < 0x20 || byte > 0x7E) {
                out += "\\x";
                AppendHexByte(out, byte);
            } else {
                out += c;
            }
        }
    }
    return out;
}
