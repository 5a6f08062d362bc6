// vellmark-tool news against the loopback news service: the real binary, a real settings
// container, the program's requests and what it prints.
#include "FakeNewsService.h"
#include "NewsTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace newstest;

// The path of the tool binary, given by the build as a macro.
const std::string Tool = VELLMARK_TOOL_PATH;

// Binary mode keeps CR LF and high bytes exactly as given. The ASSERT returns only from this
// helper, so a failed open leaves the calling test running.
void WriteBytes(const std::string &path, const std::string &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Wraps a value in the settings markup with a CR LF after it; for example, Tag("BranderCode",
// "EX42") gives "<%%BranderCode%%>EX42<%%/BranderCode%%>\r\n".
std::string Tag(const std::string &name, const std::string &value) {
    return "<%%" + name + "%%>" + value + "<%%/" + name + "%%>\r\n";
}

class ToolNewsTest : public testing::Test {
protected:
    // A Gold brand whose news lives on the fake service, encrypted as a reseller ships it.
    void WriteSettings(const std::string &type, const std::string &goldBase,
                       const std::string &goldId = "pub9") {
        // Both Master and Gold values are written. The expected requests use pub9 and the /gold
        // base, so a Gold brand reads the Gold pair; the Master base points at the same service,
        // so a request sent there would show under /master/.
        const std::string text =
            Tag("ApplicationName", "Example") + Tag("BranderCode", "EX42") + Tag("BranderType", type) +
            Tag("MasterNewsBaseURL", service.Url("/master/")) + Tag("GoldNewsBaseURL", goldBase) +
            Tag("MasterPublID", "pubM") + Tag("GoldPublID", goldId);
        WriteBytes(dir.File("settings.txt"), text);
        // The tool's own encrypt command turns the text into the container at settings, and the
        // test stops here if that fails.
        ASSERT_EQ(RunProgram(Tool, {"encrypt", dir.File("settings.txt"), settings}).status, 0);
    }

    TFakeNewsService service;
    TTempDir dir;
    // Built from dir, which must stay declared above it, because members are initialised in
    // declaration order.
    std::string settings = dir.File("dbsettings.dat");
};

// list prints one record per line, writing a tab as \t and a backslash as \\; empty records print
// nothing. last prints id= and title= lines, with a high byte shown as \xe9 and CR LF escaped.
// details prints the decoded text, or nothing for a bad escape, still with status 0. A base
// without a trailing slash still gives /gold/getlastnews.php.
TEST_F(ToolNewsTest, PrintsWhatEachRequestRead) {
    WriteSettings("Gold", service.Url("/gold"));
    const struct {
        std::vector<std::string> command;
        std::string reply;
        std::pair<std::string, std::string> fourth;
        std::string path;
        std::string out;
    } cases[] = {
        {{"list"},
         "OK\xAF"
         "12^A^D1\xAF"
         "11^B\tx^D\\2\xAF\xAF",
         {"conttype", "all"},
         "/gold/getlastnews.php",
         "12^A^D1\n11^B\\tx^D\\\\2\n"},
        {{"list"}, "OK", {"conttype", "all"}, "/gold/getlastnews.php", ""},
        {{"last"},
         "12^Caf\xE9\r\n!\xAFOK",
         {"conttype", "lastcode"},
         "/gold/getlastnews.php",
         "id=12\ntitle=Caf\\xe9\\r\\n!\n"},
        {{"last"}, "OK", {"conttype", "lastcode"}, "/gold/getlastnews.php", "id=\ntitle=\n"},
        {{"details", "12"},
         "$3Cb$3EHi$3C/b$3E$0D$0A\xAFOK",
         {"newsid", "12"},
         "/gold/getnewsdetails.php",
         "<b>Hi</b>\r\n"},
        {{"details", "7"}, "$3Cb$zz\xAFOK", {"newsid", "7"}, "/gold/getnewsdetails.php", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.reply);
        service.Reply(c.reply);
        std::vector<std::string> arguments{"news", settings};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const TProgramRun run = RunProgram(Tool, arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        // Requests pile up across the cases, so the last one belongs to this run.
        const auto requests = service.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().path, c.path);
        // Each request carries pub9, EX42 and tier BG, plus the command's own fourth field.
        EXPECT_EQ(requests.back().fields, ExpectedFields("pub9", "EX42", "BG", c.fourth));
    }
}

// Each failure reply becomes the program's text on stderr, with status 1 and empty stdout; a
// trailing space and CR LF after INVALIDUSER still match. An empty reply to last gives the access
// text, where the poll stays silent.
TEST_F(ToolNewsTest, MessagesGoToStandardErrorAsTheProgramShowsThem) {
    WriteSettings("Gold", service.Url("/gold/"));
    const struct {
        std::vector<std::string> command;
        std::string reply;
        std::string err;
    } cases[] = {
        {{"list"}, "INVALIDUSER \r\n", UserText + "\n"},
        {{"last"}, "INVALIDPRODUCT", ProductText + "\n"}, // the tool's request is not silent
        {{"last"}, "", AccessText + "\n"},
        {{"details", "3"}, "INVALIDNEWS", NewsText + "\n"},
        {{"details", "3"}, "CONNECTIONFAIL", SettingsText + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.reply);
        service.Reply(c.reply);
        std::vector<std::string> arguments{"news", settings};
        arguments.insert(arguments.end(), c.command.begin(), c.command.end());
        const TProgramRun run = RunProgram(Tool, arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // A failure the program shows nothing for still fails, in the tool's own words.
    service.Reply("INVALIDNEWS");
    // INVALIDNEWS to list has no program text, so the tool prints its own prefixed error. Every
    // case made one request.
    const TProgramRun quiet = RunProgram(Tool, {"news", settings, "list"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("vellmark-tool news: "), std::string::npos);
    EXPECT_EQ(service.Requests().size(), std::size(cases) + 1);
}

// A refused connect yields the same access text as an empty reply.
TEST_F(ToolNewsTest, RefusedConnectionIsTheAccessMessage) {
    TRefusingPort refusing;
    WriteSettings("Gold", refusing.Url("/gold/"));
    const TProgramRun run = RunProgram(Tool, {"news", settings, "last"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, AccessText + "\n");
}

// The type must be exactly "Gold" and the Gold id must be set. Otherwise each run exits 1 saying
// there is no news request, and the service is never asked.
TEST_F(ToolNewsTest, BrandsWithoutNewsMakeNoRequest) {
    const struct {
        const char *type;
        const char *goldId;
    } cases[] = {{"Free", "pub9"}, {"gold", "pub9"}, {"Gold", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        WriteSettings(c.type, service.Url("/gold/"), c.goldId);
        const TProgramRun run = RunProgram(Tool, {"news", settings, "list"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("no news request"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(service.Requests().empty());
}

// Usage errors exit 2: no settings, no command, details without an id, an extra argument, or an
// unknown command. A missing or damaged container exits 1. None of them reach the service.
TEST_F(ToolNewsTest, BadArgumentsAndFiles) {
    WriteSettings("Gold", service.Url("/gold/"));
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"news"},
                                                      {"news", settings},
                                                      {"news", settings, "details"},
                                                      {"news", settings, "list", "x"},
                                                      {"news", settings, "lists"}})
        EXPECT_EQ(RunProgram(Tool, arguments).status, 2);
    EXPECT_EQ(RunProgram(Tool, {"news", dir.File("missing.dat"), "list"}).status, 1);
    WriteBytes(dir.File("damaged.dat"), "not a container");
    EXPECT_EQ(RunProgram(Tool, {"news", dir.File("damaged.dat"), "list"}).status, 1);
    EXPECT_TRUE(service.Requests().empty());
}

} // namespace
