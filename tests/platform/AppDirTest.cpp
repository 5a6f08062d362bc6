// The application-directory service: paths beside the executable, and the per-user folder that
// takes the written files of a copy whose folder the user cannot write.
#include "platform/AppDir.h"
#include "tests/support/TempDir.h"
#include "utils/FileError.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets an environment variable for one scope.
class TScopedEnv final {
public:
    TScopedEnv(const char *name, std::optional<std::string> value) : FName(name) {
        if (const char *old = std::getenv(name))
            FOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~TScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    TScopedEnv(const TScopedEnv &) = delete;
    TScopedEnv &operator=(const TScopedEnv &) = delete;

private:
    const char *FName;
    std::optional<std::string> FOld;
};

class AppDirTest : public testing::Test {
protected:
    TTempDir program;
    TTempDir state;
};

TEST_F(AppDirTest, AWritableFolderKeepsEveryFileBesideTheExecutable) {
    const TAppDirectory dir(program.Path().string(), true, state.Dir());
    EXPECT_FALSE(dir.Redirected());
    EXPECT_EQ(dir.ProgramDir(), program.Dir());
    for (const char *name : {"dbsettings.dat", "test7.html", "mainappupdate.inf", "banner1.dat"}) {
        EXPECT_EQ(dir.ProgramFile(name), program.File(name));
        EXPECT_EQ(dir.WritableFile(name), program.File(name));
        EXPECT_EQ(dir.UserFile(name), std::nullopt);
    }
    EXPECT_TRUE(fs::is_empty(state.Path())) << "nothing is made for a folder the user can write";
}

TEST_F(AppDirTest, AReadOnlyFolderSendsWritesToAPrivatePerUserFolderAndReadsLookThereFirst) {
    const TAppDirectory dir(program.Dir(), false, state.Dir());
    EXPECT_TRUE(dir.Redirected());
    const std::string userDir = state.Dir() + "vellmark/" + CopyIdFor(program.Dir()) + "/";
    EXPECT_EQ(dir.UserDir(), userDir);

    WriteFileBytes(program.File("mainappupdate.inf"), "shipped");
    EXPECT_EQ(dir.UserFile("mainappupdate.inf"), std::nullopt);
    EXPECT_FALSE(fs::exists(userDir)) << "looking creates nothing";

    const std::string written = dir.WritableFile("mainappupdate.inf");
    EXPECT_EQ(written, userDir + "mainappupdate.inf");
    EXPECT_EQ(ModeOf(state.Dir() + "vellmark"), 0700u);
    EXPECT_EQ(ModeOf(userDir), 0700u);
    WriteFileBytes(written, "fetched");
    EXPECT_EQ(dir.UserFile("mainappupdate.inf"), written);
    // Brand files are the program folder's alone.
    EXPECT_EQ(dir.ProgramFile("main.ico"), program.File("main.ico"));
    EXPECT_EQ(ReadFileBytes(program.File("mainappupdate.inf")), "shipped");

    // A folder someone widened is made private again.
    ASSERT_EQ(chmod(userDir.c_str(), 0755), 0);
    dir.WritableFile("test1.html");
    EXPECT_EQ(ModeOf(userDir), 0700u);
}

TEST_F(AppDirTest, PerUserFoldersThatAreLinksOrNotOursAreRefused) {
    const TAppDirectory dir(program.Dir(), false, state.Dir());
    const std::string userDir = dir.UserDir().substr(0, dir.UserDir().size() - 1);
    TTempDir elsewhere;
    WriteFileBytes(elsewhere.File("dbsettings.dat"), "planted");

    // The copy's folder as a link to another folder.
    fs::create_directories(state.Path() / "vellmark");
    fs::create_directory_symlink(elsewhere.Path(), userDir);
    EXPECT_THROW(dir.WritableFile("test1.html"), EFileError);
    EXPECT_EQ(dir.UserFile("dbsettings.dat"), std::nullopt);
    EXPECT_FALSE(fs::exists(elsewhere.File("test1.html")));
    fs::remove(userDir);

    // "vellmark" itself as a link.
    fs::remove(state.Path() / "vellmark");
    fs::create_directory_symlink(elsewhere.Path(), state.Path() / "vellmark");
    EXPECT_THROW(dir.WritableFile("test1.html"), EFileError);
    EXPECT_EQ(dir.UserFile("dbsettings.dat"), std::nullopt);
    fs::remove(state.Path() / "vellmark");

    // A file in the right folder that is a link is not followed either.
    dir.WritableFile("x");
    fs::create_symlink(elsewhere.File("dbsettings.dat"), dir.UserDir() + "dbsettings.dat");
    EXPECT_EQ(dir.UserFile("dbsettings.dat"), std::nullopt);

    // Someone else's folder: only root can make one here.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(userDir.c_str(), 65534, 65534), 0);
        EXPECT_THROW(dir.WritableFile("test1.html"), EFileError);
        EXPECT_EQ(dir.UserFile("x"), std::nullopt);
    }
}

