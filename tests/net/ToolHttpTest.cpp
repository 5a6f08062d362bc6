// vellmark-tool get: FILE holds a whole body or is left as it was, never a partial download.
#include "tests/net/NetTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

using TServer = TScriptedServer;

// The path of the program under test comes from the VELLMARK_TOOL_PATH macro.
const std::string Tool = VELLMARK_TOOL_PATH;

// The older, longer content must be fully replaced by the new body. EntryCount of 1 shows that no
// temporary file stayed next to it.
TEST(ToolHttpGet, WholeBodyReplacesTheFile) {
    TTempDir dir;
    WriteFileBytes(dir.File("page.html"), "an older and longer page");
    TServer server({{TServer::Request(), TServer::Send(Response("200 OK", "page"))}});
    EXPECT_EQ(RunProgram(Tool, {"get", server.Url("/search?q=1"), dir.File("page.html")}).status, 0);
    server.Finish();
    EXPECT_EQ(ReadFileBytes(dir.File("page.html")), "page");
    EXPECT_EQ(dir.EntryCount(), 1u);
}

// Each kind of failure runs twice, once with no file and once with an existing one. The tool must
// exit with 1. The file must be as it was, or still absent, and the directory must hold no extra
// entry.
TEST(ToolHttpGet, FailedDownloadLeavesNoPartialFile) {
    const struct {
        const char *name;
        std::string response; // empty: nothing listens
    } cases[] = {
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly the first bytes"},
        {"broken chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nfirst"},
        {"error status", Response("404 Not Found", "an error page")},
        {"no server", ""},
    };
    for (const auto &c : cases) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", existing file" : ", new file"));
            TTempDir dir;
            if (existing)
                WriteFileBytes(dir.File("page.html"), "previous");
            // This URL is used as is only in the "no server" row, where the test expects the tool
            // to find nothing answering.
            std::string url = "http://127.0.0.1:1/";
            std::optional<TServer> server;
            if (!c.response.empty()) {
                server.emplace(
                    std::vector<TServer::TScript>{{TServer::Request(), TServer::Send(c.response)}});
                url = server->Url("/search");
            }
            EXPECT_EQ(RunProgram(Tool, {"get", url, dir.File("page.html")}).status, 1);
            // The scripted server is finished only after the tool has exited.
            if (server)
                server->Finish();
            EXPECT_EQ(std::filesystem::exists(dir.File("page.html")), existing);
            if (existing) {
                EXPECT_EQ(ReadFileBytes(dir.File("page.html")), "previous");
            }
            EXPECT_EQ(dir.EntryCount(), existing ? 1u : 0u) << "a temporary file was left behind";
        }
    }
}

// Ctrl-C or a kill while the server keeps the tool waiting: the tool ends its call, removes what
// it was writing and reports the signal in its exit status.
TEST(ToolHttpGet, AnInterruptedDownloadLeavesNoFileBehind) {
    // For each signal, the server accepts the connection and then pauses, so the signal arrives
    // while the tool is waiting for the response.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TTempDir dir;
        WriteFileBytes(dir.File("page.html"), "the older page");
        TServer server({{TServer::Request(), TServer::Pause(8000)}});
        TChildProcess tool(Tool, {"get", server.Url("/stalls"), dir.File("page.html")},
                           {.out = TStreamSetup::Null, .err = TStreamSetup::Null});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The test polls every 10 ms, for up to 10 seconds, until the server has accepted.
        // Signalling earlier would not hit the tool during its download.
        while (server.Accepted() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(server.Accepted(), 1);
        tool.Signal(signal);
        // The exit status is 128 plus the signal number. For example, SIGINT (2) gives 130.
        EXPECT_EQ(tool.WaitForExit(std::chrono::seconds(10)), 128 + signal);
        EXPECT_EQ(ReadFileBytes(dir.File("page.html")), "the older page");
        // One entry means only the old page remains, with no partly written file left.
        EXPECT_EQ(dir.EntryCount(), 1u) << "the pending download stayed";
    }
}

} // namespace
