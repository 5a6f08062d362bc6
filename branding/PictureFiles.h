#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The bounds every picture from a brand keeps (banners and the icon), and what can be learnt of a
// GIF or an icon file from its structure alone, before anything is decoded. Pure byte reading.

// A banner or icon file larger than this is not read.
inline constexpr std::size_t MaxPictureFileBytes = 16u << 20;
// A frame larger than this is not decoded: it counts as undecodable.
inline constexpr std::uint64_t MaxFramePixels = 16'000'000;

struct TFrameSize {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint64_t Pixels() const { return std::uint64_t(Width) * Height; }
    bool operator==(const TFrameSize &) const = default;
};

// A picture file's bytes: empty when it is missing, not a regular file (a FIFO is never opened
// for reading), cannot be read, or is larger than MaxPictureFileBytes.
std::optional<std::string> ReadPictureFile(const std::string &path);

// What a GIF decoder draws on: the logical screen, grown to hold every frame seen, and the number
// of frames. Empty when the bytes do not start as a GIF. Walking stops at the trailer, at bytes
// that are no block, or where the bytes end.
struct TGifLayout {
    TFrameSize Canvas;
    std::size_t Frames = 0;
};
std::optional<TGifLayout> ReadGifLayout(std::string_view bytes);

// The most pixels an animation keeps: its frames times its canvas. Within it every frame is
// decoded once and kept for the next loops; past it the first frame shows still, since decoding
// every frame again on every loop keeps a core busy for as long as the window is open. As much
// as one still picture at the frame bound (64 MiB of pixels), and room for real banners: a
// 728 x 90 banner keeps 244 frames.
inline constexpr std::uint64_t MaxAnimationPixels = 16'000'000;
bool AnimationFits(const TGifLayout &layout);

// One picture of an icon file, with its real size: from its PNG header or its bitmap header (the
// directory's bytes say at most 256 and may lie), and never smaller than the directory says.
struct TIconEntry {
    TFrameSize Size;
    bool Png = false;
    std::uint16_t BitCount = 0;
    std::size_t Index = 0; // its place in the directory
    std::size_t Offset = 0;
    std::size_t Bytes = 0;
};
// The icon directory's entries whose data lies within the file; empty when the bytes are no icon
// file (a cursor file included).
std::optional<std::vector<TIconEntry>> ReadIconDirectory(std::string_view bytes);

// The largest size an icon needs for the window and the taskbar; the icon format's own largest.
inline constexpr std::uint32_t MaxIconSide = 256;
// The entries worth decoding for a window icon, by index: for each of the sizes desktops ask for,
// the best entry no larger than MaxIconSide (one per size, so at most a handful). With no such
// entry, the smallest one within MaxFramePixels (the caller scales it down). Empty: nothing fits.
std::vector<std::size_t> IconEntriesToDecode(const std::vector<TIconEntry> &entries);
// The bytes that decode entry and nothing else: its PNG as it is, or a bitmap entry wrapped as an
// icon file of one entry.
std::string IconEntryFile(std::string_view iconFile, const TIconEntry &entry);
