// The promotion choice with a clock whose counter values are chosen by the test. Expected indexes
// were computed by hand from the generator: seed = low 32 bits of the counter, then
// seed = seed * 134775813 + 1 (mod 2^32), index = (n * seed) >> 32.
#include "branding/Promotions.h"
#include "branding/BrandingSettings.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "tests/branding/BrandingTestSupport.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <deque>

using namespace brandingtest;

namespace {

// Hands out the given counter values, one per reseed; runs dry loudly.
class TCounterClock final : public IClock {
public:
    // Each test builds its own clock, so the counter list of one case never leaks into another.
    explicit TCounterClock(std::deque<std::uint64_t> counters) : FCounters(std::move(counters)) {}
    // Counts every call, failed ones included, so Choose can check that each draw reseeded exactly
    // once. When the list runs dry it records a failure but still returns 0, so the test runs on
    // to its other checks.
    std::optional<std::uint64_t> PerformanceCounter() override {
        ++reads;
        if (FCounters.empty()) {
            ADD_FAILURE() << "more reseeds than expected";
            return 0;
        }
        const std::uint64_t value = FCounters.front();
        FCounters.pop_front();
        return value;
    }
    // The other clock readings return constants, so nothing else in the clock varies between runs.
    std::uint32_t TickCount() override { return 0; }
    TLocalTime LocalTime() override { return {}; }
    void Sleep(std::uint32_t) override {}
    int reads = 0;

private:
    std::deque<std::uint64_t> FCounters;
};

// Counter values (low 32 bits) and the index they draw below n = 1, 2, 3, 4:
constexpr std::uint64_t DrawsFirst = 0x10000000;          // 0, 0, 0, 1
// Traced through the generator: the low 32 bits 0x20000000 times 134775813 keep only the
// multiplier's low three bits, 5, giving 0xA0000000. Adding 1 gives 0xA0000001, and for n = 4, (4
// × 0xA0000001) >> 32 = 2.
constexpr std::uint64_t DrawsSecond = 0xABCD000020000000; // 0, 1, 1, 2 (high bits ignored)
// Here the seed becomes 0xF0000001. For n = 3, (3 × 0xF0000001) >> 32 = 2, and for n = 2 the same
// product gives 1.
constexpr std::uint64_t DrawsLast = 0x30000000;           // 0, 1, 2, 3

TBrandingSettings Lists(std::vector<std::string> welcome, std::vector<std::string> banners,
                        std::vector<std::string> links) {
    TBrandingSettings settings;
    settings.WelcomeList = std::move(welcome);
    settings.BannerList = std::move(banners);
    settings.LinkList = std::move(links);
    return settings;
}

// Runs one choice with a fresh generator over the given counters. It is an EXPECT rather than an
// ASSERT, so the promotions still come back for checking when the read count is off.
TPromotions Choose(const TBrandingSettings &settings, std::deque<std::uint64_t> counters,
                   const std::string &dir, int expectedDraws) {
    TCounterClock clock(std::move(counters));
    TRandomGenerator random(clock);
    TPromotions promotions = ChoosePromotions(settings, random, TAppDirectory(dir, true));
    EXPECT_EQ(clock.reads, expectedDraws) << "one reseed before each draw";
    return promotions;
}

TEST(Promotions, EachDrawReseedsAndPicksByTheGenerator) {
    TTempDir dir;
    WriteFileBytes(dir.File("banner2.dat"), "picture");
    const auto settings = Lists({"<p>one</p>", "<p>two</p>", "<p>three</p>"},
                                {"a.gif^http://a/", "b.jpg^http://b/", "c.bmp^http://c/"},
                                {"L1^http://1/", "L2^http://2/", "L3^http://3/", "L4^http://4/"});
    // welcome: 3 -> 2; banner: 3 -> 1; first link: 4 -> 3; second link from L1, L2, L3: 3 -> 1.
    const TPromotions p = Choose(settings, {DrawsLast, DrawsSecond, DrawsLast, DrawsSecond}, dir.Dir(), 4);
    EXPECT_EQ(p.WelcomeHtml, "<p>three</p>");
    // The banner draw gave index 1, and the number counts from 1. Number 2 names banner2.dat in
    // the app directory and selects the second entry, b.jpg.
    EXPECT_EQ(p.BannerNumber, 2);
    EXPECT_EQ(p.BannerImageName, "b.jpg");
    EXPECT_EQ(p.BannerClickAddress, "http://b/");
    EXPECT_TRUE(p.BannerHandCursor);
    EXPECT_EQ(p.BannerFile, dir.File("banner2.dat"));
    // Shown requires that banner2.dat exists; it was written at the start of this test.
    EXPECT_EQ(p.Band, TBannerBand::Shown);
    EXPECT_EQ(p.BannerFormat, TPictureFormat::Jpeg);
    EXPECT_FALSE(p.BannerAnimated);
    // The first link draw, index 3 of four, gives the last entry.
    EXPECT_EQ(p.Link1Caption, "L4");
    EXPECT_EQ(p.Link1Address, "http://4/");
    // With L4 taken out, index 1 of the remaining L1, L2, L3 gives L2.
    EXPECT_EQ(p.Link2Caption, "L2");
    EXPECT_EQ(p.Link2Address, "http://2/");
    EXPECT_TRUE(p.LinksVisible);
    // The banner file is read where it is: nothing was renamed or added.
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"banner2.dat"});
}

