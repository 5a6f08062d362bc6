#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A declaration, rule or at-rule the allow-list left out; at most MaxSkinDrops are listed.
inline constexpr std::size_t MaxSkinDrops = 50;
struct TSkinDrop {
    std::size_t Line = 0; // counted from 1
    std::string What;     // the property's name as written, "@import" and the like, or "a rule"
};

// The style sheet with every backslash dropped (Qt would read "u\\rl(" as url) and only the
// declarations a skin is for: colours (gradients and palette() among them), fonts, borders,
// outlines, margins, paddings, spacing, sizes, sub-control placement and text alignment, and a
// picture property set to none. Every qproperty-*, anything that can name a resource (url() in
// any value, image, border-image, icon properties, -qt-* properties), every at-rule (@import
// among them) and every rule or value it cannot read unambiguously is left out, so a skin never
// makes the program read a file or turn a label into rich text. What is kept stays byte for
// byte; dropped ones are listed in dropped.
std::string SkinWithAllowedDeclarations(std::string_view styleSheet,
                                        std::vector<TSkinDrop> *dropped = nullptr);
// Whether the allow-list keeps a property (name in any ASCII case).
bool IsAllowedSkinProperty(std::string_view name);
