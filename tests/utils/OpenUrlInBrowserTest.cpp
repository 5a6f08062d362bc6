/*
 * Tests how an address reaches a browser. BrowserProgramFromCommand cuts the program out of a
 * registered command line. OpenUrlInBrowser starts that program, or else the generic openers,
 * through an IProgramStarter. TXdgShellOpener hands targets to xdg-open, and
 * TXdgBrowserCommandSource finds the command in the XDG mimeapps lists. Fakes record every start,
 * so each test sees which programs were tried with which arguments; only the SystemProgramStarter
 * test starts a real process.
 */
#include "platform/BrowserCommand.h"
#include "platform/ProgramStarter.h"
#include "utils/UUtils.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// A quoted program keeps its spaces and loses its quotes. An unquoted one ends at the first space
// that is not escaped with a backslash, and leading blanks are skipped. The two backslash paths
// come back lowercased, while the slash paths keep their case.
TEST(BrowserProgramFromCommand, Table) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("C:\Program Files\Web Browser\browser.exe" -nohome "%1")",
         R"(c:\program files\web browser\browser.exe)"},
        {R"(C:\PROGRA~1\IE\IEXPLORE.EXE -nohome)", R"(c:\progra~1\ie\iexplore.exe)"},
        {"firefox-esr %u", "firefox-esr"},
        {"/usr/bin/Chromium --new-window %U", "/usr/bin/Chromium"},
        {R"("/opt/My Browser/run" %u)", "/opt/My Browser/run"},
        {R"(/opt/My\ Browser/run %u)", "/opt/My Browser/run"},
        {"  epiphany", "epiphany"},
    };
    for (const auto &[command, program] : cases)
        EXPECT_EQ(BrowserProgramFromCommand(command), program) << command;
}

// An empty command stands for no registered browser.
class TFakeBrowsers final : public IBrowserCommandSource {
public:
    std::string command;
    std::string DefaultHttpCommand() override { return command; }
};

// Start reports success only for programs named in installed, so a test sees both what was tried
// and where trying stopped.
class TRecordingStarter final : public IProgramStarter {
public:
    struct TStart {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<TStart> starts;
    std::set<std::string> installed; // the programs that start
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override {
        starts.push_back({program, arguments});
        return installed.count(program) > 0;
    }
};

// The address arrives as exactly one argument, whatever shell characters, spaces or quotes it
// holds, and -nohome is not among the recorded arguments.
TEST(OpenUrlInBrowser, AddressIsTheWholeParameterString) {
    TFakeBrowsers browsers;
    browsers.command = R"("C:\Program Files\Web Browser\browser.exe" -nohome "%1")";
    // The %41 already in the address is kept as it is rather than being encoded again.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"http://a b/c;d$(rm -rf x)'\"", {"http://a b/c;d$(rm -rf x)'\""}},
        {"http://host/x?y=1&z=2", {"http://host/x?y=1&z=2"}},
        {" ", {" "}},
        // The settings' Windows-1252 reaches a UTF-8 desktop intact: as UTF-8, percent-encoded.
        {"http://x/caf\xE9?q=\x80&r=%41\xFF", {"http://x/caf%C3%A9?q=%E2%82%AC&r=%41%C3%BF"}},
        // An empty Make Money or Help address: an empty parameter string is no argument at all.
        {"", {}},
    };
    for (const auto &[address, arguments] : cases) {
        TRecordingStarter starter;
        // installed is empty, so Start fails, yet the result is true: the registered browser is
        // the answer even when it does not start.
        EXPECT_TRUE(OpenUrlInBrowser(address, browsers, starter)) << address;
        ASSERT_EQ(starter.starts.size(), 1u) << address;
        EXPECT_EQ(starter.starts[0].program, R"(c:\program files\web browser\browser.exe)");
        EXPECT_EQ(starter.starts[0].arguments, arguments) << "[" << address << "]";
    }
}

// No handler for http configured: the generic openers are tried in turn until one starts.
TEST(OpenUrlInBrowser, WithoutARegisteredBrowserTheGenericOpenersAreTried) {
    TFakeBrowsers browsers;
    // The openers go in the order xdg-open, x-www-browser, sensible-browser, and trying stops at
    // the first that starts. With none installed, all three are tried and false comes back.
    const struct {
        std::set<std::string> installed;
        std::vector<std::string> tried;
        bool result;
    } cases[] = {
        {{"xdg-open", "sensible-browser"}, {"xdg-open"}, true},
        {{"sensible-browser", "x-www-browser"}, {"xdg-open", "x-www-browser"}, true},
        {{"sensible-browser"}, {"xdg-open", "x-www-browser", "sensible-browser"}, true},
        {{}, {"xdg-open", "x-www-browser", "sensible-browser"}, false},
    };
    for (const auto &c : cases) {
        TRecordingStarter starter;
        starter.installed = c.installed;
        EXPECT_EQ(OpenUrlInBrowser("http://x/a b", browsers, starter), c.result);
        std::vector<std::string> tried;
        for (const auto &start : starter.starts) {
            tried.push_back(start.program);
            EXPECT_EQ(start.arguments, std::vector<std::string>{"http://x/a b"});
        }
        EXPECT_EQ(tried, c.tried);
    }
    // A registered browser that fails to start is still the answer: nothing else is tried.
    browsers.command = "firefox-esr %u";
    TRecordingStarter starter;
    EXPECT_TRUE(OpenUrlInBrowser("http://x/", browsers, starter));
    EXPECT_EQ(starter.starts.size(), 1u);
}

