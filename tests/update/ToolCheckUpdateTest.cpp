// vellmark-tool check-update against a loopback update server: what it prints, its exit status,
// and that it leaves nothing behind.
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateCheck.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using updatetest::TFakeUpdateServer;

const std::string Tool = VELLMARK_TOOL_PATH;

TEST(ToolCheckUpdate, PrintsTheDecisionAndLeavesNothingBehind) {
    TFakeUpdateServer server;
    // The port comes from RefusedPort and nothing answers there, so the "refused" case expects the
    // same unreachable text as the 404 case.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(updatetest::RefusedPort()) + updatetest::UpdateFolder;
    std::string folderWithoutSlash = server.BaseUrl();
    // Dropping the URL's last character, its slash, checks that the tool still reaches the
    // information file: that case prints "update: 3" like one with the slash.
    folderWithoutSlash.pop_back();
    const std::string unreachable = std::string(UpdateServerUnreachableText) + "\n";
    // An offer without its package's keys is not one the updater would install.
    const std::string unsigned_ = "not verified: The update information names no valid package file.\n";
    TTempDir keys;
    // The key file is passed with --public-key, yet both offers still end in the unsigned_ text on
    // stderr with exit status 1.
    WriteFileBytes(keys.File("key.pub"), "OE6QtrJrJoR1bUmRE5gWtOYviwX9HwHF7Px05lHYV1M=\n");
    // Exit status 1 goes with both an offer and an unreachable server, and 0 with no update. For
    // example, Version=2.10 prints "update: 2.10", quoting the text as the server wrote it rather
    // than as the number 2.1.
    const struct {
        const char *name;
        int status;
        std::string body;
        std::string baseUrl;
        int exitStatus;
        std::string out;
        std::string err;
    } cases[] = {
        {"update", 200, "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.10\r\n", server.BaseUrl(), 1,
         "update: 2.10\n", unsigned_},
        {"folder without its slash", 200, "[application]\nversion=3\n", folderWithoutSlash, 1, "update: 3\n",
         unsigned_},
        {"same version", 200, "[APPLICATION]\nVersion=2.0\n", server.BaseUrl(), 0, "no update\n", ""},
        {"unusable version", 200, "[APPLICATION]\nVersion=2,5\n", server.BaseUrl(), 0, "no update\n", ""},
        {"not found", 404, "", server.BaseUrl(), 1, "", unreachable},
        {"refused", 200, "", refused, 1, "", unreachable},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.SetInfo(c.status, c.body);
        // Each case gets its own TMPDIR, so the emptiness check after the run blames only that
        // run's scratch download.
        TTempDir temp;
        const TProgramRun run =
            RunProgram(Tool, {"check-update", "--public-key", keys.File("key.pub"), c.baseUrl},
                       {.extraEnvironment = {"TMPDIR=" + temp.Path().string()}});
        EXPECT_EQ(run.status, c.exitStatus);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "the tool left its download behind";
    }
}

TEST(ToolCheckUpdate, RefusesExtraArguments) {
    const TProgramRun run = RunProgram(Tool, {"check-update", "http://127.0.0.1:1/", "more"});
    // An extra positional argument is a usage error: status 2 and nothing on stdout.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
}

// Stopped while the server keeps it waiting, the tool still removes its scratch download.
TEST(ToolCheckUpdate, AnInterruptedCheckLeavesNothingBehind) {
    TTempDir temp;
    // The server accepts one request and then pauses for 8000, so the tool is still mid-download
    // when it is signalled.
    TScriptedServer server({{TScriptedServer::Request(), TScriptedServer::Pause(8000)}});
    TChildProcess tool(Tool, {"check-update", server.Url("/liveupdate/vellmark/")},
                       {.out = TStreamSetup::Null,
                        .err = TStreamSetup::Null,
                        .extraEnvironment = {"TMPDIR=" + temp.Path().string()}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 seconds until the tool's request has been accepted.
    while (server.Accepted() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Accepted(), 1);
    // This shows the download file exists before the signal, so the final emptiness check proves
    // the tool removed it rather than never writing it.
    EXPECT_FALSE(std::filesystem::is_empty(temp.Path())) << "the download had begun";
    tool.Signal(SIGTERM);
    // With SIGTERM as 15, the expected status is 128 + 15 = 143.
    EXPECT_EQ(tool.WaitForExit(std::chrono::seconds(10)), 128 + SIGTERM);
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "the tool left its download behind";
}

} // namespace
