// `vellmark-tool make-copy`, run as the demo runs it, on brand folders made up here.
#include "branding/SkinFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string Settings = "<%%ApplicationName%%>Demo<%%/ApplicationName%%>\r\n"
                             "<%%BranderCode%%>C1<%%/BranderCode%%>\r\n"
                             "<%%BranderType%%>Master<%%/BranderType%%>\r\n"
                             "<%%MasterNewsBaseURL%%>http://127.0.0.1:1/news/<%%/MasterNewsBaseURL%%>\r\n"
                             "<%%MasterPublID%%>p1<%%/MasterPublID%%>\r\n"
                             "<%%Banner1%%>one.gif^http://example.com/1<%%/Banner1%%>\r\n"
                             "<%%Banner2%%>two.jpg^http://example.com/2<%%/Banner2%%>\r\n";
const std::string Skin = "QWidget { background: #fffdf8; }\n";

class MakeCopyTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(brand);
        WriteFileBytes(Brand("settings.txt"), Settings);
        WriteFileBytes(Brand("skin.qss"), Skin);
        // The icon bytes hold a NUL, so the length 5 is passed: built from the literal alone the
        // string would stop at the NUL and write three bytes.
        WriteFileBytes(Brand("main.ico"), std::string("ICO\0\x01", 5));
        WriteFileBytes(Brand("banner1.dat"), "GIF89a-one");
        WriteFileBytes(Brand("banner2.dat"), "JPEG-two");
        // A two-digit banner name is one the layout test expects in the copy, unlike banner01.dat
        // and bannerx.dat below.
        WriteFileBytes(Brand("banner12.dat"), "twelve");
        // Not the program's banner names: left out.
        WriteFileBytes(Brand("banner01.dat"), "x");
        WriteFileBytes(Brand("bannerx.dat"), "x");
        WriteFileBytes(Brand("notes.txt"), "x");
        // The program is a one-line script whose bytes and execute bit the layout test checks in
        // the copy.
        WriteFileBytes(program, "#!/bin/sh\n");
    }

    std::string Brand(const std::string &name) const { return (brand / name).string(); }
    std::string Out(const std::string &name) const { return (out / name).string(); }
    // Arguments run as make-copy, brand, out, --program, program, then any extra ones. The tests
    // expect status 0 on success, 1 for a bad brand and 2 for bad usage.
    int Make(std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"make-copy", brand.string(), out.string(), "--program", program};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunTool(arguments);
    }
    // The tool's exit status, or -1 when it had to be killed; its stderr stays for Errors().
    int RunTool(const std::vector<std::string> &arguments) {
        // Each run replaces lastErrors, so Errors() shows only the latest run's stderr.
        const TProgramRun run = RunProgram(VELLMARK_TOOL, arguments, {.timeout = std::chrono::seconds(30)});
        lastErrors = run.err;
        return run.status;
    }
    const std::string &Errors() const { return lastErrors; }
    // The program file lives in dir and is left alone here. SetUp rewrites it, which the "program
    // missing" case relies on for the case after it.
    void TearDownBrand() {
        fs::remove_all(brand);
        fs::remove_all(out);
    }

    // Members are built in declaration order, so dir must stay above brand, out and program, which
    // are computed from its path.
    TTempDir dir;
    fs::path brand = dir.Path() / "brand";
    fs::path out = dir.Path() / "copy";
    std::string program = dir.File("vellmark");
    std::string lastErrors;
};

// The copy gets the skin as written; what the program will not apply is named.
TEST_F(MakeCopyTest, NamesTheSkinDeclarationsTheProgramLeavesOut) {
    const std::string skin = "QLabel {\n  color: red;\n  qproperty-text: \"x\";\n  image: url(a.png);\n}\n";
    WriteFileBytes(Brand("skin.qss"), skin);
    ASSERT_EQ(Make(), 0) << Errors();
    EXPECT_EQ(UnpackSkin(ReadFileBytes(Out("mainskin.dat"))), skin);
    for (const char *warning : {"vellmark-tool make-copy: warning: the skin's line 3: qproperty-text is left "
                                "out: a skin sets colours, "
                                "fonts, borders, margins, paddings and sizes only\n",
                                "vellmark-tool make-copy: warning: the skin's line 4: image is left out"})
        EXPECT_NE(Errors().find(warning), std::string::npos) << Errors();
}

