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

struct TSkinCase {
    const char *sheet;
    const char *kept;
    std::vector<std::string> dropped = {}; // "line: what"
};

std::vector<std::string> Dropped(const std::string &sheet, std::string &kept) {
    std::vector<TSkinDrop> drops;
    kept = SkinWithAllowedDeclarations(sheet, &drops);
    std::vector<std::string> named;
    for (const TSkinDrop &drop : drops)
        named.push_back(std::to_string(drop.Line) + ": " + drop.What);
    return named;
}

// What a skin may set, and what it may not: whatever names a resource or goes beyond colours,
// fonts, borders, margins, paddings, gradients and sizes is left out; the rest stays byte for byte.
TEST(SkinFile, OnlyTheAllowedDeclarationsOfASkinApply) {
    const TSkinCase cases[] = {
        {"QWidget { color: red; }", "QWidget { color: red; }"},
        {"QLabel#x { qproperty-textFormat: RichText; qproperty-text: \"<img src='/dev/zero'>\"; color: red; "
         "}",
         "QLabel#x { color: red; }",
         {"1: qproperty-textFormat", "1: qproperty-text"}},
        {"QPushButton { image: url(/etc/passwd); border: 1px solid #123; }",
         "QPushButton { border: 1px solid #123; }",
         {"1: image"}},
        {"QFrame { background: URL(\"../../secret.png\") no-repeat; border: 1px; }",
         "QFrame { border: 1px; }",
         {"1: background"}},
        {"a { border-image: url(x) 4; border-radius: 3px; border-top-color: blue }",
         "a { border-radius: 3px; border-top-color: blue }",
         {"1: border-image"}},
        {"a { background-image: url(x); -qt-background-role: base; messagebox-warning-icon: url(w.png); "
         "lineedit-password-character: 9; icon-size: 3px }",
         "a { icon-size: 3px }",
         {"1: background-image", "1: -qt-background-role", "1: messagebox-warning-icon",
          "1: lineedit-password-character"}},
        // A picture taken away names no file: an arrow or a border image set to none stays.
        {"QComboBox::down-arrow { image: none; subcontrol-origin: padding; subcontrol-position: top right; "
         "width: 9px; border-image: None ; image: nonesuch }",
         "QComboBox::down-arrow { image: none; subcontrol-origin: padding; subcontrol-position: top right; "
         "width: 9px; border-image: None ;}",
         {"1: image"}},
        // Gradients, palette colours and fonts by name stay.
        {"a { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 palette(base)); "
         "font-family: \"DejaVu Sans\"; FONT-WEIGHT: bold }",
         "a { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 palette(base)); "
         "font-family: \"DejaVu Sans\"; FONT-WEIGHT: bold }"},
        // At-rules go whole, with their blocks.
        {"@import url(/etc/skin.qss);\na { color: red }", "\na { color: red }", {"1: @import"}},
        {"@media screen { a { color: red } }\nb { color: blue }", "\nb { color: blue }", {"1: @media"}},
        // Escapes Qt would read as url are gone before anything is read.
        {"a { image: u\\rl(/etc/passwd); color: red }", "a { color: red }", {"1: image"}},
        // "\\75rl(" is no url once its backslash is gone, for us as for Qt: a harmless word.
        {"a { background: \\75rl(/etc/passwd) }", "a { background: 75rl(/etc/passwd) }"},
        {"a { qproperty\\-text: x; col\\6fr: red }", "a {}", {"1: qproperty-text", "1: col6fr"}},
        // A value or rule that cannot be read without doubt goes: a string broken by a line end, a
        // parenthesis left open, a quote outside a font, a block inside a block.
        {"a { color: \"red\n; qproperty-text: \"x\"; }\nb { color: blue }",
         "a {\n }\nb { color: blue }",
         {"1: color", "2: qproperty-text"}},
        {"a { color: rgb(1, 2, 3; qproperty-textFormat: RichText; }", "a {}", {"1: color"}},
        {"a { color: \"red\" }", "a {}", {"1: color"}},
        {"a { color: red; b { color: blue } }\nc { color: green }", "\nc { color: green }", {"1: a rule"}},
        {"a { color: red; ", "", {"1: a rule"}},
        {"} qproperty-text: x; b { color: blue }", "  b { color: blue }", {"1: a rule", "1: a rule"}},
        // Comments and blank lines stay; a dropped declaration keeps its line breaks.
        {"/* x */\na {\n  qproperty-text: y;\n  color: red; /* z */\n}\n",
         "/* x */\na {\n\n  color: red; /* z */\n}\n",
         {"3: qproperty-text"}},
        {"a { color: /* url(x) */ red }", "a { color: /* url(x) */ red }"},
        {"", ""},
    };
    for (const TSkinCase &c : cases) {
        std::string kept;
        EXPECT_EQ(Dropped(c.sheet, kept), c.dropped) << c.sheet;
        EXPECT_EQ(kept, c.kept) << c.sheet;
    }
}

TEST(SkinFile, TheDemoSkinComesThroughWhole) {
    const std::string sheet = ReadFileBytes(DemoBrandDir + "skin.qss");
    std::string kept;
    EXPECT_EQ(Dropped(sheet, kept), std::vector<std::string>{});
    EXPECT_EQ(kept, sheet);
}

// A hostile sheet costs time in proportion to its size, and lists a bounded number of drops.
TEST(SkinFile, LinearAndBounded) {
    std::string sheet;
    for (int i = 0; i < 100000; ++i)
        sheet += "a{b:(}\n@x;c{qproperty-q:1}";
    std::vector<TSkinDrop> drops;
    const std::string kept = SkinWithAllowedDeclarations(sheet, &drops);
    EXPECT_EQ(drops.size(), MaxSkinDrops);
    EXPECT_EQ(kept.find("qproperty"), std::string::npos);
}
