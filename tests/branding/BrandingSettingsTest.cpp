// The settings load on small settings texts, each encrypted into a real dbsettings.dat.
#include "branding/BrandingSettings.h"
#include "branding/BrandingLoad.h"
#include "platform/AppDir.h"
#include "tests/branding/BrandingTestSupport.h"
#include "tests/branding/ContainerTestSupport.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <map>

using namespace brandingtest;

namespace {

// Puts "|" between entries, so {"a","b"} gives "a|b" and an empty list gives "". The separator is
// skipped while the result is still empty, so {"", "b"} also gives "b".
std::string Joined(const std::vector<std::string> &list) {
    std::string joined;
    for (const std::string &entry : list)
        joined += (joined.empty() ? "" : "|") + entry;
    return joined;
}

// Everything the load derives, by name, so each case lists only what it is about.
std::map<std::string, std::string> Dump(const TBrandingSettings &settings) {
    // Dump turns every derived value into a string under one name. This lets a case's expected map
    // check any mix of single tags, lists and computed fields the same way.
    std::map<std::string, std::string> dump;
    // SettingsTagValues and SettingsTagNames are paired by index. Both must list the tags in the
    // same order, or values land under the wrong names.
    const auto values = SettingsTagValues(settings);
    for (std::size_t i = 0; i < values.size(); ++i)
        dump[SettingsTagNames()[i]] = values[i];
    // Each list is flattened with Joined so that a whole list compares as one string. For example,
    // the gap case expects "a|b".
    dump["Welcome"] = Joined(settings.WelcomeList);
    dump["Banner"] = Joined(settings.BannerList);
    dump["Link"] = Joined(settings.LinkList);
    dump["caption"] = settings.Caption;
    // The flag becomes a word so that the expected tables stay plain text.
    dump["news"] = settings.NewsButtonVisible ? "visible" : "hidden";
    dump["make-money"] = settings.MakeMoneyCaption;
    return dump;
}

// Appends count copies of text; a count of zero or less gives "". The megabytes case uses 100
// copies of the 15-byte "%%AFFILIATEID%%", so filling each with a 1000-byte id would make the
// address 9 + 100 × 1000 = 100009 bytes.
std::string Times(const std::string &text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// Builds one tag per number from "from" to "to" inclusive. Each value is the prefix's first letter
// plus the number, so Numbered("Banner", 1, 17) writes Banner1 = "B1" through Banner17 = "B17". If
// "from" is greater than "to", the result is "".
std::string Numbered(const std::string &prefix, int from, int to) {
    std::string text;
    for (int n = from; n <= to; ++n)
        text += Tag(prefix + std::to_string(n), prefix.substr(0, 1) + std::to_string(n));
    return text;
}

// Holds one load case. The name feeds SCOPED_TRACE, the text is the plain settings text before
// encryption, and expected names only the dump entries this case checks; entries left out are not
// compared.
struct TSettingsCase {
    const char *name;
    std::string text;
    std::map<std::string, std::string> expected;
};

// Holds both the Master news address and the Master publisher id, the pair that the Master and
// Free tiers need for a visible News button.
const std::string MasterPair = Tag("MasterNewsBaseURL", "http://m/") + Tag("MasterPublID", "pm");

// The expectations fix the derived caption as ApplicationName plus " v2.0", falling back to
// "Vellmark v2.0" when the name is empty or its tag is unreadable. The Make Money caption falls
// back to "Make Money" when MakeMoneyButton is empty.
const TSettingsCase SettingsCases[] = {
    {"all tags in order",
     Tag("ApplicationName", "Example") + Tag("BranderCode", "BC7") + Tag("BranderType", "Gold") +
         Tag("AffiliateURL", "http://aff/?id=%%AFFILIATEID%%") + Tag("AffiliateTYPE", "CPA") +
         Tag("AffiliateID", "42") + Tag("MasterNewsBaseURL", "http://m/") +
         Tag("PlatinumNewsBaseURL", "http://p/") + Tag("GoldNewsBaseURL", "http://g/") +
         Tag("MasterPublID", "pm") + Tag("PlatinumPublID", "pp") + Tag("GoldPublID", "pg") +
         Tag("MakeMoneyButton", "Earn Now") + Tag("AppHelpURL", "http://help/") +
         Tag("CopyrightYears", "2001-2009") + Tag("CopyrightCompany", "Example Ltd") +
         Tag("AboutText", "line one\r\nline two") + Tag("Welcome1", "<b>hi</b>") +
         Tag("Banner1", "a.gif^http://b/") + Tag("Link1", "L^http://l/"),
     {{"ApplicationName", "Example"},
      {"BranderCode", "BC7"},
      {"BranderType", "Gold"},
      {"AffiliateURL", "http://aff/?id=42"},
      {"AffiliateTYPE", "CPA"},
      {"AffiliateID", "42"},
      {"MasterNewsBaseURL", "http://m/"},
      {"PlatinumNewsBaseURL", "http://p/"},
      {"GoldNewsBaseURL", "http://g/"},
      {"MasterPublID", "pm"},
      {"PlatinumPublID", "pp"},
      {"GoldPublID", "pg"},
      {"MakeMoneyButton", "Earn Now"},
      {"AppHelpURL", "http://help/"},
      {"CopyrightYears", "2001-2009"},
      {"CopyrightCompany", "Example Ltd"},
      {"AboutText", "line one\r\nline two"},
      {"Welcome", "<b>hi</b>"},
      {"Banner", "a.gif^http://b/"},
      {"Link", "L^http://l/"},
      {"caption", "Example v2.0"},
      {"news", "visible"},
      {"make-money", "Earn Now"}}},
    {"a tag before one read earlier is not found",
     Tag("BranderCode", "early") + Tag("ApplicationName", "Example") + Tag("BranderType", "Master"),
     {{"ApplicationName", "Example"}, {"BranderCode", ""}, {"BranderType", "Master"}}},
    {"markers match in any letter case, values keep theirs; a lower-case tier is no tier",
     "<%%applicationname%%>MiXed<%%/APPLICATIONNAME%%>\r\n" + Tag("BranderType", "master") + MasterPair,
     {{"ApplicationName", "MiXed"}, {"BranderType", "master"}, {"news", "hidden"}}},
    {"the first occurrence after the current position wins",
     Tag("BranderCode", "skipped") + Tag("ApplicationName", "First") + Tag("ApplicationName", "Second") +
         Tag("BranderCode", "taken") + Tag("BranderCode", "later"),
     {{"ApplicationName", "First"}, {"BranderCode", "taken"}}},
    {"an opening marker without its closing marker: empty, and the search goes on just after it",
     "<%%ApplicationName%%>Name\r\n" + Tag("BranderCode", "C") + Tag("AffiliateID", "9"),
     {{"ApplicationName", ""}, {"BranderCode", "C"}, {"AffiliateID", "9"}, {"caption", "Vellmark v2.0"}}},
    {"values span lines, joined with CR LF whatever the file used; reading stops at NUL",
     std::string("<%%AboutText%%>one\ntwo\rthree\r\n<%%/AboutText%%>\n") + Tag("Welcome1", "w1") + '\0' +
         Tag("Welcome2", "w2"),
     {{"AboutText", "one\r\ntwo\r\nthree\r\n"}, {"Welcome", "w1"}}},
    {"a gap ends a list",
     Tag("Welcome1", "a") + Tag("Welcome2", "b") + Tag("Welcome4", "d"),
     {{"Welcome", "a|b"}}},
    {"an empty value ends a list", Tag("Link1", "") + Tag("Link2", "b^x"), {{"Link", ""}}},
    {"seventeen banners: only sixteen are read",
     Numbered("Banner", 1, 17),
     {{"Banner", "B1|B2|B3|B4|B5|B6|B7|B8|B9|B10|B11|B12|B13|B14|B15|B16"}}},
    {"lists are read in their order from where the single tags ended",
     Tag("Link1", "early^x") + Tag("AboutText", "t") + Tag("Welcome1", "w") + Tag("Link2", "l2^y") +
         Tag("Banner1", "late^z"),
     {{"Welcome", "w"}, {"Banner", "late^z"}, {"Link", ""}}},
    {"the placeholder is replaced everywhere, with exact case",
     Tag("AffiliateURL", "http://x/%%AFFILIATEID%%/%%AFFILIATEID%%?%%affiliateid%%") +
         Tag("AffiliateID", "77"),
     {{"AffiliateURL", "http://x/77/77?%%affiliateid%%"}, {"AffiliateID", "77"}}},
    {"a replacement that would run to megabytes leaves the address empty",
     Tag("AffiliateURL", "http://x/" + Times("%%AFFILIATEID%%", 100)) +
         Tag("AffiliateID", std::string(1000, 'i')),
     {{"AffiliateURL", ""}}},
    {"a long address without the placeholder is kept",
     Tag("AffiliateURL", "http://x/?" + std::string(70000, 'a')) + Tag("AffiliateID", "77"),
     {{"AffiliateURL", "http://x/?" + std::string(70000, 'a')}}},
    {"a long address the replacement shortens is kept, replaced",
     Tag("AffiliateURL", "http://x/?" + std::string(70000, 'a') + "%%AFFILIATEID%%") +
         Tag("AffiliateID", "77"),
     {{"AffiliateURL", "http://x/?" + std::string(70000, 'a') + "77"}}},
    {"a long address the replacement grows is left empty",
     Tag("AffiliateURL", "http://x/?" + std::string(70000, 'a') + "%%AFFILIATEID%%") +
         Tag("AffiliateID", std::string(16, 'i')),
     {{"AffiliateURL", ""}}},
    {"an empty affiliate id removes the placeholder",
     Tag("AffiliateURL", "http://x/?a=%%AFFILIATEID%%&b=1"),
     {{"AffiliateURL", "http://x/?a=&b=1"}}},
    {"Master with its pair", Tag("BranderType", "Master") + MasterPair, {{"news", "visible"}}},
    {"Master without its publisher id",
     Tag("BranderType", "Master") + Tag("MasterNewsBaseURL", "http://m/"),
     {{"news", "hidden"}}},
    {"Platinum with its pair",
     Tag("BranderType", "Platinum") + Tag("PlatinumNewsBaseURL", "http://p/") + Tag("PlatinumPublID", "pp"),
     {{"news", "visible"}}},
    {"Platinum with the Master pair only", Tag("BranderType", "Platinum") + MasterPair, {{"news", "hidden"}}},
    {"Gold with its pair",
     Tag("BranderType", "Gold") + Tag("GoldNewsBaseURL", "http://g/") + Tag("GoldPublID", "pg"),
     {{"news", "visible"}}},
    {"Free uses the Master pair", Tag("BranderType", "Free") + MasterPair, {{"news", "visible"}}},
    {"Free with only the Platinum pair",
     Tag("BranderType", "Free") + Tag("PlatinumNewsBaseURL", "http://p/") + Tag("PlatinumPublID", "pp"),
     {{"news", "hidden"}}},
    {"no tier", MasterPair, {{"news", "hidden"}}},
    {"an empty Make Money caption",
     Tag("MakeMoneyButton", ""),
     {{"MakeMoneyButton", ""}, {"make-money", "Make Money"}}},
    {"an empty name in an existing file", Tag("ApplicationName", ""), {{"caption", "Vellmark v2.0"}}},
    {"a file without tags",
     "just text\r\n",
     {{"ApplicationName", ""},
      {"caption", "Vellmark v2.0"},
      {"news", "hidden"},
      {"make-money", "Make Money"}}},
};

TEST(BrandingSettings, LoadsEachSettingsFile) {
    containertest::TSteppingClock clock;
    // One generator, driven by the stepping test clock, is shared by all cases instead of being
    // rebuilt for each one.
    TRandomGenerator random(clock);
    for (const TSettingsCase &c : SettingsCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so the closing file-name check sees only that case's
        // files.
        TTempDir dir;
        // The text is encrypted into dbsettings.dat, and the temporary plain copy is removed
        // before the load runs.
        WriteContainer(dir.File("dbsettings.dat"), c.text);
        const auto load = LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random);
        // A failed ASSERT returns from the whole test body, so the remaining cases are not run
        // after the first load that yields nothing.
        ASSERT_TRUE(load);
        // Every container here is written intact, so any outcome other than Ok points at the load
        // rather than at the case.
        EXPECT_EQ(load->Outcome, TContainerOutcome::Ok);
        const auto dump = Dump(load->Settings);
        // dump.at throws if a case names an entry that Dump does not produce, so a misspelt key
        // fails the test instead of passing silently.
        for (const auto &[name, value] : c.expected)
            EXPECT_EQ(dump.at(name), value) << name;
        // The plain copy is gone again.
        EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
    }
}

TEST(BrandingSettings, MissingFileChangesNothing) {
    containertest::TSteppingClock clock;
    TRandomGenerator random(clock);
    TTempDir dir;
    // The skin and icon exist but dbsettings.dat does not. This shows that their presence alone
    // does not make the load return a result.
    WriteFileBytes(dir.File("mainskin.dat"), "");
    WriteFileBytes(dir.File("main.ico"), "");
    EXPECT_FALSE(LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random));
    // The load returns nothing and leaves the directory's names as they were; only names are
    // compared, not contents.
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"main.ico", "mainskin.dat"}));
}

