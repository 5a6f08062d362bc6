// mainskin.dat: gzip of a style sheet, refused whenever it is not exactly that.
#include "branding/SkinFile.h"
#include "tests/branding/BrandingTestSupport.h"
#include "utils/Gzip.h"

#include <gtest/gtest.h>

using namespace brandingtest;

namespace {

std::string Gzip(const std::string &data) {
    return GzipCompress(data).value();
}

const std::string Sheet = "QWidget#TfrmMain { background: #f7f3ec; }\nQPushButton { color: white; }\n";

TEST(SkinFile, UnpacksGoodSkinsAndRefusesEverythingElse) {
    const std::string good = Gzip(Sheet);
    std::string badCrc = good;
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc[badCrc.size() - 6] ^ 0x01);
    std::string badLength = good;
    badLength[badLength.size() - 1] = static_cast<char>(badLength[badLength.size() - 1] ^ 0x01);
    std::string badData = good;
    badData[12] = static_cast<char>(badData[12] ^ 0x55);
    const struct {
        const char *name;
        std::string packed;
        std::optional<std::string> sheet;
    } cases[] = {
        {"good", good, Sheet},
        {"two members join", Gzip("a {}\n") + Gzip("b {}\n"), std::string("a {}\nb {}\n")},
        {"exactly the limit", Gzip(std::string(MaxSkinBytes, ' ')), std::string(MaxSkinBytes, ' ')},
        {"empty file", "", std::nullopt},
        {"unpacks to nothing", Gzip(""), std::nullopt},
        {"not gzip", Sheet, std::nullopt},
        {"zlib instead of gzip", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8), std::nullopt},
        {"bad CRC", badCrc, std::nullopt},
        {"bad length", badLength, std::nullopt},
        {"damaged data", badData, std::nullopt},
        {"cut short", good.substr(0, good.size() - 4), std::nullopt},
        {"header only", good.substr(0, 10), std::nullopt},
        {"trailing bytes", good + "junk", std::nullopt},
        {"trailing zeros", good + std::string(8, '\0'), std::nullopt},
        {"one byte over the limit", Gzip(std::string(MaxSkinBytes + 1, ' ')), std::nullopt},
        {"a bomb of zeros", Gzip(std::string(16u << 20, '\0')), std::nullopt},
        {"over the limit across members",
         Gzip(std::string(MaxSkinBytes / 2 + 1, 'x')) + Gzip(std::string(MaxSkinBytes / 2, 'y')),
         std::nullopt},
    };
    TTempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnpackSkin(c.packed), c.sheet);
        WriteFileBytes(dir.File("mainskin.dat"), c.packed);
        EXPECT_EQ(ReadSkinFile(dir.File("mainskin.dat")), c.sheet);
    }
    EXPECT_EQ(ReadSkinFile(dir.File("missing.dat")), std::nullopt);
    EXPECT_EQ(ReadSkinFile(dir.Dir()), std::nullopt);
}

TEST(SkinFile, DemoSkinIsItsSource) {
    EXPECT_EQ(ReadSkinFile(DemoBrandDir + "mainskin.dat"), ReadFileBytes(DemoBrandDir + "skin.qss"));
}

} // namespace

TEST(SkinFile, ASkinNeverNamesAFileToRead) {
    const struct {
        const char *sheet;
        const char *kept;
    } cases[] = {
        {"QWidget { color: red; }", "QWidget { color: red; }"},
        {"QPushButton { image: url(/etc/passwd); }", "QPushButton { image: none; }"},
        {"QFrame { background: URL(\"../../secret.png\") no-repeat; border: 1px; }",
         "QFrame { background: none no-repeat; border: 1px; }"},
        {"a { image: url(x.png) } b { image: Url(y.png) }", "a { image: none } b { image: none }"},
        {"a { image: url(never closed", "a { image: none"},
        {"curl(x) furl", "cnone furl"},
        // Escapes Qt would read as url.
        {"a { image: u\\rl(/etc/passwd) }", "a { image: none }"},
        {"a { image: \\75rl(/etc/passwd) }", "a { image: 75rl(/etc/passwd) }"},
        {"a { font-family: \"A\\\"B\" }", "a { font-family: \"A\"B\" }"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithoutFileReferences(c.sheet), c.kept) << c.sheet;
}
