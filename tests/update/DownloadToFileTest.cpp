// DownloadToFile against loopback servers: the file is complete or gone, and the client is
// disconnected either way.
#include "update/DownloadToFile.h"
#include "net/HttpClient.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"
#include "tests/update/UpdateTestSupport.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using updatetest::TFakeUpdateServer;

class DownloadToFileTest : public testing::Test {
protected:
    // Records what the pump saw: the file already created empty, and no request made yet.
    TMessagePump RecordingPump() {
        return [this] {
            ++pumps;
            std::error_code error;
            fileEmptyAtPump = std::filesystem::exists(path) && std::filesystem::file_size(path, error) == 0;
            requestsAtPump = server.Targets().size();
        };
    }

    TFakeUpdateServer server;
    TTempDir dir;
    const std::string path = dir.File("mainappupdate.inf");
    THttpClient client{SystemClock(), 5000};
    int pumps = 0;
    bool fileEmptyAtPump = false;
    std::size_t requestsAtPump = 99;
};

TEST_F(DownloadToFileTest, ReplacesTheFileWithTheWholeBody) {
    WriteFileBytes(path, "an older and longer information file");
    const std::string body = "[APPLICATION]\r\nVersion=2.1\r\n" + std::string(200000, ';');
    server.SetInfo(200, body);
    EXPECT_TRUE(DownloadToFile(client, server.Url(updatetest::InfoTarget), path, RecordingPump()));
    EXPECT_EQ(ReadFileBytes(path), body);
    EXPECT_EQ(pumps, 1);
    EXPECT_TRUE(fileEmptyAtPump);
    EXPECT_EQ(requestsAtPump, 0u);
    EXPECT_FALSE(client.Busy());
}

TEST_F(DownloadToFileTest, AFailedTransferLeavesNoFile) {
    const struct {
        const char *name;
        std::string url;
        std::size_t maxBytes;
    } cases[] = {
        {"not found", server.Url(updatetest::InfoTarget), MaxDownloadBytes},
        {"refused", "http://127.0.0.1:" + std::to_string(updatetest::RefusedPort()) + "/x.inf",
         MaxDownloadBytes},
        {"redirect loop", server.Url("/loop"), MaxDownloadBytes},
        {"larger than allowed", server.Url("/slow"), 3},
        {"https", "https://127.0.0.1/x.inf", MaxDownloadBytes},
    };
    server.SetInfo(404, "no such file");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, "previous");
        pumps = 0;
        EXPECT_FALSE(DownloadToFile(client, c.url, path, RecordingPump(), c.maxBytes));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(pumps, 1);
        EXPECT_FALSE(client.Busy());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(DownloadToFileTest, AFileThatCannotBeCreatedThrowsBeforeAnyRequest) {
    // A directory where the file should go is not removed to make room.
    std::filesystem::create_directory(path);
    WriteFileBytes(dir.File("mainappupdate.inf/kept"), "kept");
    server.SetInfo(200, "[APPLICATION]\nVersion=3\n");
    EXPECT_THROW(DownloadToFile(client, server.Url(updatetest::InfoTarget), path, RecordingPump()),
                 EFileError);
    EXPECT_EQ(ReadFileBytes(dir.File("mainappupdate.inf/kept")), "kept");
    EXPECT_THROW(DownloadToFile(client, server.Url(updatetest::InfoTarget), dir.File("missing/x.inf"),
                                RecordingPump()),
                 EFileError);
    EXPECT_EQ(pumps, 0);
    EXPECT_TRUE(server.Targets().empty());
}

// Another process puts its own file (or a FIFO, which would block the window in open()) under the
// name while the download runs: the caller reads what the server sent, through the file the
// download wrote, and a failed download leaves the other file alone.
TEST_F(DownloadToFileTest, WhatIsSavedIsReadBackThroughTheFileWritten) {
    const std::string body = "[APPLICATION]\r\nVersion=2.1\r\n";
    const struct {
        const char *name;
        bool fifo;
        int status;
    } cases[] = {
        {"a file, saved", false, 200}, {"a FIFO, saved", true, 200}, {"a file, not found", false, 404}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.SetInfo(c.status, body);
        const TMessagePump plant = [&] {
            std::filesystem::remove(path);
            if (c.fifo)
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            else
                WriteFileBytes(path, "someone else's");
        };
        TReadBack saved{1024, std::string("stale")};
        EXPECT_EQ(
            DownloadToFile(client, server.Url(updatetest::InfoTarget), path, plant, MaxDownloadBytes, &saved),
            c.status == 200);
        if (c.status == 200) {
            EXPECT_EQ(saved.Bytes, body);
        }
        EXPECT_EQ(std::filesystem::is_fifo(path), c.fifo) << "the other file was removed";
        if (!c.fifo) {
            EXPECT_EQ(ReadFileBytes(path), "someone else's");
        }
        std::filesystem::remove(path);
    }
    // More than the caller reads back: saved all the same, but nothing to read.
    server.SetInfo(200, body);
    TReadBack small{body.size() - 1, std::string("stale")};
    EXPECT_TRUE(
        DownloadToFile(client, server.Url(updatetest::InfoTarget), path, {}, MaxDownloadBytes, &small));
    EXPECT_FALSE(small.Bytes.has_value());
    EXPECT_EQ(ReadFileBytes(path), body);
}

TEST(DownloadToFileConnection, IsClosedAfterSuccessAndAfterAnErrorStatus) {
    // Both answers would let the connection stay open; only the download's disconnect closes it.
    const struct {
        const char *name;
        std::string response;
        bool saved;
    } cases[] = {
        {"ok", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedServer server({{TScriptedServer::Request(), TScriptedServer::Send(c.response),
                                 TScriptedServer::AwaitClose(3000)}});
        TTempDir dir;
        THttpClient client{SystemClock(), 5000};
        EXPECT_EQ(DownloadToFile(client, server.Url("/mainappupdate.inf"), dir.File("a.inf"), {}), c.saved);
        server.Finish();
        ASSERT_EQ(server.ClientClosed().size(), 1u);
        EXPECT_TRUE(server.ClientClosed()[0]);
        EXPECT_EQ(std::filesystem::exists(dir.File("a.inf")), c.saved);
    }
}

} // namespace