// A container that does not decrypt reads as a file without tags; one whose code fails reads as
// it decrypted. Either way the load says which it was.
TEST(BrandingSettings, DamagedContainersLoadAsTheyDecrypt) {
    containertest::TSteppingClock clock;
    TRandomGenerator random(clock);
    const std::string text = Tag("ApplicationName", "Example") + Tag("BranderType", "Free") + MasterPair;
    // Each case flips one byte of an otherwise valid container and states the outcome, caption and
    // News visibility the load must report.
    const struct {
        const char *name;
        std::size_t flip; // byte of the container flipped
        TContainerOutcome outcome;
        const char *caption;
        bool news;
    } cases[] = {{"verifier", 8, TContainerOutcome::BadVerifier, "Vellmark v2.0", false},
                 {"code", text.size() + 19, TContainerOutcome::BadCode, "Example v2.0", true}};
    // The second offset is counted from the plain text's size, so it follows the text if the text
    // is changed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        WriteContainer(dir.File("dbsettings.dat"), text);
        std::string container = ReadFileBytes(dir.File("dbsettings.dat"));
        // XOR with 0x01 changes exactly one bit of the chosen byte, which is enough to break the
        // check for that part.
        container[c.flip] = static_cast<char>(container[c.flip] ^ 0x01);
        WriteFileBytes(dir.File("dbsettings.dat"), container);
        const auto load = LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random);
        ASSERT_TRUE(load);
        EXPECT_EQ(load->Outcome, c.outcome);
        // The verifier case expects the defaults of a tag-less file. The code case still expects
        // "Example v2.0" and a visible News button, because the Free tier and Master pair were
        // read.
        EXPECT_EQ(load->Settings.Caption, c.caption);
        EXPECT_EQ(load->Settings.NewsButtonVisible, c.news);
        // Even a damaged container leaves no plain copy behind.
        EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
    }
}

