// The update check against a loopback update server: what is decided, what is shown, what is
// started, and what stays in the application directory.
#include "update/UpdateCheck.h"
#include "net/HttpClient.h"
#include "platform/AppDir.h"
#include "platform/Clock.h"
#include "tests/support/TempDir.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateInfo.h"
#include "utils/AppInfo.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using updatetest::TFakeUpdateServer;
using updatetest::TRecordingStarter;
using updatetest::TScriptedMessageBox;
using updatetest::TShownBox;
using EKind = TUpdateCheckResult::EKind;

// For example, InfoFile("2.1") gives "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.1\r\n", with the
// CRLF line ends the other tables also use.
std::string InfoFile(const std::string &version) {
    return "[APPLICATION]\r\nName=Vellmark\r\nVersion=" + version + "\r\n";
}

TEST(CheckForUpdate, DecidesFromTheServersVersion) {
    // The program's own version is 2.0. An offer carries the version text as the server wrote it
    // ("2.10" stays "2.10"). "2.0000001" rounds to 2.0 as a 32-bit float, so it is no update. Text
    // that is not a number gives NoUpdate rather than Failed; only the HTTP errors fail.
    const struct {
        const char *name;
        int status;
        std::string body;
        EKind kind;
        std::string version;
    } cases[] = {
        {"same", 200, InfoFile("2.0"), EKind::NoUpdate, ""},
        {"higher", 200, InfoFile("2.1"), EKind::Offer, "2.1"},
        {"two decimals", 200, InfoFile("2.05"), EKind::Offer, "2.05"},
        {"ten", 200, InfoFile("10"), EKind::Offer, "10"},
        {"lower", 200, InfoFile("1.9"), EKind::NoUpdate, ""},
        {"quoted as written", 200, InfoFile("2.10"), EKind::Offer, "2.10"},
        {"equal in 32 bits", 200, InfoFile("2.0000001"), EKind::NoUpdate, ""},
        {"comma", 200, InfoFile("2,1"), EKind::NoUpdate, ""},
        {"not a number", 200, InfoFile("new"), EKind::NoUpdate, ""},
        {"empty version", 200, InfoFile(""), EKind::NoUpdate, ""},
        {"no version key", 200, "[APPLICATION]\r\nName=Vellmark\r\n", EKind::NoUpdate, ""},
        {"empty file", 200, "", EKind::NoUpdate, ""},
        {"other letter case", 200, "[Application]\nVERSION=2.2\n", EKind::Offer, "2.2"},
        {"not found", 404, InfoFile("9"), EKind::Failed, ""},
        {"server error", 500, InfoFile("9"), EKind::Failed, ""},
    };
    TFakeUpdateServer server;
    THttpClient client{SystemClock(), 5000};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application directory per case lets the file check below see only this case's
        // download.
        TTempDir appDir;
        server.SetInfo(c.status, c.body);
        const TUpdateCheckResult result =
            CheckForUpdate(client, server.BaseUrl(), TAppDirectory(appDir.Dir(), true), {});
        EXPECT_EQ(result.Kind, c.kind);
        EXPECT_EQ(result.Version, c.version);
        // When the check does not fail, the downloaded file stays byte for byte, even for NoUpdate
        // and the empty body. A failed download leaves no file.
        const std::string local = appDir.File(UpdateInfoFileName);
        if (c.kind == EKind::Failed)
            EXPECT_FALSE(std::filesystem::exists(local));
        else
            EXPECT_EQ(ReadFileBytes(local), c.body);
    }
    // Exactly one request per case, all for the information file.
    EXPECT_EQ(server.Targets(), std::vector<std::string>(std::size(cases), updatetest::InfoTarget));
}

