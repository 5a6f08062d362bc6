// Warnings about a settings text, as show-settings prints them.
#include "branding/BrandingWarnings.h"
#include "branding/Promotions.h"
#include "tests/branding/BrandingTestSupport.h"

#include <gtest/gtest.h>

using namespace brandingtest;

namespace {

const std::string GoodNews =
    Tag("BranderType", "Master") + Tag("MasterNewsBaseURL", "http://m/") + Tag("MasterPublID", "pm");

// Each warning ends with a newline, so a failure message prints one warning per line.
std::string AllWarnings(const std::vector<std::string> &warnings) {
    std::string all;
    for (const std::string &w : warnings)
        all += w + "\n";
    return all;
}

TEST(BrandingWarnings, NamesWhatTheProgramWillNotRead) {
    TTempDir dir;
    // banner1.dat and banner2.dat exist and banner3.dat does not. This is why only Banner3 in the
    // image case is reported as missing.
    WriteFileBytes(dir.File("banner1.dat"), "x");
    WriteFileBytes(dir.File("banner2.dat"), "x");
    const struct {
        const char *name;
        std::string text;
        std::vector<std::string> expected; // each a part of one warning, in order
    } cases[] = {
        {"a clean file",
         Tag("ApplicationName", "A") + GoodNews + Tag("Banner1", "a.gif^http://x/") +
             Tag("Link1", "L^http://l/") + Tag("LastNewsId", "3"),
         {}},
        {"a tag before one read earlier",
         Tag("BranderCode", "C") + Tag("ApplicationName", "A") + GoodNews,
         {"line 1: <%%BranderCode%%> is never read: tags are read in a fixed order, and it stands before or "
          "inside <%%ApplicationName%%> (line 2)"}},
        {"an opening marker without its closing marker",
         "x\r\n<%%ApplicationName%%>A\r\n" + GoodNews,
         {"line 2: <%%ApplicationName%%> has no closing marker <%%/ApplicationName%%>"}},
        {"a gap ends a list",
         GoodNews + Tag("Welcome1", "a") + Tag("Welcome3", "c"),
         {"<%%Welcome3%%> is never read: the Welcome list ends at Welcome2"}},
        {"an empty value ends a list",
         GoodNews + Tag("Link1", "") + Tag("Link2", "b^x"),
         {"<%%Link2%%> is never read: the Link list ends at Link1"}},
        {"above sixteen",
         GoodNews + Tag("Welcome17", "q"),
         {"<%%Welcome17%%> is never read: a list holds at most 16"}},
        {"leading zero",
         GoodNews + Tag("Welcome01", "q"),
         {"<%%Welcome01%%> is never read: numbers are written"}},
        {"misspelt tag", GoodNews + Tag("AplicationName", "A"), {"<%%AplicationName%%> is not a tag"}},
        {"entries without a caret",
         GoodNews + Tag("Banner1", "a.gif") + Tag("Link1", "Caption"),
         {"Banner1 has no \"^\"", "Link1 has no \"^\""}},
        {"banner images that cannot be shown",
         GoodNews + Tag("Banner1", "art.wmf^u") + Tag("Banner2", "^u") + Tag("Banner3", "c.jpg^u"),
         {"Banner1's image name \"art.wmf\" has an extension the banner band cannot show",
          "Banner2 has an empty image name", "Banner3's banner file banner3.dat is missing"}},
        {"an empty link caption", GoodNews + Tag("Link1", "^http://l/"), {"Link1 has an empty caption"}},
        {"an affiliate address the placeholders make too long",
         Tag("BranderType", "Master") +
             Tag("AffiliateURL", "http://x/?" + std::string(40000, 'a') + "%%AFFILIATEID%%%%AFFILIATEID%%") +
             Tag("AffiliateID", std::string(20000, '7')) + Tag("MasterNewsBaseURL", "http://m/") +
             Tag("MasterPublID", "pm"),
         {"line 2: AffiliateURL would grow from 40040 to 80010 bytes, past 64 KiB, when AffiliateID fills "
          "its 2 "
          "%%AFFILIATEID%% placeholders: the program leaves it empty"}},
        {"a long affiliate address the program keeps",
         Tag("BranderType", "Master") + Tag("AffiliateURL", "http://x/?" + std::string(70000, 'a')) +
             Tag("AffiliateID", "7") + Tag("MasterNewsBaseURL", "http://m/") + Tag("MasterPublID", "pm"),
         {}},
        {"LastNewsId sharing its line with another tag",
         GoodNews + "<%%AboutText%%>a<%%/AboutText%%><%%LastNewsId%%>7<%%/LastNewsId%%>\r\n",
         {"line 4: <%%LastNewsId%%> shares its line with other text \"<%%AboutText%%>a<%%/AboutText%%>"
          "<%%LastNewsId%%>7<%%/LastNewsId%%>\": storing the last read news id replaces that whole line, so "
          "the "
          "rest of it is lost; give the tag a line of its own"}},
        {"LastNewsId followed by text",
         GoodNews + "<%%LastNewsId%%>7<%%/lastnewsid%%> kept?\r\n",
         {"line 4: <%%LastNewsId%%> shares its line with other text"}},
        {"LastNewsId whose value runs on",
         GoodNews + "<%%LastNewsId%%>7\r\n<%%/LastNewsId%%>\r\n",
         {"line 4: <%%LastNewsId%%> shares its line with other text"}},
        {"LastNewsId alone, blanks around it", GoodNews + " \t<%%LastNewsId%%>7<%%/LASTNEWSID%%> \r\n", {}},
        {"LastNewsId in another case",
         GoodNews + Tag("lastnewsid", "7"),
         {"line 4: <%%lastnewsid%%> is read, but the last read news id is stored only on a line holding "
          "<%%LastNewsId%%> in this case"}},
        {"no tier", Tag("ApplicationName", "A"), {"BranderType is empty: the News button is hidden"}},
        {"a tier in the wrong case",
         Tag("BranderType", "gold"),
         {"BranderType \"gold\" is not Master, Platinum, Gold or Free (exact case)"}},
        {"a tier without its pair",
         Tag("BranderType", "Free") + Tag("PlatinumPublID", "p"),
         {"BranderType Free needs both MasterPublID and MasterNewsBaseURL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto warnings = BrandingWarnings(c.text, dir.Dir());
        // The count must match exactly, so a warning that appears without being expected also
        // fails the case.
        ASSERT_EQ(warnings.size(), c.expected.size()) << AllWarnings(warnings);
        for (std::size_t i = 0; i < warnings.size(); ++i)
            EXPECT_NE(warnings[i].find(c.expected[i]), std::string::npos) << warnings[i];
    }
}

TEST(BrandingWarnings, ANulByteIsNamedWithItsLineAndOffset) {
    const struct {
        std::string raw;
        std::optional<std::pair<std::size_t, std::size_t>> lineAndOffset;
    } cases[] = {
        {"no NUL\r\n", std::nullopt},
        {std::string("\0", 1), std::pair<std::size_t, std::size_t>{1, 0}},
        {std::string("a\r\nb\0c", 6), std::pair<std::size_t, std::size_t>{2, 4}},
        {std::string("a\r\n\0", 4), std::pair<std::size_t, std::size_t>{2, 3}},
        {std::string("a\rb\nc\r\n\n\0\0", 10), std::pair<std::size_t, std::size_t>{5, 8}},
        {std::string("a\r\0", 3), std::pair<std::size_t, std::size_t>{2, 2}},
    };
    for (const auto &c : cases) {
        // Only the first NUL is reported, with a 1-based line and a 0-based byte offset.
        const auto nul = FindNulByte(c.raw);
        ASSERT_EQ(nul.has_value(), c.lineAndOffset.has_value()) << c.raw;
        if (nul) {
            EXPECT_EQ(nul->Line, c.lineAndOffset->first) << c.raw;
            EXPECT_EQ(nul->Offset, c.lineAndOffset->second) << c.raw;
        }
    }
    TWarningContext context;
    // The NUL position is set in the context by hand; GoodNews itself has no NUL. The warning's
    // line and offset therefore come from the context, not from scanning the text.
    context.Nul = TNulByte{41, 3};
    const auto warnings = BrandingWarnings(GoodNews, context);
    // GoodNews is otherwise clean, so the NUL warning must be the only one.
    ASSERT_EQ(warnings.size(), 1u) << AllWarnings(warnings);
    EXPECT_EQ(warnings[0], "line 3 (byte offset 41): a NUL byte: the program stops reading there, so nothing "
                           "after it is read, and it never stores the last read news id in this file");
}

// The banner files are decoded by whatever the caller passes (vellmark-tool: Qt's image readers);
// only files that exist, under a name the band can show, are handed over.
TEST(BrandingWarnings, BannerFilesTheDecoderRefusesAreNamed) {
    TTempDir dir;
    // Each banner file holds its own name rather than image data, so whether it can be shown is
    // decided only by the callback below.
    for (const char *file : {"banner1.dat", "banner2.dat", "banner4.dat"})
        WriteFileBytes(dir.File(file), file);
    TWarningContext context;
    context.SettingsDir = dir.Dir();
    std::vector<std::pair<std::string, TPictureFormat>> asked;
    // The callback records each file and format it is asked about and refuses only banner2.dat.
    context.BannerProblem = [&](const std::string &file,
                                TPictureFormat format) -> std::optional<std::string> {
        asked.emplace_back(file, format);
        if (file == dir.File("banner2.dat"))
            return "a frame of 5000 x 5000 pixels is larger than 16 megapixels";
        return std::nullopt;
    };
    // Banner2's image name carries a Windows path, but the warning quotes just "b.gif", and its
    // format is taken as GIF. Banner3's file is missing and Banner4's .wmf extension cannot be
    // shown, so neither is handed to the callback.
    const auto warnings =
        BrandingWarnings(GoodNews + Tag("Banner1", "a.bmp^u") + Tag("Banner2", "D:\\art\\b.gif^u") +
                             Tag("Banner3", "c.jpg^u") + Tag("Banner4", "d.wmf^u"),
                         context);
    const std::vector<std::pair<std::string, TPictureFormat>> expected = {
        {dir.File("banner1.dat"), TPictureFormat::Bmp}, {dir.File("banner2.dat"), TPictureFormat::Gif}};
    EXPECT_EQ(asked, expected);
    // The warnings follow banner order: the refused Banner2, the missing Banner3 and the .wmf
    // Banner4. Banner1 passes the callback and raises none.
    ASSERT_EQ(warnings.size(), 3u) << AllWarnings(warnings);
    EXPECT_EQ(warnings[0],
              "Banner2's banner file banner2.dat cannot be shown as \"b.gif\": a frame of 5000 x 5000 "
              "pixels is larger than 16 megapixels: the band is hidden when it is drawn");
    EXPECT_NE(warnings[1].find("Banner3's banner file banner3.dat is missing"), std::string::npos);
    EXPECT_NE(warnings[2].find("Banner4's image name \"d.wmf\" has an extension"), std::string::npos);
}

TEST(BrandingWarnings, DemoBrandIsClean) {
    // This uses the overload that takes a directory, with the demo brand's own folder standing in
    // for the settings directory.
    const auto warnings = BrandingWarnings(ReadFileLinesJoined(DemoBrandDir + "settings.txt"), DemoBrandDir);
    EXPECT_TRUE(warnings.empty()) << AllWarnings(warnings);
}

// A hostile text cannot flood the output, and every warning stays on one line.
TEST(BrandingWarnings, BoundedAndOneLineEach) {
    // The BranderType value carries a control byte and a CR LF, and each appended pair puts a
    // newline inside an opening marker. This puts both line breaks and huge tag counts into the
    // warnings.
    std::string text = Tag("BranderType", "\x01line\r\nbreak");
    for (int i = 0; i < 5000; ++i)
        text += "<%%Unknown" + std::to_string(i) + "\n%%><%%Bogus" + std::to_string(i) + "%%>";
    const auto warnings = BrandingWarnings(text, "/nonexistent/");
    // 5000 bad tag pairs yield at most 25 warnings, and the last one says that more were left out.
    EXPECT_LE(warnings.size(), 25u);
    EXPECT_NE(warnings.back().find("more warnings about tags left out"), std::string::npos);
    // Every warning, including those quoting the broken value, must be free of CR and LF.
    for (const std::string &w : warnings)
        EXPECT_EQ(w.find_first_of("\r\n"), std::string::npos) << w;
}

} // namespace
