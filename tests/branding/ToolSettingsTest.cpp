// vellmark-tool show-settings and last-news-id, run as the real program.
#include "tests/branding/BrandingTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

using namespace brandingtest;

namespace {

// The built tool, run as a real process through RunProgram, which returns its status, stdout and
// stderr.
const std::string Tool = VELLMARK_TOOL_PATH;

// Built with Qt, the tool decodes banners as the program does; without, it says it could not.
const std::string NotDecodedNote =
    VELLMARK_TOOL_DECODES_PICTURES
        ? ""
        : "vellmark-tool show-settings: warning: the banner files were not decoded (this "
          "vellmark-tool is built without Qt's image readers): only their names and "
          "presence were checked\n";

// Counts line ends only, so a last line without a '\n' is not counted.
std::size_t Lines(const std::string &text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Returns the last line that begins with prefix, without its '\n', or a "(no line ...)" marker
// that can never equal an expected line. For example, with out "A=1\nB=2\n" and prefix "B=", rfind
// finds "\nB=" at 3, so at becomes 4 and the result is "B=2".
std::string LineStarting(const std::string &out, const std::string &prefix) {
    std::size_t at = out.rfind("\n" + prefix);
    // A match on the very first line has no '\n' before it, so it is checked apart, and it then
    // wins over any later match.
    at = out.compare(0, prefix.size(), prefix) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
    if (at == std::string::npos)
        return "(no line " + prefix + ")";
    // When the line has no '\n', find returns npos, and substr takes the rest of the text.
    return out.substr(at, out.find('\n', at) - at);
}

// The demo brand, printed from its plain text and from a container encrypted from that text, must
// match byte for byte, in output and in warnings alike.
TEST(ToolSettings, DemoBrandPlainAndEncryptedPrintTheSameWithoutWarnings) {
    const auto plain = RunProgram(Tool, {"show-settings", "--plain", DemoBrandDir + "settings.txt"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // In the Qt build the note is empty, so stderr must then be empty: the demo brand raises no
    // warning at all.
    EXPECT_EQ(plain.err, NotDecodedNote);
    const std::string expectedStart = "ApplicationName=Forum Finder Demo\n"
                                      "BranderCode=VMDEMO\n"
                                      "BranderType=Master\n"
                                      "AffiliateURL=https://www.example.com/join?ref=demo-4711&src=vellmark\n"
                                      "AffiliateTYPE=CPA\n"
                                      "AffiliateID=demo-4711\n"
                                      "MasterNewsBaseURL=http://127.0.0.1:8087/news/\n";
    // The first seven settings come out in this fixed order, one "name=value" per line.
    EXPECT_EQ(plain.out.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(LineStarting(plain.out, "MakeMoneyButton="), "MakeMoneyButton=Earn With Us");
    // The CR LF inside AboutText is printed as the escapes \r\n, so each setting stays on one
    // output line.
    EXPECT_EQ(
        LineStarting(plain.out, "AboutText="),
        "AboutText=Forum Finder Demo is a branded copy of Vellmark.\\r\\nIt finds forums about a keyword "
        "and lists them in a table.\\r\\nAll addresses in this demo point to example domains or to this "
        "computer.");
    // Backslashes in the value are printed doubled.
    EXPECT_EQ(LineStarting(plain.out, "Banner3="),
              "Banner3=C:\\\\Art\\\\owner-tools.bmp^https://tools.example.net/owners");
    EXPECT_EQ(LineStarting(plain.out, "Link4="),
              "Link4=Community Newsletter^https://news.example.com/subscribe");
    const std::string expectedEnd =
        "caption=Forum Finder Demo v2.0\nnews-button=visible\nmake-money=Earn With Us\n";
    ASSERT_GE(plain.out.size(), expectedEnd.size());
    EXPECT_EQ(plain.out.substr(plain.out.size() - expectedEnd.size()), expectedEnd);
    // Exactly 30 lines in all, so no setting line may be added, printed twice or left out.
    EXPECT_EQ(Lines(plain.out), 17u + 3 + 3 + 4 + 3);

    TTempDir dir;
    ASSERT_EQ(RunProgram(Tool, {"encrypt", DemoBrandDir + "settings.txt", dir.File("dbsettings.dat")}).status,
              0);
    // The banner files go beside the container, so the sealed run finds the same banners as the
    // plain run did in the demo folder, and their warnings match.
    for (const char *banner : {"banner1.dat", "banner2.dat", "banner3.dat"})
        std::filesystem::copy_file(DemoBrandDir + banner, dir.File(banner));
    const auto sealed = RunProgram(Tool, {"show-settings", dir.File("dbsettings.dat")});
    EXPECT_EQ(sealed.status, 0);
    EXPECT_EQ(sealed.out, plain.out);
    EXPECT_EQ(sealed.err, plain.err);
}

TEST(ToolSettings, EscapesValuesAndWarnsOnStderr) {
    TTempDir dir;
    // The name holds a tab, a backslash, a control byte, a non-ASCII byte and DEL. The AboutText
    // has a bare LF, and few tags are given, so missing settings and defaults show too.
    WriteFileBytes(dir.File("s.txt"), Tag("ApplicationName", "Tab\there \\ \x01\xe9\x7f") +
                                          "<%%AboutText%%>two\nlines<%%/AboutText%%>\r\n" +
                                          Tag("Banner1", "a.gif^http://x/") + Tag("Link1", "Only"));
    const auto run = RunProgram(Tool, {"show-settings", "--plain", dir.File("s.txt")});
    EXPECT_EQ(run.status, 0);
    // A tab becomes \t and a backslash becomes \\, while the other three bytes become \x followed
    // by two lowercase hex digits.
    EXPECT_EQ(LineStarting(run.out, "ApplicationName="), "ApplicationName=Tab\\there \\\\ \\x01\\xe9\\x7f");
    // The lone LF is printed as \r\n, the same as the CR LF in the demo text.
    EXPECT_EQ(LineStarting(run.out, "AboutText="), "AboutText=two\\r\\nlines");
    // A setting that was never given gets no line at all.
    EXPECT_EQ(LineStarting(run.out, "Welcome1="), "(no line Welcome1=)");
    EXPECT_EQ(LineStarting(run.out, "Link1="), "Link1=Only");
    EXPECT_EQ(LineStarting(run.out, "news-button="), "news-button=hidden");
    // Without a MakeMoneyButton tag, the button keeps the label "Make Money".
    EXPECT_EQ(LineStarting(run.out, "make-money="), "make-money=Make Money");
    // Warnings go to stderr while the exit status stays 0; Banner1 is set, but no banner1.dat
    // exists next to s.txt.
    EXPECT_NE(run.err.find("warning: Banner1's banner file banner1.dat is missing"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning: Link1 has no \"^\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("warning: BranderType is empty"), std::string::npos) << run.err;
}

// A one-bit bitmap of 5000 x 5000 pixels: a file of 3 MB that decodes as 25 megapixels.
std::string OversizedBitmap() {
    // The four bytes of v, lowest first, in the order BMP header fields are stored.
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    };
    // Rows are padded to whole 32-bit words: (5000 + 31) / 32 * 4 = 157 * 4 = 628 bytes, so the
    // pixel data is 628 * 5000 = 3,140,000 bytes.
    const std::uint32_t row = (5000 + 31) / 32 * 4;
    // Pixel data starts at offset 62: the 14-byte file header, the 40-byte info header and a
    // palette of two 4-byte colours.
    const std::uint32_t pixels = 14 + 40 + 8;
    // The info header holds size 40, width and height 5000, one plane, 1 bit per pixel, no
    // compression, the data size, 2835 pixels per metre each way and two palette colours, followed
    // by the palette.
    const std::string info = le32(40) + le32(5000) + le32(5000) + std::string("\x01\x00\x01\x00", 4) +
                             le32(0) + le32(row * 5000) + le32(2835) + le32(2835) + le32(2) + le32(0) +
                             std::string("\0\0\0\0\xff\xff\xff\0", 8);
    // The file size field is 62 + 3,140,000 = 3,140,062, the length of the returned string.
    return "BM" + le32(pixels + row * 5000) + le32(0) + le32(pixels) + info + std::string(row * 5000, '\0');
}

// Where banners are decoded, the 25-megapixel frame must be refused against the 16-megapixel limit
// as a warning only, with status 0.
TEST(ToolSettings, DecodesTheBannersAsTheProgram) {
    TTempDir dir;
    WriteFileBytes(dir.File("s.txt"), Tag("BranderType", "Master") + Tag("MasterNewsBaseURL", "http://m/") +
                                          Tag("MasterPublID", "p") + Tag("Banner1", "big.bmp^http://x/"));
    WriteFileBytes(dir.File("banner1.dat"), OversizedBitmap());
    const auto run = RunProgram(Tool, {"show-settings", "--plain", dir.File("s.txt")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              VELLMARK_TOOL_DECODES_PICTURES
                  ? "vellmark-tool show-settings: warning: Banner1's banner file banner1.dat cannot be shown "
                    "as \"big.bmp\": a frame of 5000 x 5000 pixels is larger than 16 megapixels: the band is "
                    "hidden when it is drawn\n"
                  : NotDecodedNote);
}

// The warning names the line and the byte offset of the NUL inside the text, computed here with
// find.
TEST(ToolSettings, WarnsAboutANulByteWhereReadingStops) {
    TTempDir dir;
    const std::string text = Tag("BranderType", "Master") + Tag("MasterNewsBaseURL", "http://m/") +
                             Tag("MasterPublID", "p") + "<%%AboutText%%>cut" + std::string(1, '\0') +
                             "here<%%/AboutText%%>\r\n";
    const std::string warning =
        "vellmark-tool show-settings: warning: line 4 (byte offset " + std::to_string(text.find('\0')) +
        "): a NUL byte: the program stops reading there, so nothing after it is read, "
        "and it never stores the last read news id in this file\n";
    WriteFileBytes(dir.File("s.txt"), text);
    auto run = RunProgram(Tool, {"show-settings", "--plain", dir.File("s.txt")});
    EXPECT_EQ(run.status, 0);
    // Only the start is compared, since further warnings may follow the NUL one.
    EXPECT_EQ(run.err.substr(0, warning.size()), warning) << run.err;
    // The same text sealed in a container must give the same warning, so the offset counts bytes
    // of the decrypted text.
    WriteContainer(dir.File("dbsettings.dat"), text);
    run = RunProgram(Tool, {"show-settings", dir.File("dbsettings.dat")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.substr(0, warning.size()), warning) << run.err;
}

TEST(ToolSettings, DamagedContainers) {
    TTempDir dir;
    const std::string path = dir.File("dbsettings.dat");
    const std::string text = Tag("ApplicationName", "Example");
    WriteContainer(path, text);
    std::string container = ReadFileBytes(path);

    // A bit flipped in the last byte, the authentication code, is only a warning: the settings are
    // still shown, and the status is 0.
    container[container.size() - 1] = static_cast<char>(container[container.size() - 1] ^ 0x01);
    WriteFileBytes(path, container);
    auto run = RunProgram(Tool, {"show-settings", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LineStarting(run.out, "ApplicationName="), "ApplicationName=Example");
    EXPECT_NE(run.err.find("warning: " + path + ": the authentication code does not match"),
              std::string::npos)
        << run.err;

    // A further bit flipped at byte 8 makes the verifier check fail, which is fatal: status 1, no
    // output and one error line only, even though the code is still damaged as well.
    container[8] = static_cast<char>(container[8] ^ 0x01);
    WriteFileBytes(path, container);
    run = RunProgram(Tool, {"show-settings", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("verifier does not match"), std::string::npos) << run.err;

    // A missing file is an error with no output.
    run = RunProgram(Tool, {"show-settings", dir.File("missing.dat")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The option without its file is a usage error, not a file named "--plain".
    run = RunProgram(Tool, {"show-settings", "--plain"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vellmark-tool show-settings: usage: show-settings [--plain] FILE\n");
    // None of these runs left any file behind in the folder.
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
}

TEST(ToolSettings, LastNewsIdReadsAndStoresAsTheProgram) {
    TTempDir dir;
    const std::string path = dir.File("brand.dat");
    WriteContainer(path, Tag("ApplicationName", "Example"));
    auto run = RunProgram(Tool, {"last-news-id", path});
    EXPECT_EQ(run.status, 0);
    // With no LastNewsId stored yet, the command prints an empty line and succeeds.
    EXPECT_EQ(run.out, "\n");

    // With a number, the id is stored: the decrypted text gains a LastNewsId tag after the
    // existing content.
    ASSERT_EQ(RunProgram(Tool, {"last-news-id", path, "1234"}).status, 0);
    EXPECT_EQ(
        DecryptContainer(path),
        "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\n<%%LastNewsId%%>1234<%%/LastNewsId%%>\r\n");
    run = RunProgram(Tool, {"last-news-id", path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1234\n");
    // The store rewrote brand.dat without leaving another file in the folder.
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"brand.dat"});

    std::string damaged = ReadFileBytes(path);
    // After damage at byte 9, storing must fail and leave the file byte for byte as it was, and
    // reading must fail with nothing printed.
    damaged[9] = static_cast<char>(damaged[9] ^ 0x01);
    WriteFileBytes(path, damaged);
    run = RunProgram(Tool, {"last-news-id", path, "1300"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileBytes(path), damaged);
    run = RunProgram(Tool, {"last-news-id", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");

    // A missing container is refused even with a number and is not created.
    EXPECT_EQ(RunProgram(Tool, {"last-news-id", dir.File("missing.dat"), "1"}).status, 1);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"brand.dat"});
}

} // namespace