TEST(CheckForUpdate, FailsWhenTheServerCannotBeReachedOrTheFileIsGone) {
    TTempDir appDir;
    THttpClient client{SystemClock(), 5000};
    const std::string refused = "http://127.0.0.1:" + std::to_string(updatetest::RefusedPort()) + "/";
    EXPECT_EQ(CheckForUpdate(client, refused, TAppDirectory(appDir.Dir(), true), {}).Kind, EKind::Failed);

    // Something run by the pump removes the file: the download itself went well.
    TFakeUpdateServer server;
    server.SetInfo(200, InfoFile("3"));
    const std::string local = appDir.File(UpdateInfoFileName);
    // The callback runs as the check's pump after the download has completed. Deleting the file
    // there still makes the result Failed, because the check reads the file it saved.
    EXPECT_EQ(CheckForUpdate(client, server.BaseUrl(), TAppDirectory(appDir.Dir(), true),
                             [&] { std::filesystem::remove(local); })
                  .Kind,
              EKind::Failed);
    // Nothing is left behind after either failure, whether the connection was refused or the file
    // vanished.
    EXPECT_TRUE(std::filesystem::is_empty(appDir.Path()));
}

enum class TUpdater { None, Present };

// The tests share one server, application directory, scripted box and recording starter. Each test
// therefore resets the box, starter and closes before the check it examines. closes counts calls
// of the close callback placed in every context.
class UpdateCheckTest : public testing::Test {
protected:
    TUpdateContext Context(IProgramStarter &starter) { return Context(starter, directory); }
    TUpdateContext Context(IProgramStarter &starter, const TAppDirectory &dir) {
        // The context's members follow this positional order. The close callback is the one that
        // increments closes.
        return {client, box, starter, server.BaseUrl(), dir, {}, [this] { ++closes; }, {}};
    }
    void AddUpdater(const std::string &content = "#!/bin/sh\nexit 0\n",
                    std::filesystem::perms perms = std::filesystem::perms::owner_all) {
        // By default the updater is a script that exits 0, with all owner permissions. Tests pass
        // other content or permissions to make it fail to start.
        WriteFileBytes(updater, content);
        std::filesystem::permissions(updater, perms);
    }

    TFakeUpdateServer server;
    TTempDir appDir;
    const TAppDirectory directory{appDir.Dir(), true};
    const std::string updater = appDir.File("Updater.exe");
    const std::string infoFile = appDir.File(UpdateInfoFileName);
    THttpClient client{SystemClock(), 5000};
    TScriptedMessageBox box;
    TRecordingStarter starter;
    int closes = 0;
};

// The boxes' texts as the user reads them, written out here so a changed text is caught.
TShownBox OfferBox(const std::string &version) {
    return {TMsgKind::Information,
            "There is a new update: (version " + version +
                ") available for your application!. Do you want download this update now?",
            TMsgButtons::OkCancel};
}
const TShownBox CloseBox{
    TMsgKind::Information,
    "To update your software the application will close to\n\rreplace some files. Do you "
    "want to update now?",
    TMsgButtons::OkCancel};
const TShownBox MissingBox{TMsgKind::Warning,
                           "The updater module is missing. Please reinstall again the current version!",
                           TMsgButtons::Ok};
const TShownBox NotStartedBox{TMsgKind::Warning,
                              "The updater module could not be started. Please reinstall again the current "
                              "version!",
                              TMsgButtons::Ok};
const TShownBox NoUpdateBox{TMsgKind::Information, "There's no new updates for this application!",
                            TMsgButtons::Ok};
const TShownBox UnreachableBox{
    TMsgKind::Warning, "The update server could not be reached. Please try again later.", TMsgButtons::Ok};

