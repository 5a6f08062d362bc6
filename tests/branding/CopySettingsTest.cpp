// The settings of a copy whose program folder the user cannot write: read from the program folder,
// rewritten into the per-user folder, and never decrypted to disk.
#include "branding/CopySettings.h"
#include "branding/BrandingLoad.h"
#include "platform/AppDir.h"
#include "tests/branding/BrandingTestSupport.h"
#include "tests/branding/ContainerTestSupport.h"
#include "utils/Digest.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <map>

using namespace brandingtest;

namespace {

// Every name created, moved in or opened for writing in the watched folders, in order.
class TFolderWatch final {
public:
    explicit TFolderWatch(const std::vector<std::string> &dirs)
        : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string &dir : dirs)
            inotify_add_watch(FFd, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~TFolderWatch() { close(FFd); }
    TFolderWatch(const TFolderWatch &) = delete;
    TFolderWatch &operator=(const TFolderWatch &) = delete;

    std::vector<std::string> Names() {
        std::array<char, 65536> buffer{};
        for (;;) {
            const ssize_t got = read(FFd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
                if (event->len > 0)
                    FNames.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return FNames;
    }

private:
    int FFd;
    std::vector<std::string> FNames;
};

const std::string Brand1 =
    Tag("ApplicationName", "First Brand") + Tag("BranderCode", "B1") + Tag("LastNewsId", "3");
const std::string Brand2 = Tag("ApplicationName", "Second Brand") + Tag("BranderCode", "B2");

class CopySettingsTest : public testing::Test {
protected:
    void Ship(const std::string &plain) { WriteContainer(program.File("dbsettings.dat"), plain); }
    std::string Shipped() const { return ReadFileBytes(program.File("dbsettings.dat")); }
    std::string UserText() const { return DecryptContainer(dir.UserDir() + "dbsettings.dat"); }
    static std::string NameIn(const TSettingsText &settings) {
        return settings.Text.substr(0, settings.Text.find("\r\n"));
    }

    TTempDir program;
    TTempDir state;
    const TAppDirectory dir{program.Dir(), false, state.Dir()};
};

TEST_F(CopySettingsTest, TheNewsIdGoesToThePerUserFolderAndIsReadFromThere) {
    Ship(Brand1);
    const std::string shipped = Shipped();
    EXPECT_EQ(ReadLastNewsId(dir), "3");
    ASSERT_EQ(WriteLastNewsId(dir, "12"), TLastNewsWrite::Written);
    EXPECT_EQ(ReadLastNewsId(dir), "12");
    EXPECT_EQ(Shipped(), shipped) << "the program folder is not touched";
    EXPECT_EQ(FileNames(program), std::set<std::string>{"dbsettings.dat"});
    EXPECT_EQ(UserText(),
              Tag("ApplicationName", "First Brand") + Tag("BranderCode", "B1") + Tag("LastNewsId", "12"));
    EXPECT_EQ(ReadFileBytes(dir.UserDir() + SettingsOriginFileName), Sha256Hex(shipped) + "\n");
    const auto settings = ReadCopySettings(dir);
    ASSERT_TRUE(settings);
    EXPECT_NE(settings->Text.find("<%%LastNewsId%%>12<%%/LastNewsId%%>"), std::string::npos)
        << "while the brand is the same, its per-user copy is read";

    // The next start: a new directory object on the same folders reads the same.
    const TAppDirectory again(program.Dir(), false, state.Dir());
    EXPECT_EQ(ReadLastNewsId(again), "12");
    ASSERT_EQ(WriteLastNewsId(again, "13"), TLastNewsWrite::Written);
    EXPECT_EQ(ReadLastNewsId(dir), "13");
}

TEST_F(CopySettingsTest, ANewBrandInTheProgramFolderIsReadAndTheUsersNewsIdKept) {
    Ship(Brand1);
    ASSERT_EQ(WriteLastNewsId(dir, "12"), TLastNewsWrite::Written);
    Ship(Brand2); // a package upgrade brings another brand
    const auto settings = ReadCopySettings(dir);
    ASSERT_TRUE(settings);
    EXPECT_EQ(NameIn(*settings), "<%%ApplicationName%%>Second Brand<%%/ApplicationName%%>");
    EXPECT_EQ(ReadLastNewsId(dir), "12");
    ASSERT_EQ(WriteLastNewsId(dir, "14"), TLastNewsWrite::Written);
    EXPECT_EQ(UserText(), Brand2 + Tag("LastNewsId", "14"));
    EXPECT_EQ(NameIn(*ReadCopySettings(dir)), "<%%ApplicationName%%>Second Brand<%%/ApplicationName%%>");

    // The brand removed: no settings, whatever the per-user folder holds.
    std::filesystem::remove(program.File("dbsettings.dat"));
    EXPECT_FALSE(ReadCopySettings(dir));
    EXPECT_EQ(ReadLastNewsId(dir), "");
    EXPECT_EQ(WriteLastNewsId(dir, "15"), TLastNewsWrite::NoSettingsFile);
}

TEST_F(CopySettingsTest, APerUserCopyThatCannotBeReadIsPassedOver) {
    Ship(Brand1);
    ASSERT_EQ(WriteLastNewsId(dir, "12"), TLastNewsWrite::Written);
    WriteFileBytes(dir.UserDir() + "dbsettings.dat", "damaged");
    EXPECT_EQ(NameIn(*ReadCopySettings(dir)), "<%%ApplicationName%%>First Brand<%%/ApplicationName%%>");
    EXPECT_EQ(ReadLastNewsId(dir), "3");
    ASSERT_EQ(WriteLastNewsId(dir, "20"), TLastNewsWrite::Written);
    EXPECT_EQ(ReadLastNewsId(dir), "20");
}

// The write-back's guarantees hold in the per-user folder too: a program-folder container it could
// not read, or one holding a NUL, writes nothing.
TEST_F(CopySettingsTest, AShippedContainerThatCannotBeRewrittenWritesNothing) {
    const std::map<std::string, std::string> cases = {{"verifier", "flip 9"},
                                                      {"nul", std::string("<%%A%%>x<%%/A%%>\0tail", 21)}};
    for (const auto &[name, how] : cases) {
        SCOPED_TRACE(name);
        if (name == "verifier") {
            Ship(Brand1);
            std::string damaged = Shipped();
            damaged[9] = static_cast<char>(damaged[9] ^ 0x20);
            WriteFileBytes(program.File("dbsettings.dat"), damaged);
        } else {
            Ship(how);
        }
        const TLastNewsWrite outcome = WriteLastNewsId(dir, "12");
        EXPECT_EQ(outcome, name == "nul" ? TLastNewsWrite::HoldsNul : TLastNewsWrite::NotRead);
        EXPECT_FALSE(std::filesystem::exists(state.Path() / "vellmark"));
    }
}

// The reseller's settings never lie on disk in plain text: the load and the write-back create no
// file but the new container and its origin, in either kind of folder.
TEST_F(CopySettingsTest, NothingIsEverDecryptedToDisk) {
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "read-only");
        Ship(Brand1);
        const TAppDirectory copy(program.Dir(), writable, state.Dir());
        copy.WritableFile("probe"); // the per-user folder exists, so it can be watched
        std::filesystem::remove(copy.WritableFile("probe"));
        TFolderWatch watch({program.Path().string(), copy.UserDir()});
        containertest::TSteppingClock clock;
        TRandomGenerator random(clock);
        const auto load = LoadBrandingSettings(copy, random);
        ASSERT_TRUE(load);
        EXPECT_EQ(load->Settings.Values.ApplicationName, "First Brand");
        EXPECT_EQ(ReadLastNewsId(copy), "3");
        ASSERT_EQ(WriteLastNewsId(copy, "9"), TLastNewsWrite::Written);
        ASSERT_TRUE(LoadBrandingSettings(copy, random));
        // The new container is written under a temporary name and renamed into place.
        for (const std::string &name : watch.Names())
            EXPECT_TRUE(name.rfind(".dbsettings.", 0) == 0 || name == "dbsettings.dat" ||
                        name == "dbsettings.origin")
                << name << " was created";
        EXPECT_EQ(FileNames(program), std::set<std::string>{"dbsettings.dat"});
    }
}

} // namespace
