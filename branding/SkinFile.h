#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// mainskin.dat: a Qt style sheet compressed as a gzip file (RFC 1952), as made by
// `gzip -c style.qss > mainskin.dat`. Several members one after another (`cat a.gz b.gz`) unpack
// to their texts joined, as gzip itself reads them.

inline constexpr const char *SkinFileName = "mainskin.dat";
inline constexpr std::size_t MaxSkinBytes = 4u << 20;       // unpacked
inline constexpr std::size_t MaxPackedSkinBytes = 8u << 20; // the file itself

// The style sheet, bytes as stored; empty when the file is missing, unreadable, larger than
// MaxPackedSkinBytes, not gzip, damaged (bad CRC or length, cut short, trailing bytes), unpacks
// to nothing or to more than MaxSkinBytes. An empty result leaves the built-in skin in force.
std::optional<std::string> ReadSkinFile(const std::string &path);
// The same on bytes already in memory.
std::optional<std::string> UnpackSkin(std::string_view packed);

// The style sheet with every backslash dropped and every url(...) replaced by none: a skin names
// colours and shapes, and never makes the program read a file (an absolute or "../" path could
// reach anything). Any "url(" goes, also inside a longer name: no style sheet needs one there.
std::string WithoutFileReferences(std::string_view styleSheet);
