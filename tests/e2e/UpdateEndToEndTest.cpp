// The demo copy updated from 2.0 to 2.1 in one run: the window's Check Updates, OK, OK starts the
// real Updater.exe of the copy, which fetches the signed 2.1 update from the demo stage, installs
// it and starts the new program; the copy keeps its brand.
#include "app/FMain.h"
#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"
#include "tests/devserver/DevServerProcess.h"
#include "tests/support/TempDir.h"
#include "update/UpdateCheck.h"
#include "updater/ProgramFolder.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string Tool = VELLMARK_TOOL;
const fs::path Demo = VELLMARK_DEMO_DIR;
const fs::path Builds = VELLMARK_DEMO_UPDATE_BUILDS; // demo-update/<version>/ of the build tree

class TOkBox final : public IMessageBox {
public:
    bool Show(TMsgKind, const std::string &text, TMsgButtons) override {
        Texts.push_back(text);
        return true;
    }
    std::vector<std::string> Texts;
};

// Whatever still runs from the copy when the test ends (the program the updater started) is ended
// by its pid.
class TEndProgramsOf final {
public:
    explicit TEndProgramsOf(std::string folder) : FFolder(std::move(folder)) {}
    ~TEndProgramsOf() {
        for (const pid_t pid : ProcessesRunningFrom(FFolder))
            kill(pid, SIGKILL);
    }
    TEndProgramsOf(const TEndProgramsOf &) = delete;
    TEndProgramsOf &operator=(const TEndProgramsOf &) = delete;

private:
    std::string FFolder;
};

std::string ExeOf(pid_t pid) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

TEST(UpdateEndToEnd, TheDemoCopyIsUpdatedFrom2_0To2_1AndKeepsItsBrand) {
    TTempDir root;
    const fs::path copy = root.Path() / "Demo Forum Finder";
    const auto run = [](const std::vector<std::string> &arguments) {
        const TProgramRun result = RunProgram(Tool, arguments);
        EXPECT_EQ(result.status, 0) << result.err;
    };
    // The publisher's release: the signed 2.1 package of the demo build at 2.1.
    run({"make-update", "--key", (Demo / "update-key.pem").string(), "--version", "2.1",
         (Builds / "2.1").string(), root.File("update")});
    TDevServerProcess stage({"--update-dir", root.File("update"), "--idle-seconds", "120", "--quiet"});
    ASSERT_GT(stage.Port(), 0);
    // The reseller's copy of the demo build at 2.0, its news on the stage.
    fs::copy(Demo / "brand", root.Path() / "brand");
    WriteFileBytes(root.File("brand/settings.txt"), ReplaceAll(ReadFileBytes(root.File("brand/settings.txt")),
                                                               "http://127.0.0.1:8087/", stage.Url("/")));
    run({"make-copy", root.File("brand"), copy.string(), "--program",
         (Builds / "2.0" / "vellmark").string()});
    ASSERT_EQ(ReadFileBytes((copy / "Updater.exe").string()),
              ReadFileBytes((Builds / "2.0" / "Updater.exe").string()));
    WriteFileBytes((copy / "forums.csv").string(), "\"1\",\"kept\"\r\n");
    std::map<std::string, std::string> brand;
    for (const char *name : {"dbsettings.dat", "mainskin.dat", "main.ico", "banner1.dat", "banner2.dat",
                             "banner3.dat", "forums.csv"})
        brand[name] = ReadFileBytes((copy / name).string());
    const TEndProgramsOf cleanUp(copy.string());

    // Check Updates, OK, OK in the copy's window.
    TOkBox boxes;
    TMainServices services;
    services.MessageBox = &boxes;
    services.ProgramStarter = &SystemProgramStarter();
    services.ApplicationDir = copy.string() + "/";
    services.SearchHost = stage.Host();
    services.UpdateBaseURL = stage.Url("/liveupdate/vellmark/");
    {
        TfrmMain window(services);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.btnUpdate->click();
        EXPECT_THAT(boxes.Texts, ElementsAre(UpdateOfferText("2.1"), UpdateCloseText));
        EXPECT_FALSE(window.isVisible());
    }

    // The updater installs the update and starts the new program from the copy.
    const std::string newProgram = ReadFileBytes((Builds / "2.1" / "vellmark").string());
    const std::string program = (copy / "vellmark").string();
    bool started = false;
    for (int i = 0; i < 600 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<pid_t> running = ProcessesRunningFrom(copy.string());
        started = running.size() == 1 && ExeOf(running[0]) == program &&
                  !fs::exists(root.Path() / ".Demo Forum Finder.vellmark-update");
    }
    ASSERT_TRUE(started) << "the new program did not start from the copy";
    EXPECT_EQ(ReadFileBytes(program), newProgram);
    EXPECT_EQ(ReadFileBytes((copy / "Updater.exe").string()),
              ReadFileBytes((Builds / "2.1" / "Updater.exe").string()));
    for (const auto &[name, bytes] : brand)
        EXPECT_EQ(ReadFileBytes((copy / name).string()), bytes) << name;
    // Beside the copy only what the test made: nothing of the update is left.
    std::set<std::string> beside;
    for (const fs::directory_entry &entry : fs::directory_iterator(root.Path()))
        beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string>{"Demo Forum Finder", "brand", "update"}));
}

} // namespace