TEST_F(MakeCopyTest, LaysOutEveryFileAsTheProgramReadsIt) {
    WriteFileBytes(Brand("Updater.exe"), "#!/bin/sh\necho update\n");
    ASSERT_EQ(Make(), 0) << Errors();

    // The plain settings go to a file in dir, outside out, so the check below for files absent
    // from out is unaffected.
    ASSERT_TRUE(DecryptToFile(Out("dbsettings.dat"), dir.File("plain.txt")));
    EXPECT_EQ(ReadFileBytes(dir.File("plain.txt")), Settings);
    EXPECT_EQ(UnpackSkin(ReadFileBytes(Out("mainskin.dat"))), Skin);
    for (const char *name : {"main.ico", "banner1.dat", "banner2.dat", "banner12.dat", "Updater.exe"})
        EXPECT_EQ(ReadFileBytes(Out(name)), ReadFileBytes(Brand(name))) << name;
    EXPECT_EQ(ReadFileBytes(Out("vellmark")), "#!/bin/sh\n");
    for (const char *executable : {"vellmark", "Updater.exe"})
        EXPECT_EQ(access(Out(executable).c_str(), X_OK), 0) << executable;
    // A copy of the reseller's own, not a package's: the updater may update it.
    for (const char *leftOut :
         {"banner01.dat", "bannerx.dat", "notes.txt", "settings.txt", "skin.qss", "installed-by-package"})
        EXPECT_FALSE(fs::exists(Out(leftOut))) << leftOut;
}

// Made again into the same folder, the copy loses what the brand dropped since, and only that.
TEST_F(MakeCopyTest, ACopyMadeAgainDropsWhatTheBrandNoLongerHas) {
    // The first run copies banner3.dat and Updater.exe. forums.csv is then written only into the
    // copy. After three files leave the brand, the second run must drop exactly those three and
    // keep forums.csv.
    WriteFileBytes(Brand("Updater.exe"), "#!/bin/sh\n");
    WriteFileBytes(Brand("banner3.dat"), "three");
    ASSERT_EQ(Make(), 0) << Errors();
    WriteFileBytes(Out("forums.csv"), "the user's results");
    fs::remove(Brand("Updater.exe"));
    fs::remove(Brand("banner3.dat"));
    fs::remove(Brand("banner12.dat"));
    ASSERT_EQ(Make(), 0) << Errors();
    for (const char *gone : {"Updater.exe", "banner3.dat", "banner12.dat"})
        EXPECT_FALSE(fs::exists(Out(gone))) << gone;
    for (const char *kept : {"banner1.dat", "banner2.dat", "forums.csv", "dbsettings.dat", "vellmark"})
        EXPECT_TRUE(fs::exists(Out(kept))) << kept;
}

// A brand brings no updater: the copy gets the one built beside the program; the brand's own,
// when it has one, still wins.
TEST_F(MakeCopyTest, TheUpdaterBuiltBesideTheProgramGoesWithIt) {
    // This sits beside program, which is dir.File("vellmark"). The brand's own Updater.exe, added
    // later, replaces it in the second run.
    WriteFileBytes(dir.File("Updater.exe"), "built updater");
    ASSERT_EQ(Make(), 0) << Errors();
    EXPECT_EQ(ReadFileBytes(Out("Updater.exe")), "built updater");
    EXPECT_EQ(access(Out("Updater.exe").c_str(), X_OK), 0);
    WriteFileBytes(Brand("Updater.exe"), "brand's updater");
    ASSERT_EQ(Make(), 0) << Errors();
    EXPECT_EQ(ReadFileBytes(Out("Updater.exe")), "brand's updater");
}

