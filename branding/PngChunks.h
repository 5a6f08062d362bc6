#pragma once

#include <optional>
#include <string>
#include <string_view>

// A PNG cut down to what draws it, before any decoder sees it. Qt's PNG reader unpacks every
// compressed text chunk (zTXt, iTXt) and the colour profile (iCCP) while it reads the header,
// before a caller can look at the picture's size: a file of a few hundred kilobytes unpacks into
// gigabytes. Pure byte reading.

// The PNG with only the chunks that draw it, in their order: IHDR, PLTE, IDAT and IEND, and the
// small uncompressed ones that change its colours (tRNS, gAMA, cHRM, sRGB) when their length is
// plausible and their CRC matches. Every other chunk (text, profiles, animation, anything unknown)
// and whatever follows IEND is left out. Empty when the bytes are no PNG or their chunks are
// malformed: no IHDR first or twice, a chunk running past the end, a name that is no four letters,
// a bad CRC on IHDR, PLTE, IDAT or IEND, an unknown chunk a decoder must understand, no IDAT, no
// IEND.
std::optional<std::string> PngForDrawing(std::string_view png);
