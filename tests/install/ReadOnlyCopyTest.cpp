// A branded copy installed for all users: its folder belongs to someone else and cannot be written.
// The brand still loads, searches work and the news id is remembered, all through the per-user
// folder, while the program folder stays byte for byte as installed. Run once in this process with
// the folder's answer injected, and once for real as an unprivileged user against a folder that
// root owns.
#include "app/Application.h"
#include "app/CrashReporter.h"
#include "app/FMain.h"
#include "branding/CopySettings.h"
#include "news/FNews.h"
#include "platform/AppDir.h"
#include "platform/BrowserCommand.h"
#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"
#include "search/SearchDriver.h"
#include "tests/devserver/DevServerProcess.h"
#include "tests/search/FakeClock.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/DevSearchPages.h"
#include "update/UpdateCheck.h"
#include "update/UpdateInfo.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"
#include "widgets/ListView.h"
#include "widgets/PageControl.h"
#include "widgets/StatusPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

class TAnsweringBox final : public IMessageBox {
public:
    bool Show(TMsgKind, const std::string &text, TMsgButtons) override {
        Texts.push_back(text);
        // Every update offer is declined: the copy stays as it is.
        return text.rfind(UpdateOfferTextStart, 0) != 0;
    }
    std::vector<std::string> Texts;
};

class TNothingStarts final : public IProgramStarter, public IShellOpener {
public:
    bool Start(const std::string &, const std::vector<std::string> &) override { return false; }
    bool Open(const std::string &) override { return false; }
};

class TNoBrowser final : public IBrowserCommandSource {
public:
    std::string DefaultHttpCommand() override { return {}; }
};

// What went wrong in one run, so a run in another process can report it as well as this one.
class TFailures final {
public:
    void Check(bool ok, const std::string &what) {
        if (!ok)
            FTexts.push_back(what);
    }
    void Equal(const std::string &actual, const std::string &expected, const std::string &what) {
        Check(actual == expected, what + ": \"" + actual + "\", expected \"" + expected + "\"");
    }
    const std::vector<std::string> &Texts() const { return FTexts; }

private:
    std::vector<std::string> FTexts;
};

struct TCopyRun {
    std::string ProgramDir;
    std::optional<bool> Writable; // empty: the system says
    std::string StateHome;
    std::string SearchHost;
    std::string UpdateBaseUrl;
};

// The copy as its user meets it: the brand, a search, the newest news item opened, Check Updates.
std::vector<std::string> UseTheCopy(const TCopyRun &run) {
    TFailures failures;
    TAnsweringBox boxes;
    TAnsweringBox crashes;
    TCrashReporter reporter(crashes);
    TNothingStarts starter;
    TNoBrowser browsers;
    TFakeClock clock; // no random wait before each page
    std::string openedId;
    TMainServices services;
    services.MessageBox = &boxes;
    services.ShellOpener = &starter;
    services.ProgramStarter = &starter;
    services.BrowserCommands = &browsers;
    services.Clock = &clock;
    services.ApplicationDir = run.ProgramDir;
    services.ApplicationDirWritable = run.Writable;
    services.StateHome = run.StateHome;
    services.SearchHost = run.SearchHost;
    services.UpdateBaseURL = run.UpdateBaseUrl;
    services.ShowModal = [&openedId](QDialog &dialog) {
        dialog.show();
        auto &news = dynamic_cast<TfrmNews &>(dialog);
        if (QTreeWidgetItem *newest = news.lvwItems->topLevelItem(0)) {
            openedId = TfrmNews::ItemNewsId(*newest);
            QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, Qt::NoModifier,
                              news.lvwItems->visualItemRect(newest).center());
        }
        dialog.close();
    };
    {
        TfrmMain window(services);
        window.show();
        failures.Check(QTest::qWaitForWindowExposed(&window), "the window did not show");
        failures.Check(window.AppDirectory().Redirected(), "the program folder was taken as writable");
        failures.Equal(window.windowTitle().toStdString(), "Forum Finder Demo v2.0", "caption");
        if (window.bsSkinButton1)
            QTest::mouseClick(window.bsSkinButton1, Qt::LeftButton);
        window.Timer1->stop(); // the poll's requests would race the ones below

        window.edtKeyword->setText(QStringLiteral("model railway"));
        QTest::mouseClick(window.btnSearch, Qt::LeftButton);
        failures.Equal(window.MainStatusPanel->text().toStdString(), ProcessCompletedText, "search status");
        failures.Check(window.lvwResults->rowCount() == DevDistinctSiteCount,
                       "rows: " + std::to_string(window.lvwResults->rowCount()));

        QTest::mouseClick(window.btnNews, Qt::LeftButton);
        failures.Equal(openedId, "14", "newest news item");
        failures.Equal(ReadLastNewsId(window.AppDirectory()), "14", "stored last news id");

        QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
        // The copy cannot be changed by its user: the package manager's advice, nothing closed.
        failures.Check(boxes.Texts == std::vector<std::string>{UpdateByPackageManagerText("2.1")},
                       "boxes: " + (boxes.Texts.empty() ? std::string("none") : boxes.Texts.front()));
        failures.Check(window.AppDirectory().UserFile(UpdateInfoFileName).has_value(),
                       "no update information in the per-user folder");
        failures.Check(window.isVisible(), "the window closed for an update that cannot be installed");
        window.close();
    }
    for (const std::string &text : crashes.Texts)
        failures.Check(false, "error box: " + text);
    return failures.Texts();
}