TEST(BrandingSettings, FindsSkinAndIconBesideTheSettings) {
    containertest::TSteppingClock clock;
    TRandomGenerator random(clock);
    TTempDir dir;
    WriteContainer(dir.File("dbsettings.dat"), Tag("ApplicationName", "Example"));
    auto load = LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random);
    ASSERT_TRUE(load);
    // With settings alone, no skin file, decoded skin or icon path is reported.
    EXPECT_FALSE(load->SkinFileExists);
    EXPECT_FALSE(load->Skin);
    EXPECT_EQ(load->IconFile, "");

    // The demo brand's skin and icon are copied in beside the settings. The decoded skin must then
    // equal the demo's skin.qss byte for byte.
    std::filesystem::copy_file(DemoBrandDir + "mainskin.dat", dir.File("mainskin.dat"));
    std::filesystem::copy_file(DemoBrandDir + "main.ico", dir.File("main.ico"));
    load = LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random);
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->SkinFileExists);
    ASSERT_TRUE(load->Skin);
    EXPECT_EQ(*load->Skin, ReadFileBytes(DemoBrandDir + "skin.qss"));
    // The icon is reported as its full path inside the settings directory, not as a bare file
    // name.
    EXPECT_EQ(load->IconFile, dir.File("main.ico"));

    // A skin that is no gzip is there but gives nothing: the built-in skin stays.
    WriteFileBytes(dir.File("mainskin.dat"), "QWidget { color: red; }");
    load = LoadBrandingSettings(TAppDirectory(dir.Dir(), true), random);
    ASSERT_TRUE(load);
    EXPECT_TRUE(load->SkinFileExists);
    EXPECT_FALSE(load->Skin);
}

} // namespace
