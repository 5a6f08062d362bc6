// What a GIF or an icon file says about its pictures before anything is decoded, and how a
// picture file is read.
#include "branding/PictureFiles.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Le16(std::uint32_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

std::string Le32(std::uint32_t v) {
    return Le16(v & 0xffff) + Le16(v >> 16);
}

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xff),
            static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
}

// A GIF's structure: a logical screen, then per frame a descriptor and one data sub-block.
struct TFrame {
    std::uint32_t left, top, width, height;
};
std::string Gif(std::uint32_t width, std::uint32_t height, const std::vector<TFrame> &frames,
                bool globalTable = true) {
    std::string gif = "GIF89a" + Le16(width) + Le16(height) + (globalTable ? "\x80" : std::string(1, '\0')) +
                      std::string(2, '\0');
    if (globalTable)
        gif += std::string(6, '\x7f');
    gif += "\x21\xf9\x04" + std::string(4, '\0') + std::string(1, '\0'); // a graphic control extension
    for (const TFrame &f : frames)
        gif += "\x2c" + Le16(f.left) + Le16(f.top) + Le16(f.width) + Le16(f.height) + std::string(1, '\0') +
               "\x02" + "\x02\x44\x01" + std::string(1, '\0');
    return gif + ";";
}

// An icon entry's data: a PNG header of that size, or a bitmap header (height doubled).
std::string PngData(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) + "\x08\x06" +
           std::string(3, '\0') + std::string(4, '\0');
}
std::string BmpData(std::int32_t width, std::int32_t height) {
    return Le32(40) + Le32(static_cast<std::uint32_t>(width)) + Le32(static_cast<std::uint32_t>(height * 2)) +
           Le16(1) + Le16(32) + std::string(24, '\0') + std::string(64, '\0');
}

struct TIconPart {
    std::uint8_t listedWidth, listedHeight; // 0 stands for 256
    std::string data;
    std::uint16_t bitCount = 32;
};
std::string Icon(const std::vector<TIconPart> &parts) {
    std::string icon = Le16(0) + Le16(1) + Le16(static_cast<std::uint32_t>(parts.size()));
    std::size_t offset = 6 + 16 * parts.size();
    std::string data;
    for (const TIconPart &p : parts) {
        icon += std::string(1, static_cast<char>(p.listedWidth)) +
                std::string(1, static_cast<char>(p.listedHeight)) + std::string(2, '\0') + Le16(1) +
                Le16(p.bitCount) + Le32(static_cast<std::uint32_t>(p.data.size())) +
                Le32(static_cast<std::uint32_t>(offset));
        offset += p.data.size();
        data += p.data;
    }
    return icon + data;
}

TEST(PictureFiles, AGifsCanvasHoldsTheScreenAndEveryFrame) {
    const struct {
        const char *name;
        std::string bytes;
        std::optional<TFrameSize> canvas;
        std::size_t frames = 0;
    } cases[] = {
        {"one frame on its screen", Gif(40, 21, {{0, 0, 40, 21}}), TFrameSize{40, 21}, 1},
        {"a huge screen with small frames", Gif(5000, 5000, {{0, 0, 2, 2}, {1, 1, 2, 2}}),
         TFrameSize{5000, 5000}, 2},
        {"a frame reaching past its screen", Gif(10, 10, {{60000, 0, 5000, 3}}), TFrameSize{65000, 10}, 1},
        {"no screen size", Gif(0, 0, {{0, 0, 300, 200}}), TFrameSize{300, 200}, 1},
        {"four frames", Gif(100, 100, std::vector<TFrame>(4, {0, 0, 100, 100})), TFrameSize{100, 100}, 4},
        {"no global colour table", Gif(8, 8, {{0, 0, 8, 8}}, false), TFrameSize{8, 8}, 1},
        // A descriptor cut short is not counted; bytes after the last block change nothing.
        {"cut inside a descriptor", Gif(8, 8, {{0, 0, 8, 8}}).substr(0, 30), TFrameSize{8, 8}, 0},
        {"trailing bytes", Gif(8, 8, {{0, 0, 8, 8}}) + "\x2c" + std::string(20, '\xff'), TFrameSize{8, 8}, 1},
        {"no GIF", "GIF90a" + std::string(20, '\0'), std::nullopt},
        {"too short", "GIF89a", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = ReadGifLayout(c.bytes);
        ASSERT_EQ(layout.has_value(), c.canvas.has_value());
        if (!layout)
            continue;
        EXPECT_EQ(layout->Canvas, *c.canvas);
        EXPECT_EQ(layout->Frames, c.frames);
    }
}

// Frames times canvas decides whether an animation's frames are kept or its first frame shows still.
TEST(PictureFiles, AnAnimationKeepsItsFramesOnlyWithinItsBudget) {
    const struct {
        const char *name;
        TGifLayout layout;
        bool fits;
    } cases[] = {
        {"a leaderboard banner of 244 frames", {{728, 90}, 244}, true},
        {"one frame more", {{728, 90}, 245}, false},
        {"one frame at the frame bound", {{4000, 4000}, 1}, true},
        {"two frames just within", {{2828, 2828}, 2}, true},
        {"two frames just past", {{2829, 2829}, 2}, false},
        {"four frames of 3999 x 3999", {{3999, 3999}, 4}, false},
        {"many frames on the largest screen", {{65535, 65535}, 1u << 20}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnimationFits(c.layout), c.fits);
    }
}

TEST(PictureFiles, AnIconEntryHasTheSizeItsOwnHeaderGives) {
    const std::string icon = Icon({{16, 16, BmpData(16, 16)},
                                   {0, 0, PngData(5000, 5000)},  // the directory says 256
                                   {32, 32, BmpData(300, -400)}, // a top-down bitmap larger than listed
                                   {0, 0, BmpData(48, 48)}});
    const auto entries = ReadIconDirectory(icon);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].Size, (TFrameSize{16, 16}));
    EXPECT_FALSE((*entries)[0].Png);
    EXPECT_EQ((*entries)[1].Size, (TFrameSize{5000, 5000}));
    EXPECT_TRUE((*entries)[1].Png);
    EXPECT_EQ((*entries)[2].Size, (TFrameSize{300, 400}));
    EXPECT_EQ((*entries)[3].Size, (TFrameSize{256, 256}));

    // Entries whose data lies outside the file, or holds no header, are left out.
    std::string damaged = Icon({{16, 16, "xy"}, {16, 16, BmpData(16, 16)}});
    damaged.resize(damaged.size() - 1);
    const auto kept = ReadIconDirectory(damaged);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->empty());
    for (const std::string &bad : {std::string(), std::string("\0\0\2\0\1\0", 6), std::string("GIF89a")})
        EXPECT_FALSE(ReadIconDirectory(bad)) << bad.size();
}

