#pragma once

#include "utils/TextLines.h"

#include <string>
#include <utility>

// Width and height from a PNG file's header chunk; {0, 0} when it is no PNG.
inline std::pair<int, int> PngSize(const std::string &path) {
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {number(16), number(20)};
}