// Every entry below dir: its kind, mode, owner and content.
std::map<std::string, std::string> Snapshot(const std::string &dir) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        std::string state = std::to_string(status.st_mode) + ":" + std::to_string(status.st_uid) + ":";
        if (S_ISREG(status.st_mode))
            state += ReadFileBytes(entry.path().string());
        entries[fs::relative(entry.path(), dir).string()] = state;
    }
    return entries;
}

// The demo brand made into a copy by vellmark-tool make-copy, its news service on the stage.
void MakeDemoCopy(const TTempDir &work, const std::string &outDir, const TDevServerProcess &stage) {
    const fs::path brand = work.Path() / "brand";
    fs::copy(fs::path(VELLMARK_DEMO_DIR) / "brand", brand);
    const std::string settings = ReplaceAll(ReadFileBytes((brand / "settings.txt").string()),
                                            "http://127.0.0.1:8087/news/", stage.Url("/news/"));
    WriteFileBytes((brand / "settings.txt").string(), settings);
    const TProgramRun made = RunProgram(
        VELLMARK_TOOL_PATH, {"make-copy", brand.string(), outDir, "--program", VELLMARK_PROGRAM_PATH});
    ASSERT_EQ(made.status, 0) << made.err;
}

class ReadOnlyCopyTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(stage.Port(), 0) << "the stage did not start";
        MakeDemoCopy(work, copyDir, stage);
        if (::testing::Test::HasFatalFailure())
            return;
        before = Snapshot(copyDir);
    }

    TCopyRun Run(std::optional<bool> writable, const std::string &stateHome) const {
        return {copyDir, writable, stateHome, stage.Host(), stage.Url("/liveupdate/vellmark/")};
    }

    void ExpectTheCopyUntouchedAndItsUserFolderFilled(const TAppDirectory &dir, uid_t owner) const {
        EXPECT_EQ(Snapshot(copyDir), before) << "the program folder changed";
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(dir.UserDir())) {
            names.insert(entry.path().filename().string());
            struct stat status {};
            ASSERT_EQ(lstat(entry.path().c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, owner) << entry.path();
        }
        // No result page is left behind, and no plain copy of the settings was ever made.
        EXPECT_EQ(names, (std::set<std::string>{"dbsettings.dat", "dbsettings.origin", "mainappupdate.inf"}));
        struct stat status {};
        ASSERT_EQ(lstat(dir.UserDir().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        // Read as a file: this process may be another user, whose own per-user folder it is not.
        const auto stored = ReadSettingsContainer(dir.UserDir() + "dbsettings.dat");
        ASSERT_TRUE(stored);
        EXPECT_EQ(LastNewsIdFromText(stored->Text), "14");
    }

    TDevServerProcess stage{{"--idle-seconds", "120", "--quiet"}};
    TTempDir work;
    const std::string copyDir = (work.Path() / "copy").string() + "/";
    std::map<std::string, std::string> before;
};

TEST_F(ReadOnlyCopyTest, WorksThroughThePerUserFolder) {
    const TTempDir state;
    const std::vector<std::string> failures = UseTheCopy(Run(false, state.Dir()));
    EXPECT_THAT(failures, ::testing::IsEmpty());
    ExpectTheCopyUntouchedAndItsUserFolderFilled(TAppDirectory(copyDir, false, state.Dir()), geteuid());
}

// The same as a real user who does not own the folder: this test program runs itself under
// setpriv, and the copy finds out by itself that it cannot write its folder.
TEST_F(ReadOnlyCopyTest, WorksForAnUnprivilegedUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a part of it as another user";
    // Everything the other user needs, where it can reach it: this program and its own home.
    const TTempDir place;
    fs::permissions(place.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(work.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string program = place.File("test_read_only_copy");
    fs::copy_file("/proc/self/exe", program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string home = place.File("home");
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), Nobody, Nobody), 0);
    const std::string stateHome = home + "/.local/state";

    const TCopyRun run = Run(std::nullopt, {});
    const TProgramRun child =
        RunProgram("/usr/bin/setpriv",
                   {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program, "--use-copy",
                    run.ProgramDir, run.SearchHost, run.UpdateBaseUrl},
                   {.extraEnvironment = {"HOME=" + home,
                                         "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM=offscreen"},
                    .timeout = std::chrono::seconds(120)});
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    ExpectTheCopyUntouchedAndItsUserFolderFilled(TAppDirectory(copyDir, false, stateHome), Nobody);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The unprivileged half of WorksForAnUnprivilegedUser: use the copy, report what failed.
    if (argc == 5 && std::string(argv[1]) == "--use-copy") {
        int qtArgc = 1;
        TApplication application(qtArgc, argv);
        const std::vector<std::string> failures = UseTheCopy({argv[2], std::nullopt, {}, argv[3], argv[4]});
        for (const std::string &failure : failures)
            std::fprintf(stderr, "%s\n", failure.c_str());
        return failures.empty() ? 0 : 1;
    }
    ::testing::InitGoogleMock(&argc, argv);
    TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