TEST_F(MakeCopyTest, PackedSkinIsTakenAsItIs) {
    // With skin.qss gone, the gzip file written below is the brand's only skin.
    fs::remove(Brand("skin.qss"));
    // What `gzip -c skin.qss > mainskin.dat` makes.
    gzFile packed = gzopen(Brand("mainskin.dat").c_str(), "wb");
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(gzwrite(packed, Skin.data(), static_cast<unsigned>(Skin.size())),
              static_cast<int>(Skin.size()));
    ASSERT_EQ(gzclose(packed), Z_OK);
    ASSERT_EQ(Make(), 0) << Errors();
    // Byte equality shows the packed skin is copied, not unpacked and packed again.
    EXPECT_EQ(ReadFileBytes(Out("mainskin.dat")), ReadFileBytes(Brand("mainskin.dat")));

    WriteFileBytes(Brand("mainskin.dat"), "not gzip");
    // out is removed first, so the exists check below sees only what this failing run left.
    fs::remove_all(out);
    EXPECT_EQ(Make(), 1);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(MakeCopyTest, SettingsWarningsGoToStderr) {
    fs::remove(Brand("banner2.dat"));
    // A missing banner file still makes a copy; only a warning on stderr tells of it.
    ASSERT_EQ(Make(), 0);
    EXPECT_NE(Errors().find("warning: Banner2's banner file banner2.dat is missing"), std::string::npos)
        << Errors();
}

TEST_F(MakeCopyTest, MissingOrLinkedPiecesMakeNoCopy) {
    // The outside file's text "secret" lets every case check that stderr never shows the content
    // of a file a link points to.
    const fs::path outside = dir.Path() / "outside.ico";
    WriteFileBytes(outside.string(), "secret");
    struct TCase {
        const char *name;
        std::function<void()> spoil;
    };
    const TCase cases[] = {
        {"settings missing", [&] { fs::remove(Brand("settings.txt")); }},
        {"icon missing", [&] { fs::remove(Brand("main.ico")); }},
        {"skin missing", [&] { fs::remove(Brand("skin.qss")); }},
        {"program missing", [&] { fs::remove(program); }},
        {"icon links out of the brand",
         [&] {
             fs::remove(Brand("main.ico"));
             fs::create_symlink(outside, Brand("main.ico"));
         }},
        {"banner links out of the brand",
         [&] {
             fs::remove(Brand("banner1.dat"));
             fs::create_symlink(outside, Brand("banner1.dat"));
         }},
        {"settings is a folder",
         [&] {
             fs::remove(Brand("settings.txt"));
             fs::create_directory(Brand("settings.txt"));
         }},
    };
    // Each case starts from a fresh, complete brand, so one case's damage never carries into the
    // next. SCOPED_TRACE names the case in any failure.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TearDownBrand();
        SetUp();
        c.spoil();
        EXPECT_EQ(Make(), 1) << Errors();
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(Errors().find("secret"), std::string::npos);
    }
}

TEST_F(MakeCopyTest, UsageErrors) {
    // Each of these argument shapes is a usage error with status 2. The streamed size tells which
    // shape failed.
    for (const std::vector<std::string> &arguments :
         std::vector<std::vector<std::string>>{{"make-copy"},
                                               {"make-copy", "only-one"},
                                               {"make-copy", "a", "b", "c"},
                                               {"make-copy", "a", "--program"}})
        EXPECT_EQ(RunTool(arguments), 2) << arguments.size();
    // Well-formed arguments naming a brand folder that does not exist give 1, not the usage status
    // 2.
    EXPECT_EQ(RunTool({"make-copy", dir.File("no-brand"), out.string(), "--program", program}), 1);
}

} // namespace