TEST_F(UpdateCheckTest, BoxesAndOutcomes) {
    const struct {
        const char *name;
        // Instead of a status, 0 swaps in refusedBase, so the check runs against a port where
        // nobody listens.
        int status; // 0: nobody listens
        std::string version;
        bool silent;
        // Answers are used in the order boxes appear: the first answers the offer, the second the
        // close prompt. For example, {true, false} accepts the offer, declines closing, and gives
        // Postponed.
        std::vector<bool> answers;
        TUpdater updater;
        bool starts;
        TUpdateOutcome outcome;
        std::vector<TShownBox> boxes;
    } cases[] = {
        // clang-format off
        {"no update",             200, "2.0",  false, {},            TUpdater::Present, true,  TUpdateOutcome::NoUpdate,       {NoUpdateBox}},
        {"no update, silent",     200, "1.9",  true,  {},            TUpdater::Present, true,  TUpdateOutcome::NoUpdate,       {}},
        {"unusable version",      200, "soon", false, {},            TUpdater::Present, true,  TUpdateOutcome::NoUpdate,       {NoUpdateBox}},
        {"not found",             404, "3",    false, {},            TUpdater::Present, true,  TUpdateOutcome::Unreachable,    {UnreachableBox}},
        {"not found, silent",     404, "3",    true,  {},            TUpdater::Present, true,  TUpdateOutcome::Unreachable,    {}},
        {"refused",               0,   "3",    false, {},            TUpdater::Present, true,  TUpdateOutcome::Unreachable,    {UnreachableBox}},
        {"refused, silent",       0,   "3",    true,  {},            TUpdater::Present, true,  TUpdateOutcome::Unreachable,    {}},
        {"cancel",                200, "2.1",  false, {false},       TUpdater::Present, true,  TUpdateOutcome::Declined,       {OfferBox("2.1")}},
        {"silent still prompts",  200, "2.05", true,  {false},       TUpdater::Present, true,  TUpdateOutcome::Declined,       {OfferBox("2.05")}},
        {"no updater",            200, "10",   false, {true},        TUpdater::None,    true,  TUpdateOutcome::UpdaterMissing, {OfferBox("10"), MissingBox}},
        {"ok then cancel",        200, "2.1",  false, {true, false}, TUpdater::Present, true,  TUpdateOutcome::Postponed,      {OfferBox("2.1"), CloseBox}},
        {"ok then ok",            200, "2.10", true,  {true, true},  TUpdater::Present, true,  TUpdateOutcome::UpdaterStarted, {OfferBox("2.10"), CloseBox}},
        {"updater will not start",200, "2.1",  false, {true, true},  TUpdater::Present, false, TUpdateOutcome::UpdaterNotStarted,
         {OfferBox("2.1"), CloseBox, NotStartedBox}},
        // clang-format on
    };
    const std::string refusedBase =
        "http://127.0.0.1:" + std::to_string(updatetest::RefusedPort()) + updatetest::UpdateFolder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The updater file, box, starter and closes are reset here because the fixture lives
        // across all cases.
        std::filesystem::remove(updater);
        if (c.updater == TUpdater::Present)
            AddUpdater();
        box = TScriptedMessageBox(c.answers);
        starter = TRecordingStarter();
        starter.result = c.starts;
        closes = 0;
        server.SetInfo(c.status, InfoFile(c.version));
        TUpdateContext context = Context(starter);
        if (c.status == 0)
            context.BaseUrl = refusedBase;
        TUpdateCheck check(context);

        EXPECT_EQ(check.CheckUpdates(c.silent), c.outcome);
        EXPECT_EQ(box.shown, c.boxes);
        // The check no longer counts as running once CheckUpdates has returned, whatever the
        // outcome.
        EXPECT_FALSE(check.Running());
        // A downloaded file stays whatever the user answered; a failed one leaves nothing.
        EXPECT_EQ(std::filesystem::exists(infoFile), c.outcome != TUpdateOutcome::Unreachable);
        const bool askedToStart =
            c.outcome == TUpdateOutcome::UpdaterStarted || c.outcome == TUpdateOutcome::UpdaterNotStarted;
        // ASSERT rather than EXPECT, so starts[0] is only read when exactly one start was asked
        // for.
        ASSERT_EQ(starter.starts.size(), askedToStart ? 1u : 0u);
        if (askedToStart) {
            EXPECT_EQ(starter.starts[0].first, appDir.Dir() + "Updater.exe");
            // The updater receives three arguments: the base URL, the program's version, and "A".
            EXPECT_EQ(starter.starts[0].second,
                      (std::vector<std::string>{server.BaseUrl(), AppVersion, "A"}));
        }
        // The window is closed only when the updater actually started. Even UpdaterNotStarted
        // leaves it open.
        EXPECT_EQ(closes, c.outcome == TUpdateOutcome::UpdaterStarted ? 1 : 0);
    }
}