TEST(PictureFiles, OnlyTheEntriesAWindowNeedsAreDecoded) {
    const auto choose = [](const std::vector<TIconPart> &parts) {
        const std::string icon = Icon(parts);
        return IconEntriesToDecode(*ReadIconDirectory(icon));
    };
    using V = std::vector<std::size_t>;
    // Twenty huge pictures beside one small one: the small one alone.
    std::vector<TIconPart> parts(20, TIconPart{0, 0, PngData(5000, 5000)});
    parts.push_back({16, 16, BmpData(16, 16)});
    EXPECT_EQ(choose(parts), V{20});
    // Nothing at most 256 wide and high: the smallest within the frame bound, once.
    EXPECT_EQ(choose({{0, 0, PngData(5000, 5000)}, {0, 0, PngData(1024, 1024)}, {0, 0, PngData(4000, 4000)}}),
              V{1});
    EXPECT_EQ(choose({{0, 0, PngData(5000, 5000)}, {0, 0, PngData(4100, 4000)}}), V{});
    // One entry per size a desktop asks for, the deeper colours first; never more than seven.
    EXPECT_EQ(
        choose({{16, 16, BmpData(16, 16), 8}, {16, 16, BmpData(16, 16), 32}, {32, 32, BmpData(32, 32)}}),
        (V{1, 2}));
    std::vector<TIconPart> many;
    for (std::uint8_t side = 1; side < 200; ++side)
        many.push_back({side, side, BmpData(side, side)});
    const V chosen = choose(many);
    EXPECT_LE(chosen.size(), 7u);
    EXPECT_EQ(chosen.front(), 15u); // 16 x 16
}

TEST(PictureFiles, ABitmapEntryDecodesAloneAsAnIconOfOne) {
    const std::string first = BmpData(16, 16);
    const std::string second = BmpData(32, 32);
    const std::string icon = Icon({{16, 16, first}, {32, 32, second, 24}});
    const auto entries = ReadIconDirectory(icon);
    ASSERT_TRUE(entries);
    const std::string alone = IconEntryFile(icon, (*entries)[1]);
    EXPECT_EQ(alone, Le16(0) + Le16(1) + Le16(1) + " " + " " + std::string(2, '\0') + Le16(1) + Le16(24) +
                         Le32(static_cast<std::uint32_t>(second.size())) + Le32(22) + second);
    const std::string png = PngData(20, 20);
    const std::string withPng = Icon({{20, 20, png}});
    EXPECT_EQ(IconEntryFile(withPng, ReadIconDirectory(withPng)->front()), png);
}

TEST(PictureFiles, APictureFileIsReadWithinItsBoundAndNeverFromAFifo) {
    TTempDir dir;
    WriteFileBytes(dir.File("banner1.dat"), "bytes");
    EXPECT_EQ(ReadPictureFile(dir.File("banner1.dat")), "bytes");
    // Larger than the bound, without writing it: the size alone refuses it.
    WriteFileBytes(dir.File("large.dat"), "");
    ASSERT_EQ(truncate(dir.File("large.dat").c_str(), static_cast<off_t>(MaxPictureFileBytes) + 1), 0);
    EXPECT_FALSE(ReadPictureFile(dir.File("large.dat")));
    ASSERT_EQ(truncate(dir.File("large.dat").c_str(), static_cast<off_t>(MaxPictureFileBytes)), 0);
    EXPECT_EQ(ReadPictureFile(dir.File("large.dat"))->size(), MaxPictureFileBytes);
    // A FIFO would hold a plain open() until a writer came.
    ASSERT_EQ(mkfifo(dir.File("fifo.dat").c_str(), 0600), 0);
    EXPECT_FALSE(ReadPictureFile(dir.File("fifo.dat")));
    EXPECT_FALSE(ReadPictureFile(dir.File("missing.dat")));
    EXPECT_FALSE(ReadPictureFile(dir.Dir()));
}

} // namespace