TEST(Promotions, NothingToChoose) {
    // With every list empty nothing is drawn, so no counter is given and none may be read. The app
    // directory does not exist, and no banner file is looked up.
    const TPromotions p = Choose(TBrandingSettings{}, {}, "/nonexistent/", 0);
    EXPECT_EQ(p.WelcomeHtml, "");
    EXPECT_EQ(p.Band, TBannerBand::NoBanners);
    EXPECT_FALSE(p.BannerShown());
    EXPECT_FALSE(p.BannerHandCursor);
    EXPECT_FALSE(p.LinksVisible);
    EXPECT_EQ(p.Link1Address, "");
}

TEST(Promotions, Links) {
    const struct {
        const char *name;
        std::vector<std::string> links;
        // One counter per link drawn, so the expected read count is this list's size. With two
        // links, the second draw reads a counter even though only one entry remains.
        std::deque<std::uint64_t> counters;
        const char *caption1, *address1, *caption2, *address2;
        // Visibility follows the first caption alone: an empty one hides the band even when a
        // second link exists.
        bool visible;
    } cases[] = {
        {"two links, first drawn first",
         {"A^http://a/", "B^http://b/"},
         {DrawsFirst, DrawsFirst},
         "A",
         "http://a/",
         "B",
         "http://b/",
         true},
        {"two links, second drawn first",
         {"A^http://a/", "B^http://b/"},
         {DrawsLast, DrawsFirst},
         "B",
         "http://b/",
         "A",
         "http://a/",
         true},
        {"one link leaves the second empty", {"A^http://a/"}, {DrawsLast}, "A", "http://a/", "", "", true},
        {"an empty first caption hides the band even with a second link",
         {"^http://a/", "B^http://b/"},
         {DrawsFirst, DrawsFirst},
         "",
         "http://a/",
         "B",
         "http://b/",
         false},
        {"an entry without a caret has an empty address", {"Plain"}, {DrawsFirst}, "Plain", "", "", "", true},
        {"fields after the second are ignored",
         {"A^http://a/^extra"},
         {DrawsFirst},
         "A",
         "http://a/",
         "",
         "",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TPromotions p =
            Choose(Lists({}, {}, c.links), c.counters, "/nonexistent/", static_cast<int>(c.counters.size()));
        EXPECT_EQ(p.Link1Caption, c.caption1);
        EXPECT_EQ(p.Link1Address, c.address1);
        EXPECT_EQ(p.Link2Caption, c.caption2);
        EXPECT_EQ(p.Link2Address, c.address2);
        EXPECT_EQ(p.LinksVisible, c.visible);
    }
}

TEST(Promotions, Banners) {
    TTempDir plainDir;
    // The app directory's own path holds ".GIF", and the case using it must still be judged by the
    // image name's extension.
    TTempDir gifDir; // a directory whose name holds ".GIF"
    const std::string gifPath = gifDir.File("art.GIF.d");
    std::filesystem::create_directory(gifPath);
    // Both directories get banner1.dat, because every case draws index 0 of a single-entry banner
    // list.
    for (const std::string &d : {plainDir.Dir(), gifPath + "/"})
        WriteFileBytes(d + "banner1.dat", "picture");
    const struct {
        const char *name;
        std::string entry;
        bool inGifDir;
        bool fileThere;
        TBannerBand band;
        TPictureFormat format;
        bool animated;
        bool hand;
    } cases[] = {
        {"gif", "ad.gif^http://x/", false, true, TBannerBand::Shown, TPictureFormat::Gif, true, true},
        {"gif in any case", "Ad.GiF^http://x/", false, true, TBannerBand::Shown, TPictureFormat::Gif, true,
         true},
        // The extension decides, not a ".gif" elsewhere in the name.
        {".gif inside the name", "summer.gifts.jpg^http://x/", false, true, TBannerBand::Shown,
         TPictureFormat::Jpeg, false, true},
        {".gif before another extension", "Ad.GiF.old^http://x/", false, true, TBannerBand::UnsupportedFormat,
         TPictureFormat::None, false, true},
        {"full path: only the file name counts", "D:\\art\\top.jpg^http://x/", false, true,
         TBannerBand::Shown, TPictureFormat::Jpeg, false, true},
        {"a directory named .gif in the image name does not count", "C:\\x.gif\\top.bmp^", false, true,
         TBannerBand::Shown, TPictureFormat::Bmp, false, false},
        {"slash and colon also cut", "pics/a.b:logo.JPEG^http://x/", false, true, TBannerBand::Shown,
         TPictureFormat::Jpeg, false, true},
        {"icon", "fav.ico^http://x/", false, true, TBannerBand::Shown, TPictureFormat::Ico, false, true},
        {"app dir holding .gif changes nothing", "top.jpg^http://x/", true, true, TBannerBand::Shown,
         TPictureFormat::Jpeg, false, true},
        {"metafile", "art.emf^http://x/", false, true, TBannerBand::UnsupportedFormat, TPictureFormat::None,
         false, true},
        {"other extension", "art.png^http://x/", false, true, TBannerBand::UnsupportedFormat,
         TPictureFormat::None, false, true},
        {"no extension", "art^http://x/", false, true, TBannerBand::UnsupportedFormat, TPictureFormat::None,
         false, true},
        {"missing banner file keeps the hand cursor", "ad.jpg^http://x/", false, false,
         TBannerBand::MissingFile, TPictureFormat::Jpeg, false, true},
        {"empty image name", "^http://x/", false, true, TBannerBand::EmptyImageName, TPictureFormat::None,
         false, true},
        {"no click address: no hand, and loading goes on", "ad.bmp", false, true, TBannerBand::Shown,
         TPictureFormat::Bmp, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = c.inGifDir ? gifPath + "/" : plainDir.Dir();
        const std::string file = dir + "banner1.dat";
        // The file is moved away only for the missing-file case, and moved back before the next
        // case so later cases find it again.
        if (!c.fileThere)
            std::filesystem::rename(file, file + ".away");
        // Two draws, one for the banner and one for the link. Both use DrawsFirst, which gives
        // index 0 for n = 1.
        const TPromotions p = Choose(Lists({}, {c.entry}, {"L^http://l/"}), {DrawsFirst, DrawsFirst}, dir, 2);
        if (!c.fileThere)
            std::filesystem::rename(file + ".away", file);
        EXPECT_EQ(p.Band, c.band);
        EXPECT_EQ(p.BannerShown(), c.band == TBannerBand::Shown);
        // With an empty image name no file, format or animation is checked.
        if (c.band != TBannerBand::EmptyImageName) {
            EXPECT_EQ(p.BannerFile, file);
            EXPECT_EQ(p.BannerFormat, c.format);
            EXPECT_EQ(p.BannerAnimated, c.animated);
        }
        // The hand cursor follows the click address alone. A missing or unsupported file keeps it,
        // while an empty address or no caret removes it.
        EXPECT_EQ(p.BannerHandCursor, c.hand);
        EXPECT_EQ(p.Link1Caption, "L");
    }
}

TEST(Promotions, UndecodableBannerHidesTheBand) {
    TTempDir dir;
    // The bytes are no picture, yet the choice still reports Shown; only the later call marks it
    // undecodable.
    WriteFileBytes(dir.File("banner1.dat"), "not a picture");
    TPromotions p = Choose(Lists({}, {"a.jpg^http://x/"}, {}), {DrawsFirst}, dir.Dir(), 1);
    ASSERT_TRUE(p.BannerShown());
    // Hides the band and records why, but leaves the hand cursor as it was.
    MarkBannerUndecodable(p);
    EXPECT_FALSE(p.BannerShown());
    EXPECT_EQ(p.Band, TBannerBand::Undecodable);
    EXPECT_TRUE(p.BannerHandCursor);
}

// Over many starts every welcome page shows up, and the two links always differ.
TEST(Promotions, ManyStartsReachEveryEntry) {
    std::set<std::string> welcomes;
    std::set<std::string> pairs;
    const auto settings = Lists({"w1", "w2", "w3"}, {}, {"a^1", "b^2", "c^3"});
    // Two hundred starts of three draws each: one welcome page, then two links, with no banners to
    // draw.
    for (std::uint64_t start = 0; start < 200; ++start) {
        std::deque<std::uint64_t> counters;
        for (std::uint64_t draw = 0; draw < 3; ++draw) {
            // Counter readings scattered like a real clock's low bits (splitmix64).
            std::uint64_t z = (start * 3 + draw + 1) * 0x9E3779B97F4A7C15ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            counters.push_back(z ^ (z >> 31));
        }
        const TPromotions p = Choose(settings, counters, "/nonexistent/", 3);
        welcomes.insert(p.WelcomeHtml);
        // The second link is drawn from the list without the first, so the two captions never
        // match.
        EXPECT_NE(p.Link1Caption, p.Link2Caption);
        pairs.insert(p.Link1Caption + p.Link2Caption);
    }
    EXPECT_EQ(welcomes, (std::set<std::string>{"w1", "w2", "w3"}));
    // Three links give 3 × 2 = 6 ordered pairs, and all six must appear.
    EXPECT_EQ(pairs.size(), 6u);
}

} // namespace