TEST_F(UpdateCheckTest, ABusyClientSkipsTheCheck) {
    server.SetInfo(200, InfoFile("2.1"));
    TUpdateCheck check(Context(starter));
    std::vector<TUpdateOutcome> nested;
    // The poll's timer fires while a news request waits on the same client.
    client.SetMessagePump([&] {
        // The pump may run many times during one Get. The guard runs the two nested checks only
        // once.
        if (nested.empty()) {
            nested.push_back(check.CheckUpdates(true));
            nested.push_back(check.CheckUpdates(false));
        }
    });
    std::ostringstream out;
    client.Get(server.Url("/slow"), out);
    // The pump is cleared so the later check is not re-entered by it.
    client.SetMessagePump({});
    EXPECT_EQ(nested, (std::vector<TUpdateOutcome>{TUpdateOutcome::Busy, TUpdateOutcome::Busy}));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(server.Targets(), std::vector<std::string>{"/slow"});
    EXPECT_FALSE(std::filesystem::exists(infoFile));

    // Once the client is free the same check runs.
    box = TScriptedMessageBox({false});
    // The same TUpdateCheck object, which was refused while busy, now runs to a normal Declined.
    // Being Busy left no state behind.
    EXPECT_EQ(check.CheckUpdates(true), TUpdateOutcome::Declined);
}

TEST_F(UpdateCheckTest, EventsDuringACheckCannotStartAnother) {
    server.SetInfo(200, InfoFile("2.1"));
    std::vector<TUpdateOutcome> nested;
    TUpdateCheck *running = nullptr;
    TUpdateContext context = Context(starter);
    // Before the download and while a box is open, window events (a click, the poll) run.
    context.Pump = [&] { nested.push_back(running->CheckUpdates(false)); };
    TUpdateCheck check(context);
    running = &check;
    box = TScriptedMessageBox({false});
    // This box callback fires while the offer box is open and tries a second check. Together with
    // the Pump's attempt, this gives two Busy results. Only one request and one box come from the
    // outer check.
    box.onShow = [&] { nested.push_back(running->CheckUpdates(true)); };
    EXPECT_EQ(check.CheckUpdates(false), TUpdateOutcome::Declined);
    EXPECT_EQ(nested, (std::vector<TUpdateOutcome>{TUpdateOutcome::Busy, TUpdateOutcome::Busy}));
    EXPECT_EQ(box.shown, std::vector<TShownBox>{OfferBox("2.1")});
    EXPECT_EQ(server.Targets(), std::vector<std::string>{updatetest::InfoTarget});
    EXPECT_FALSE(check.Running());
}

// The user closes the window while the check runs: nothing more is sent, shown or started, and a
// download the close broke is not reported as an unreachable server.
TEST_F(UpdateCheckTest, AWindowClosedDuringTheCheckEndsItQuietly) {
    // In the first pass, the Pump marks the window closed before any request, so no request is
    // sent. In the second pass, the client's pump closes it and disconnects mid-download, so one
    // request is sent. Both passes end as WindowClosed, not Unreachable.
    for (const bool closeBeforeTheRequest : {true, false}) {
        SCOPED_TRACE(closeBeforeTheRequest ? "closed while events ran" : "closed while downloading");
        server.SetInfo(200, InfoFile("2.1"));
        // The server's targets build up across passes, so only this pass's requests are counted.
        const std::size_t requestsBefore = server.Targets().size();
        bool closed = false;
        TUpdateContext context = Context(starter);
        context.WindowClosed = [&] { return closed; };
        if (closeBeforeTheRequest)
            context.Pump = [&] { closed = true; };
        else // the answer takes its time, and the user closes the window meanwhile
            client.SetMessagePump([&] {
                closed = true;
                client.Disconnect();
            });
        context.BaseUrl = server.BaseUrl() + "slow/";
        // Two yeses would carry the check to starting the updater if any box were shown. The empty
        // box and starter lists prove none was.
        box = TScriptedMessageBox({true, true});
        TUpdateCheck check(context);
        EXPECT_EQ(check.CheckUpdates(false), TUpdateOutcome::WindowClosed);
        // The pump is cleared before the next pass, so the first pass's disconnecting pump cannot
        // fire again.
        client.SetMessagePump({});
        EXPECT_TRUE(box.shown.empty());
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_FALSE(std::filesystem::exists(infoFile));
        EXPECT_EQ(server.Targets().size() - requestsBefore, closeBeforeTheRequest ? 0u : 1u);
    }
}

