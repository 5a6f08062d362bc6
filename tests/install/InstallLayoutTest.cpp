// What `cmake --install` lays out: one program folder, the command on the PATH, the launcher with
// its icons, the AppStream metadata and the documents, each accepted by the desktop's own checkers.
#include "tests/support/PngSize.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// This one id names the launcher, the icon files and the metainfo file, and the launcher's Icon=
// must match it.
const std::string AppId = "com.vellmark.Vellmark";

class InstallLayoutTest : public testing::Test {
protected:
    // Each test installs the build again into its own fresh root. DESTDIR puts every file under
    // that root, while --prefix /usr stays in the paths the files record, such as the command's
    // link target.
    void SetUp() override {
        const TProgramRun install = RunProgram(
            VELLMARK_CMAKE, {"--install", VELLMARK_BUILD_DIR, "--prefix", "/usr"},
            {.extraEnvironment = {"DESTDIR=" + root.Path().string()}, .timeout = std::chrono::seconds(120)});
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }
    // The argument must start with a slash, since it is joined by plain concatenation:
    // At("/usr/bin/vellmark") gives the root's path followed by /usr/bin/vellmark.
    std::string At(const std::string &path) const { return root.Path().string() + path; }

    TTempDir root;
};

TEST_F(InstallLayoutTest, OneProgramFolderAndACommandThatLinksToIt) {
    for (const char *program :
         {"/opt/vellmark/vellmark", "/opt/vellmark/vellmark-tool", "/opt/vellmark/Updater.exe"}) {
        struct stat status {};
        ASSERT_EQ(stat(At(program).c_str(), &status), 0) << program;
        // stat follows links, and the check requires a regular file with all three execute bits,
        // for owner, group and others.
        EXPECT_TRUE(S_ISREG(status.st_mode) && (status.st_mode & 0111) == 0111) << program;
    }
    // The folder is the package manager's: the updater leaves it alone.
    EXPECT_THAT(
        ReadFileBytes(At("/opt/vellmark/installed-by-package")),
        ::testing::StartsWith("vellmark\nThe system's package manager installs and updates this folder"));
    // The link's target is absolute and points outside the staging root, so it is read as text and
    // never followed.
    EXPECT_TRUE(fs::is_symlink(At("/usr/bin/vellmark")));
    EXPECT_EQ(fs::read_symlink(At("/usr/bin/vellmark")), "/opt/vellmark/vellmark");
    for (const char *document : {"/usr/share/doc/vellmark/copyright", "/usr/share/doc/vellmark/changelog.gz",
                                 "/usr/share/man/man1/vellmark.1.gz"})
        EXPECT_TRUE(fs::is_regular_file(At(document))) << document;
}

TEST_F(InstallLayoutTest, TheLauncherAndItsIconsPassTheDesktopsChecks) {
    const std::string entry = At("/usr/share/applications/" + AppId + ".desktop");
    const TProgramRun validate = RunProgram("/usr/bin/desktop-file-validate", {entry});
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    // A status of 0 would still allow hints, so the output must also be empty.
    EXPECT_EQ(validate.out + validate.err, "") << "not a single message";
    const std::string text = ReadFileBytes(entry);
    EXPECT_THAT(text, HasSubstr("\nExec=vellmark\n"));
    EXPECT_THAT(text, HasSubstr("\nIcon=" + AppId + "\n"));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        const std::string icon =
            At("/usr/share/icons/hicolor/" + side + "x" + side + "/apps/" + AppId + ".png");
        // Each size folder must hold a square PNG of that side, and the failure message names the
        // file.
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
}

TEST_F(InstallLayoutTest, TheAppStreamMetadataValidates) {
    const std::string metainfo = At("/usr/share/metainfo/" + AppId + ".metainfo.xml");
    // --no-net keeps the validator off the network.
    const TProgramRun validate = RunProgram("/usr/bin/appstreamcli", {"validate", "--no-net", metainfo});
    EXPECT_EQ(validate.status, 0) << validate.out << validate.err;
    // Pedantic notes may stay; no warning, no error, no info.
    for (const std::string &line : SplitLines(validate.out))
        EXPECT_FALSE(line.rfind("W:", 0) == 0 || line.rfind("E:", 0) == 0 || line.rfind("I:", 0) == 0)
            << line;
    const std::string text = ReadFileBytes(metainfo);
    // The release entry must carry the program's version.
    EXPECT_THAT(text, HasSubstr("<release version=\"2.0\""));
    EXPECT_THAT(text, HasSubstr("<launchable type=\"desktop-id\">" + AppId + ".desktop</launchable>"));
    EXPECT_THAT(text, HasSubstr("<screenshot type=\"default\">"));
}

} // namespace
