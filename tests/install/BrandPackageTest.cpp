// `vellmark-tool make-copy --deb`: a reseller's branded copy as a Debian package under its own
// name, its own folder, command, launcher and icon.
#include "tests/support/PngSize.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"
#include "utils/UUtils.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Each test gets a fresh fixture, so work is a new temporary folder per test. The helpers run
// vellmark-tool and dpkg-deb as child processes and read their status and output. Brands, packages
// and unpacked trees all stay under work.
class BrandPackageTest : public testing::Test {
protected:
    // The demo brand in a folder of the test's; the updater comes from beside the program.
    fs::path DemoBrand(const std::string &name) {
        // The copy lets a test rewrite package.ini or settings.txt without touching the shared
        // demo folder. A test that needs two brands passes two names.
        const fs::path brand = work.Path() / name;
        fs::copy(fs::path(VELLMARK_DEMO_DIR) / "brand", brand);
        return brand;
    }
    // The built program is passed with --program so the package carries it, and the first test
    // checks its stripped copy. The run is given 120 s.
    TProgramRun MakeDeb(const fs::path &brand, const fs::path &out) {
        return RunProgram(
            VELLMARK_TOOL_PATH,
            {"make-copy", "--deb", brand.string(), out.string(), "--program", VELLMARK_PROGRAM_PATH},
            {.timeout = std::chrono::seconds(120)});
    }
    std::string Field(const std::string &deb, const std::string &name) {
        // dpkg-deb -f with one field name prints that field's value. A nonzero status is recorded
        // as a failure, but the output is still returned.
        const TProgramRun run = RunProgram("/usr/bin/dpkg-deb", {"-f", deb, name});
        EXPECT_EQ(run.status, 0) << run.err;
        // Only the first line is kept, with its blanks trimmed, so an output of "2.0\n" compares
        // equal to "2.0". A field that runs over several lines keeps just its first line.
        return std::string(TrimBlanks(run.out.substr(0, run.out.find('\n'))));
    }
    // Every path the package holds that is not a folder.
    std::set<std::string> Files(const std::string &deb) {
        const TProgramRun run = RunProgram("/usr/bin/dpkg-deb", {"-c", deb});
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<std::string> files;
        for (const std::string &line : SplitLines(run.out)) {
            // In the tar-style listing, folder lines start with 'd'. Skipping them leaves shared
            // folders such as usr/bin out, so the overlap check in TwoBrandsInstallSideBySide
            // counts only files and links.
            if (line.empty() || line[0] == 'd')
                continue;
            const std::size_t path = line.find(" ./");
            // The path is taken from after " ." so its leading slash stays: "...
            // ./opt/caf-forums/vellmark" gives "/opt/caf-forums/vellmark". For a link, the text
            // from " -> " on is cut off. Without one, find returns npos and substr takes the rest
            // of the line.
            files.insert(line.substr(path + 2, line.find(" -> ") - path - 2));
        }
        return files;
    }
    fs::path Unpack(const std::string &deb) {
        // The folder is named after the package's stem, for example
        // root-forum-finder-demo_2.0_amd64, so two packages unpacked in one test land in separate
        // folders.
        const fs::path root = work.Path() / ("root-" + fs::path(deb).stem().string());
        const TProgramRun run = RunProgram("/usr/bin/dpkg-deb", {"-x", deb, root.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return root;
    }

    TTempDir work;
};

TEST_F(BrandPackageTest, TheDemoBrandBecomesAPackageOfItsOwn) {
    const fs::path out = work.Path() / "out";
    const TProgramRun made = MakeDeb(DemoBrand("brand"), out);
    ASSERT_EQ(made.status, 0) << made.err;
    // The file name is the package name, version and architecture joined by underscores, inside
    // the output folder.
    const std::string deb = (out / "forum-finder-demo_2.0_amd64.deb").string();
    // Standard output must hold the package path and nothing else, as one line ending in a
    // newline.
    EXPECT_EQ(made.out, deb + "\n") << "only the package is listed";
    EXPECT_EQ(Field(deb, "Package"), "forum-finder-demo");
    EXPECT_EQ(Field(deb, "Version"), "2.0");
    EXPECT_EQ(Field(deb, "Maintainer"), "Example Reseller Ltd. <packages@example.com>");
    const std::string depends = Field(deb, "Depends");
    EXPECT_THAT(depends, HasSubstr("libqt6widgets6"));
    EXPECT_THAT(depends, HasSubstr("xdg-utils"));

    const fs::path root = Unpack(deb);
    const fs::path folder = root / "opt" / "forum-finder-demo";
    // The program and all of the brand's files sit together in one folder under /opt named after
    // the package.
    for (const char *name : {"vellmark", "dbsettings.dat", "mainskin.dat", "main.ico", "banner1.dat",
                             "banner2.dat", "banner3.dat", "Updater.exe"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    EXPECT_THAT(
        ReadFileBytes((folder / "installed-by-package").string()),
        ::testing::StartsWith("forum-finder-demo\nThe system's package manager installs and updates"));
    // The icon goes in byte for byte. dbsettings.dat, below, is an encrypted form whose decryption
    // must equal the demo's settings.txt.
    EXPECT_EQ(ReadFileBytes((folder / "main.ico").string()),
              ReadFileBytes(VELLMARK_DEMO_DIR "/brand/main.ico"));
    ASSERT_TRUE(DecryptToFile((folder / "dbsettings.dat").string(), work.File("plain.txt")));
    EXPECT_EQ(ReadFileBytes(work.File("plain.txt")), ReadFileBytes(VELLMARK_DEMO_DIR "/brand/settings.txt"));
    // A smaller size than the built program is how the test sees that the packaged copy was
    // stripped.
    EXPECT_LT(fs::file_size(folder / "vellmark"), fs::file_size(VELLMARK_PROGRAM_PATH)) << "stripped";
    EXPECT_EQ(fs::read_symlink(root / "usr/bin/forum-finder-demo"), "/opt/forum-finder-demo/vellmark");

    // The launcher id is the package name, with hyphens turned into underscores, behind a fixed
    // prefix: forum-finder-demo gives forum_finder_demo.
    const std::string id = "com.vellmark.brand.forum_finder_demo";
    const std::string entry = (root / "usr/share/applications" / (id + ".desktop")).string();
    const TProgramRun validate = RunProgram("/usr/bin/desktop-file-validate", {entry});
    EXPECT_EQ(validate.status, 0);
    // The validator must pass without printing even a hint, so any message at all fails the test.
    EXPECT_EQ(validate.out + validate.err, "");
    const std::string text = ReadFileBytes(entry);
    EXPECT_THAT(text, HasSubstr("\nName=Forum Finder Demo\n"));
    EXPECT_THAT(text, HasSubstr("\nExec=forum-finder-demo\n"));
    EXPECT_THAT(text, HasSubstr("\nIcon=" + id + "\n"));
    // Each hicolor size folder must hold a square PNG of exactly that side.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        EXPECT_EQ(
            PngSize(
                (root / "usr/share/icons/hicolor" / (side + "x" + side) / "apps" / (id + ".png")).string()),
            std::make_pair(size, size));
    }
    for (const char *document :
         {"usr/share/doc/forum-finder-demo/copyright", "usr/share/doc/forum-finder-demo/changelog.gz",
          "usr/share/man/man1/forum-finder-demo.1.gz"})
        EXPECT_TRUE(fs::is_regular_file(root / document)) << document;
}

// A second brand, named from its ApplicationName (in Windows-1252), shares no file with the first.
TEST_F(BrandPackageTest, TwoBrandsInstallSideBySide) {
    const fs::path first = DemoBrand("first");
    const fs::path second = DemoBrand("second");
    // Without package.ini the tool takes the package name from ApplicationName in settings.txt. It
    // then has no Maintainer, which it reports on stderr while still succeeding.
    fs::remove(second / "package.ini");
    WriteFileBytes(
        (second / "settings.txt").string(),
        ReplaceAll(ReadFileBytes((second / "settings.txt").string()), "Forum Finder Demo", "Caf\xE9 Forums"));
    const fs::path out = work.Path() / "out";
    // Both packages are written to the same out folder, and the second run must accept the folder
    // as it already exists.
    ASSERT_EQ(MakeDeb(first, out).status, 0);
    const TProgramRun made = MakeDeb(second, out);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_THAT(made.err, HasSubstr("gives no Maintainer"));
    const std::string deb = (out / "caf-forums_2.0_amd64.deb").string();
    EXPECT_EQ(Field(deb, "Package"), "caf-forums");

    std::set<std::string> shared;
    const std::set<std::string> one = Files((out / "forum-finder-demo_2.0_amd64.deb").string());
    const std::set<std::string> two = Files(deb);
    // std::set keeps its elements sorted, which set_intersection needs. Any path found in both
    // listings would let one package overwrite the other's file.
    std::set_intersection(one.begin(), one.end(), two.begin(), two.end(),
                          std::inserter(shared, shared.end()));
    EXPECT_THAT(shared, ::testing::IsEmpty());
    EXPECT_TRUE(two.count("/opt/caf-forums/vellmark"));
    const std::string entry = ReadFileBytes(
        (Unpack(deb) / "usr/share/applications/com.vellmark.brand.caf_forums.desktop").string());
    // The launcher's text is UTF-8, so the Windows-1252 byte must arrive as the two bytes
    // \xC3\xA9.
    EXPECT_THAT(entry, HasSubstr("\nName=Caf\xC3\xA9 Forums\n")) << "the launcher's name in UTF-8";
}

TEST_F(BrandPackageTest, NamesThatWouldNotDoAreRefusedAndNothingIsWritten) {
    const fs::path brand = DemoBrand("brand");
    const fs::path out = work.Path() / "out";
    // Each case pairs a package.ini body with a piece of the expected error. The first group
    // breaks the form of a name, the next two are names the system already uses, and the last
    // gives a Revision the tool refuses: zero, a leading zero, a letter or nothing.
    const struct {
        std::string ini;
        std::string says;
    } cases[] = {
        {"Name=vellmark", "is no package name"},
        {"Name=a", "is no package name"},
        {"Name=Upper", "is no package name"},
        {"Name=under_score", "is no package name"},
        {"Name=-lead", "is no package name"},
        {"Name=trail-", "is no package name"},
        {"Name=9lives", "is no package name"},
        {"Name=" + std::string(41, 'x'), "is no package name"},
        {"Name=dots.too", "is no package name"},
        // Names the system already gives to something else: a package would replace it.
        {"Name=make", "taken on this system (the installed package make)"},
        {"Name=ls", "taken on this system (the command /usr/bin/ls)"},
        {"Name=ok-name\nRevision=0", "is no revision"},
        {"Name=ok-name\nRevision=01", "is no revision"},
        {"Name=ok-name\nRevision=2b", "is no revision"},
        {"Name=ok-name\nRevision=", "is no revision"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        // The file is rewritten whole for every case, under a [Package] section, so no line from
        // an earlier case remains.
        WriteFileBytes((brand / "package.ini").string(), "[Package]\n" + c.ini + "\n");
        const TProgramRun made = MakeDeb(brand, out);
        // Exit status 1 marks a refused brand, as against 2 for the usage errors in the icon test.
        EXPECT_EQ(made.status, 1);
        EXPECT_THAT(made.err, HasSubstr(c.says));
        // A refused name must be caught before anything is written, so the output folder is never
        // created.
        EXPECT_FALSE(fs::exists(out));
    }
    // No package.ini, and nothing in the name to make one from.
    fs::remove(brand / "package.ini");
    // The name now keeps no character that can go into a package name, and with no package.ini
    // nothing else offers one.
    WriteFileBytes(
        (brand / "settings.txt").string(),
        ReplaceAll(ReadFileBytes((brand / "settings.txt").string()), "Forum Finder Demo", "\xE9\xE9!"));
    const TProgramRun made = MakeDeb(brand, out);
    EXPECT_EQ(made.status, 1);
    EXPECT_THAT(made.err, HasSubstr("give one as Name"));
    EXPECT_FALSE(fs::exists(out));
}

// A changed brand goes out as an upgrade of the same program version: its revision follows the
// version, and the next program version still sorts above it. Made under any umask, the package
// has the modes a package should have, and lintian finds nothing but the /opt folder.
TEST_F(BrandPackageTest, ARevisedBrandIsAnUpgradeAndLintianAcceptsIt) {
    const fs::path brand = DemoBrand("brand");
    WriteFileBytes(
        (brand / "package.ini").string(),
        "[Package]\nName=forum-finder-demo\nMaintainer=Example Reseller Ltd. <packages@example.com>\n"
        "Revision=3\n");
    const fs::path out = work.Path() / "out";
    // A umask of 077 would leave new files private. The tool must set the modes itself for the
    // listing below to show 755 and 644.
    const mode_t previous = umask(077);
    const TProgramRun made = MakeDeb(brand, out);
    // The old umask is restored at once, so files the test makes later are not affected.
    umask(previous);
    ASSERT_EQ(made.status, 0) << made.err;
    // Revision 3 is appended to the program version after a plus sign.
    const std::string deb = (out / "forum-finder-demo_2.0+3_amd64.deb").string();
    EXPECT_EQ(Field(deb, "Version"), "2.0+3");
    // Each pair: the newer version, then the older.
    for (const auto &[newer, older] :
         {std::pair("2.0+3", "2.0"), std::pair("2.0+3", "2.0+2"), std::pair("2.1", "2.0+3")})
        EXPECT_EQ(RunProgram("/usr/bin/dpkg", {"--compare-versions", newer, "gt", older}).status, 0) << newer;
    const TProgramRun listing = RunProgram("/usr/bin/dpkg-deb", {"-c", deb});
    for (const std::string &line : SplitLines(listing.out)) {
        // Links are skipped, so their modes are not checked.
        if (line.empty() || line[0] == 'l')
            continue;
        // Only the program and the updater are executable. Every other file must read -rw-r--r--,
        // and every folder drwxr-xr-x.
        const bool program = line.ends_with("/vellmark") || line.ends_with("/Updater.exe");
        const std::string mode = line.substr(0, 10);
        EXPECT_EQ(mode, line[0] == 'd' ? "drwxr-xr-x" : program ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    }
    const TProgramRun lintian = RunProgram(
        "/usr/bin/lintian", {"--suppress-tags", "dir-or-file-in-opt", "--fail-on", "error,warning", deb},
        {.timeout = std::chrono::seconds(120)});
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
}

// The icon converter reads the brand's main.ico with the window's bounds: what is no icon, or no
// plain file, is refused with a reason rather than read or waited on.
TEST_F(BrandPackageTest, IconPngTakesOnlyAnIconFile) {
    WriteFileBytes(work.File("text.ico"), "not an icon at all");
    // Opening a FIFO for reading blocks until a writer comes, so the tool must refuse it by its
    // kind rather than wait. The 30 s timeout ends the run if it waits.
    ASSERT_EQ(mkfifo(work.File("fifo.ico").c_str(), 0600), 0);
    // Status 0 is success, 1 is a file refused with a reason, and 2 is a bad size argument
    // answered with usage. Both 8 and 48px are rejected as sizes.
    const struct {
        std::string icon, size;
        int status;
        std::string says;
    } cases[] = {
        {VELLMARK_DEMO_DIR "/brand/main.ico", "48", 0, ""},
        {work.File("text.ico"), "48", 1, "is no icon file"},
        {work.File("fifo.ico"), "48", 1, "is not a plain file"},
        {work.File("missing.ico"), "48", 1, "cannot be read"},
        {VELLMARK_DEMO_DIR "/brand/main.ico", "8", 2, "usage"},
        {VELLMARK_DEMO_DIR "/brand/main.ico", "48px", 2, "usage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon + " " + c.size);
        const std::string png = work.File("out.png");
        // The output is removed first, so the existence check below reflects only this case.
        std::filesystem::remove(png);
        const TProgramRun run = RunProgram(VELLMARK_TOOL_PATH, {"icon-png", c.icon, c.size, png},
                                           {.timeout = std::chrono::seconds(30)});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.says));
        // A PNG must exist exactly when the run succeeded, so refused input leaves no file behind.
        EXPECT_EQ(std::filesystem::exists(png), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(PngSize(png), std::make_pair(48, 48));
        }
    }
}

} // namespace