// The button's check lets the error reach the user; the poll's silent one, which runs at every
// start, passes over it without a box (a per-user folder that cannot be used would bring one each
// time).
TEST_F(UpdateCheckTest, AnInformationFileThatCannotBeCreatedReachesOnlyTheButtonsCheck) {
    server.SetInfo(200, InfoFile("2.1"));
    const TTempDir state;
    // A regular file named "vellmark" sits where the per-user folder would be created, so that
    // folder cannot be made.
    WriteFileBytes(state.File("vellmark"), "a file where the per-user folders go");
    const TAppDirectory missing(appDir.Dir() + "missing/", true);
    const TAppDirectory blocked(appDir.Dir(), false, state.Dir());
    for (const TAppDirectory *dir : {&missing, &blocked}) {
        TUpdateCheck check(Context(starter, *dir));
        // The non-silent check throws EFileError, yet Running is false afterwards. The running
        // state is undone even when the check leaves by an exception.
        EXPECT_THROW(check.CheckUpdates(false), EFileError);
        EXPECT_FALSE(check.Running());
        EXPECT_EQ(check.CheckUpdates(true), TUpdateOutcome::Unreachable);
        EXPECT_FALSE(check.Running());
    }
    EXPECT_TRUE(box.shown.empty());
    // Neither directory produced a request, so the file problem is met before anything is sent.
    EXPECT_TRUE(server.Targets().empty());
}

// A copy its user cannot change (an install for all users): the updater could not replace it, so
// the button's check gives the package manager's advice and closes nothing, and the poll's silent
// check offers nothing at all, rather than at every start.
TEST_F(UpdateCheckTest, ACopyInstalledForAllUsersIsLeftToThePackageManager) {
    server.SetInfo(200, InfoFile("2.1"));
    AddUpdater();
    const TTempDir state;
    // Only the marker file's presence is tested here; a folder counts too in the next test.
    WriteFileBytes(appDir.File(PackageMarkerFileName), "vellmark\n");
    const TAppDirectory managed(appDir.Dir(), true, state.Dir());
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "button");
        box = TScriptedMessageBox({true, true});
        TUpdateCheck check(Context(starter, managed));
        // The result is ForAllUsers in both modes. Only the button's check shows the Ok-only
        // advice; nothing is started or closed.
        EXPECT_EQ(check.CheckUpdates(silent), TUpdateOutcome::ForAllUsers);
        const std::vector<TShownBox> advice{{TMsgKind::Information,
                                             "There is a new update: (version 2.1) available for your "
                                             "application!. This copy was installed for all "
                                             "users: update it with the system's package manager.",
                                             TMsgButtons::Ok}};
        EXPECT_EQ(box.shown, silent ? std::vector<TShownBox>{} : advice);
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_EQ(closes, 0);
    }
    // With the state directory given, the information file does not land in the application
    // directory.
    EXPECT_FALSE(std::filesystem::exists(infoFile)) << "the information file went to the per-user folder";
}