TEST_F(AppDirTest, EachCopyHasItsOwnFolderWhateverPathLeadsToIt) {
    fs::create_directory(program.Path() / "one");
    fs::create_directory(program.Path() / "two");
    const std::string one = CopyIdFor(program.File("one"));
    const std::string two = CopyIdFor(program.File("two"));
    EXPECT_NE(one, two);
    EXPECT_EQ(one.substr(0, 4), "one-");
    EXPECT_EQ(one.size(), 4u + 16u);
    EXPECT_EQ(CopyIdFor(program.File("one") + "/"), one);

    // A link to the folder is the same copy.
    fs::create_directory_symlink(program.Path() / "one", program.Path() / "alias");
    const TAppDirectory viaLink(program.File("alias"), false, state.Dir());
    const TAppDirectory direct(program.File("one"), false, state.Dir());
    EXPECT_EQ(viaLink.UserDir(), direct.UserDir());
    EXPECT_NE(TAppDirectory(program.File("two"), false, state.Dir()).UserDir(), direct.UserDir());

    // Names of any bytes still make a plain folder name.
    EXPECT_EQ(CopyIdFor("/opt/My Brand/").substr(0, 9), "My_Brand-");
    EXPECT_EQ(CopyIdFor("/").substr(0, 5), "copy-");
}

TEST_F(AppDirTest, TheStateRootFollowsTheBaseDirectoryRules) {
    {
        const TScopedEnv xdg("XDG_STATE_HOME", state.Path().string() + "/");
        EXPECT_EQ(DefaultStateHome(), state.Path().string());
        EXPECT_EQ(TAppDirectory(program.Dir(), false).UserDir().rfind(state.Dir() + "vellmark/", 0), 0u);
    }
    const TScopedEnv home("HOME", program.Path().string());
    for (const std::optional<std::string> &value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/state")}) {
        const TScopedEnv xdg("XDG_STATE_HOME", value);
        EXPECT_EQ(DefaultStateHome(), program.Path().string() + "/.local/state");
    }
    // A missing state root is made, then the private folders in it.
    const TScopedEnv xdg("XDG_STATE_HOME", state.Path().string() + "/deep/er");
    const TAppDirectory dir(program.Dir(), false);
    EXPECT_EQ(dir.WritableFile("a"),
              state.Path().string() + "/deep/er/vellmark/" + CopyIdFor(program.Dir()) + "/a");
}

// A copy the package manager installed is never written, whoever runs it: root can write any
// folder, but the package's files must stay as the package installed them.
TEST_F(AppDirTest, ACopyThePackageManagerInstalledIsNeverWritten) {
    WriteFileBytes(program.File(PackageMarkerFileName), "vellmark\n");
    for (const std::optional<bool> writable : {std::optional<bool>(true), std::optional<bool>()}) {
        const TAppDirectory dir(program.Dir(), writable, state.Dir());
        EXPECT_TRUE(dir.PackageManaged());
        EXPECT_TRUE(dir.Redirected());
        EXPECT_EQ(dir.WritableFile("test1.html").rfind(state.Dir(), 0), 0u);
    }
    // Any entry of that name marks it, as it does for the updater: the program and the updater
    // never disagree on whose folder it is. A dangling link is read, never followed.
    fs::remove(program.File(PackageMarkerFileName));
    fs::create_symlink(program.File("elsewhere"), program.File(PackageMarkerFileName));
    EXPECT_TRUE(TAppDirectory(program.Dir(), true, state.Dir()).PackageManaged());
    fs::remove(program.File(PackageMarkerFileName));
    EXPECT_FALSE(TAppDirectory(program.Dir(), true, state.Dir()).PackageManaged());
    EXPECT_FALSE(TAppDirectory(program.Dir(), true, state.Dir()).Redirected());
}

// Whether the user may write the folder is asked of the system when not given.
TEST_F(AppDirTest, WritabilityIsTestedWhenNotGiven) {
    EXPECT_FALSE(TAppDirectory(program.Dir(), std::nullopt, state.Dir()).Redirected());
    EXPECT_TRUE(TAppDirectory(program.File("missing"), std::nullopt, state.Dir()).Redirected());
    if (geteuid() != 0) {
        fs::permissions(program.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_TRUE(TAppDirectory(program.Dir(), std::nullopt, state.Dir()).Redirected());
    }
}

} // namespace