// Addresses reach xdg-open percent-encoded, as a browser takes them; anything without a URL scheme
// (a file path) as plain UTF-8, since the desktop looks for a file's name literally.
TEST(XdgShellOpener, EncodesOnlyAddresses) {
    // A leading digit, a drive letter, a slash or a non-ASCII byte before the first colon makes
    // the target a path. A path is only converted to UTF-8, and its existing %25 stays as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://forum.example/caf\xE9 \x93quoted\x94",
         "http://forum.example/caf%C3%A9 %E2%80%9Cquoted%E2%80%9D"},
        {"mailto:caf\xE9@b.example", "mailto:caf%C3%A9@b.example"},
        {"x-my+app.2:men\xFC", "x-my+app.2:men%C3%BC"},
        {"/srv/caf\xE9.pdf", "/srv/caf\xC3\xA9.pdf"},
        {"docs/men\xFC:2.txt", "docs/men\xC3\xBC:2.txt"},
        {"C:\\caf\xE9.pdf", "C:\\caf\xC3\xA9.pdf"},
        {"1http://caf\xE9", "1http://caf\xC3\xA9"},
        {"caf\xE9: notes", "caf\xC3\xA9: notes"},
        {"/srv/100%25.pdf", "/srv/100%25.pdf"},
    };
    for (const auto &[target, handed] : cases) {
        TRecordingStarter starter;
        TXdgShellOpener opener(starter);
        opener.Open(target);
        ASSERT_EQ(starter.starts.size(), 1u) << target;
        EXPECT_EQ(starter.starts[0].program, "xdg-open");
        EXPECT_EQ(starter.starts[0].arguments, std::vector<std::string>{handed}) << target;
    }
}

// The real starter must hand each argument over verbatim: a shell would split or expand these.
TEST(SystemProgramStarter, ArgumentsReachProgramVerbatim) {
    TTempDir dir;
    const std::string script = dir.File("record.sh");
    const std::string out = dir.File("args.txt");
    {
        std::ofstream s(script);
        // The script writes one argument per line to a .tmp file and then renames it, so args.txt
        // appears only once complete.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << ".tmp'\nmv '" << out
          << ".tmp' '" << out << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string hostile = "http://x/a b;echo pwned $(id) `id` \"q\" 'r'";
    ASSERT_TRUE(SystemProgramStarter().Start(script, {hostile, ""}));
    // The script runs on its own, so the test waits up to 500 times 10 ms, five seconds in all,
    // for the file.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
        usleep(10000);
    std::ifstream in(out);
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first));
    EXPECT_EQ(first, hostile);
    // The empty second argument must survive as an empty line, not vanish.
    EXPECT_TRUE(std::getline(in, second));
    EXPECT_EQ(second, "");
    EXPECT_FALSE(SystemProgramStarter().Start(dir.File("missing"), {}));
}

// The fake environment points all four XDG variables into the temporary directory, so lookups read
// only files a test writes; unset names read as empty.
class XdgBrowserLookup : public ::testing::Test {
protected:
    TTempDir dir;
    std::map<std::string, std::string> env;

    void Write(const std::string &relative, const std::string &text) {
        const std::filesystem::path path = dir.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::string Lookup() {
        TXdgBrowserCommandSource source([this](const char *name) {
            const auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        });
        return source.DefaultHttpCommand();
    }
    void SetUp() override {
        env["XDG_CONFIG_HOME"] = dir.File("config");
        env["XDG_CONFIG_DIRS"] = dir.File("etc");
        env["XDG_DATA_HOME"] = dir.File("data");
        env["XDG_DATA_DIRS"] = dir.File("share");
    }
};

TEST_F(XdgBrowserLookup, UserDefaultWinsAndYieldsExecLine) {
    Write("share/applications/system.desktop", "[Desktop Entry]\nExec=system-browser %u\n");
    Write("share/applications/mine.desktop",
          "[Desktop Entry]\nName=Mine\nExec=/opt/mine/bin/mine --x %U\n[Desktop Action new]\nExec=other\n");
    Write("etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=system.desktop\n");
    // The user's Default Applications entry beats the system list and Added Associations. Since
    // gone.desktop is not there, the next listed file is used, and only the Exec of its [Desktop
    // Entry] group counts.
    Write("config/mimeapps.list",
          "[Added Associations]\nx-scheme-handler/http=system.desktop\n"
          "[Default Applications]\ntext/html=x.desktop\nx-scheme-handler/http=gone.desktop;mine.desktop;\n");
    EXPECT_EQ(Lookup(), "/opt/mine/bin/mine --x %U");
}

TEST_F(XdgBrowserLookup, FallsBackToSystemListsAndDefaultsList) {
    // With no mimeapps.list, defaults.list under the data directories names the handler, and the
    // CR LF ends of the desktop file are dropped from the Exec value.
    Write("share/applications/defaults.list", "[Default Applications]\nx-scheme-handler/http=b.desktop\n");
    Write("share/applications/b.desktop", "[Desktop Entry]\r\nExec=b-browser\r\n");
    EXPECT_EQ(Lookup(), "b-browser");
}

TEST_F(XdgBrowserLookup, NothingRegistered) {
    // Nothing written and a default naming ../evil.desktop both give an empty command.
    EXPECT_EQ(Lookup(), "");
    Write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=../evil.desktop\n");
    EXPECT_EQ(Lookup(), "");
}

} // namespace