// The updater lays the new copy out beside the folder: a writable copy in a folder its user cannot
// write would be closed for an update the updater then refuses, at every start. The check says so
// instead; a marker of any kind counts as the package's, as it does for the updater.
TEST_F(UpdateCheckTest, ACopyTheUpdaterCannotReplaceIsNotClosedForIt) {
    server.SetInfo(200, InfoFile("2.1"));
    AddUpdater();
    const TTempDir state;
    const struct {
        const char *name;
        bool parentWritable;
        bool markerFolder;
        const char *advice;
    } cases[] = {
        {"the folder above cannot be written", false, false,
         "There is a new update: (version 2.1) available for your application!. The folder that holds "
         "this copy cannot be written, so the updater cannot replace it: update it the way it was "
         "installed."},
        {"the marker is a folder", true, true,
         "There is a new update: (version 2.1) available for your application!. This copy was installed "
         "for all users: update it with the system's package manager."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.markerFolder)
            std::filesystem::create_directory(appDir.File(PackageMarkerFileName));
        // The fourth argument makes the folder above the copy writable or not. An unwritable
        // parent gives its own advice text. A marker folder gives the same advice as a marker
        // file.
        const TAppDirectory copy(appDir.Dir(), true, state.Dir(), c.parentWritable);
        for (const bool silent : {false, true}) {
            box = TScriptedMessageBox({true, true});
            TUpdateCheck check(Context(starter, copy));
            EXPECT_EQ(check.CheckUpdates(silent), TUpdateOutcome::ForAllUsers);
            const std::vector<TShownBox> advice{{TMsgKind::Information, c.advice, TMsgButtons::Ok}};
            EXPECT_EQ(box.shown, silent ? std::vector<TShownBox>{} : advice);
            EXPECT_TRUE(starter.starts.empty());
            EXPECT_EQ(closes, 0);
        }
        // remove_all also clears the marker folder, so the next case starts without it. In the
        // first case there is nothing to remove.
        std::filesystem::remove_all(appDir.File(PackageMarkerFileName));
    }
}

// The real program starter: what cannot be executed is reported, and the window stays.
TEST_F(UpdateCheckTest, AnUpdaterTheSystemCannotStartIsReported) {
    const struct {
        const char *name;
        std::string content;
        std::filesystem::perms perms;
    } cases[] = {
        {"not executable", "#!/bin/sh\nexit 0\n",
         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write},
        {"not a program", std::string("MZ\x90\0\3\0\0\0garbage", 16), std::filesystem::perms::owner_all},
        {"missing interpreter", "#!/nonexistent/interpreter\n", std::filesystem::perms::owner_all},
    };
    server.SetInfo(200, InfoFile("2.1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AddUpdater(c.content, c.perms);
        box = TScriptedMessageBox({true, true});
        closes = 0;
        // This test uses the real starter instead of the recording one, so the system's own
        // refusal to execute the file is what yields UpdaterNotStarted.
        TUpdateCheck check(Context(SystemProgramStarter()));
        EXPECT_EQ(check.CheckUpdates(false), TUpdateOutcome::UpdaterNotStarted);
        EXPECT_EQ(box.shown, (std::vector<TShownBox>{OfferBox("2.1"), CloseBox, NotStartedBox}));
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(UpdateCheckTest, TheSystemStarterPassesTheThreeArgumentsAsTheyAre) {
    // The updater writes its arguments, one a line, then renames the file so it is seen whole.
    AddUpdater("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    server.SetInfo(200, InfoFile("2.1"));
    box = TScriptedMessageBox({true, true});
    TUpdateContext context = Context(SystemProgramStarter());
    // A shell would expand or split this; the updater must receive it as it stands.
    context.BaseUrl = server.Url(std::string(updatetest::UpdateFolder) + "$HOME;'q'*/");
    TUpdateCheck check(context);
    EXPECT_EQ(check.CheckUpdates(false), TUpdateOutcome::UpdaterStarted);
    EXPECT_EQ(closes, 1);
    const std::string args = updater + ".args";
    // The updater runs on its own after CheckUpdates returns, so this waits up to 1000 × 10 ms =
    // 10 seconds for its file.
    for (int i = 0; i < 1000 && !std::filesystem::exists(args); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(args)) << "the updater did not run";
    // One argument per line: the URL exactly as built, the program's version, and "A".
    EXPECT_EQ(ReadFileBytes(args), context.BaseUrl + "\n" + AppVersion + "\nA\n");
}

} // namespace
