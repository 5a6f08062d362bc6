// Check Updates on the main window against a loopback update server: the boxes, the updater's
// start with its three arguments, and the window closing for it.
#include "tests/app/BrandedWindow.h"
#include "tests/app/LoopbackService.h"
#include "tests/support/ScriptedServer.h"
#include "utils/TextLines.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TReply = TLoopbackService::TReply;
using TRequest = TLoopbackService::TRequest;

// The window is given UpdateFolder as its base URL; InfoPath is the only file the server answers,
// so a check must append "mainappupdate.inf" to that base.
const char *const UpdateFolder = "/liveupdate/vellmark/";
const char *const InfoPath = "/liveupdate/vellmark/mainappupdate.inf";

// The texts as the user reads them, written out here so a changed word shows.
std::string OfferText(const std::string &version) {
    // The version is inserted exactly as the server sent it, so the "2.05" and "10" cases expect
    // those strings unchanged.
    return "There is a new update: (version " + version +
           ") available for your application!. Do you want download this update now?";
}
// The second question, which comes up only after the offer was accepted and Updater.exe was found.
const std::string CloseText =
    "To update your software the application will close to\n\rreplace some files. Do you want to update now?";
// NoUpdateText answers a version equal to or below the running one (the "2.0" and "1.9" cases);
// UnreachableText covers both a refused connection and a 404 for the information file.
const std::string NoUpdateText = "There's no new updates for this application!";
const std::string UnreachableText = "The update server could not be reached. Please try again later.";
// MissingText follows an accepted offer when Updater.exe is absent; NotStartedText follows two OKs
// when the program starter fails.
const std::string MissingText = "The updater module is missing. Please reinstall again the current version!";
const std::string NotStartedText =
    "The updater module could not be started. Please reinstall again the current version!";

// The comparable part of a shown message box, so a whole sequence of boxes can be checked with one
// EXPECT_EQ.
struct TBox {
    TMsgKind kind;
    std::string text;
    TMsgButtons buttons;
    bool operator==(const TBox &) const = default;
};

// Prints boxes in GoogleTest failure messages; any kind other than Warning prints as Information,
// and any buttons other than Ok print as OkCancel.
std::ostream &operator<<(std::ostream &out, const TBox &box) {
    return out << (box.kind == TMsgKind::Warning ? "Warning" : "Information") << " ["
               << (box.buttons == TMsgButtons::Ok ? "Ok" : "OkCancel") << "] \"" << box.text << '"';
}

// Info, Question and Warning build the three box shapes the window shows: information with OK,
// information with OK and Cancel, and warning with OK.
TBox Info(const std::string &text) {
    return {TMsgKind::Information, text, TMsgButtons::Ok};
}
TBox Question(const std::string &text) {
    return {TMsgKind::Information, text, TMsgButtons::OkCancel};
}
TBox Warning(const std::string &text) {
    return {TMsgKind::Warning, text, TMsgButtons::Ok};
}

// Adds a loopback update server, scripted message-box answers and the window under test to the
// branded-window fixture. Serve must run before Open takes FServer's URL and before Downloads
// reads its record.
class FMainUpdateTest : public TBrandedWindowTest {
protected:
    // The server answers the information file with version (404 when there is none); stall holds
    // the answer until FServer->Release().
    void Serve(std::optional<std::string> version, bool stall = false) {
        // Each call replaces FServer, and the destructor stops the old server. The handler
        // captures version and stall by value because it runs on the server's threads.
        FServer = std::make_unique<TLoopbackService>([version, stall](const TRequest &request) {
            // Any request other than a GET of exactly InfoPath gets 404, and so does every request
            // when version is empty.
            if (request.method != "GET" || request.path != InfoPath || !version)
                return TReply{404, "not here", false};
            // For "2.1" the body ends with the line "Version=2.1\r\n", which is the value the
            // window compares.
            return TReply{200, "[APPLICATION]\r\nName=Vellmark\r\nVersion=" + *version + "\r\n", stall};
        });
    }
    // The boxes are answered from answers in order (true: OK); a box beyond them gets Cancel.
    void Answer(std::vector<bool> answers) {
        // The index takes the box being shown as already counted in Shown, so the first box reads
        // answers[0].
        FMsgMain.OnShow = [this, answers = std::move(answers)] {
            const std::size_t index = FMsgMain.Shown.size() - 1;
            // With answers {true, false} the offer gets OK, the close question gets Cancel, and a
            // third box would get Cancel as well.
            FMsgMain.Answer = index < answers.size() && answers[index];
        };
    }
    // The updater starter is replaced only when one is given; otherwise the one from Services()
    // stays, and the tests read its starts from FShell.Started.
    TfrmMain &Open(const std::string &baseUrl, IProgramStarter *starter = nullptr) {
        TMainServices services = Services();
        services.UpdateBaseURL = baseUrl;
        if (starter)
            services.ProgramStarter = starter;
        // Assigning FWindow destroys any earlier window, as happens on the second pass of the
        // silent-check loop.
        FWindow = Create(std::move(services));
        Show(*FWindow);
        return *FWindow;
    }
    // Lists the boxes in the order they were shown.
    std::vector<TBox> Boxes() const {
        std::vector<TBox> boxes;
        for (const auto &shown : FMsgMain.Shown)
            boxes.push_back({shown.kind, shown.text, shown.buttons});
        return boxes;
    }
    // Renders each recorded request as "METHOD path", e.g. "GET
    // /liveupdate/vellmark/mainappupdate.inf", so the order and methods compare as plain strings.
    std::vector<std::string> Downloads() const {
        std::vector<std::string> paths;
        for (const TRequest &request : FServer->Requests())
            paths.push_back(request.method + " " + request.path);
        return paths;
    }

    // FServer is empty until Serve runs; FFailingStarter records its attempt in Tried and fails
    // it; FWindow owns the window that Open creates.
    std::unique_ptr<TLoopbackService> FServer;
    TFailingStarter FFailingStarter;
    std::unique_ptr<TfrmMain> FWindow;
};

// One row of the check: what the server holds, whether Updater.exe exists, the box answers,
// whether the starter fails, the expected boxes in order, and whether the updater must start.
struct TUpdateCase {
    const char *name;
    std::optional<std::string> version; // none: the server has no information file
    bool refused;                       // the update folder is on a port nobody listens on
    bool updater;                       // Updater.exe lies in the application directory
    std::vector<bool> answers;
    bool starterFails;
    std::vector<TBox> boxes;
    bool started;
};

// GoogleTest prints a parameter by its name alone instead of dumping its bytes.
void PrintTo(const TUpdateCase &c, std::ostream *os) {
    *os << c.name;
}

class CheckUpdatesTest : public FMainUpdateTest, public ::testing::WithParamInterface<TUpdateCase> {};

TEST_P(CheckUpdatesTest, CheckUpdatesAsksAndStartsTheUpdaterOnlyAfterTwoOks) {
    const TUpdateCase &c = GetParam();
    Serve(c.version);
    // Whether this file exists decides between the missing-updater warning and the close question.
    if (c.updater)
        WriteFileBytes(FDir.File("Updater.exe"), "#!/bin/sh\n");
    Answer(c.answers);
    // Refused cases point the window at FRefusing, so FServer must record no request at all.
    const std::string baseUrl = c.refused ? FRefusing.Url(UpdateFolder) : FServer->Url(UpdateFolder);
    TfrmMain &window = Open(baseUrl, c.starterFails ? &FFailingStarter : nullptr);

    // The click runs the whole check before it returns: every box has been shown and answered by
    // the time the expectations below run.
    QTest::mouseClick(window.btnUpdate, Qt::LeftButton);

    EXPECT_EQ(Boxes(), c.boxes);
    if (c.refused) {
        EXPECT_THAT(FServer->Requests(), IsEmpty());
    } else {
        EXPECT_THAT(Downloads(), ElementsAre(std::string("GET ") + InfoPath));
    }
    // The updater gets its full path and three arguments: the base URL, "2.0" (the version that
    // the SameVersion case treats as current) and "A".
    const std::vector<std::string> updaterStart = {FDir.File("Updater.exe"), baseUrl, "2.0", "A"};
    // A started updater hides the window and sets StopFlag. Otherwise nothing is started, the
    // window stays and the check button is enabled again.
    if (c.started) {
        EXPECT_EQ(FShell.Started, updaterStart);
        EXPECT_FALSE(window.isVisible()) << "the window closes for the updater";
        EXPECT_TRUE(window.StopFlag());
    } else {
        EXPECT_THAT(FShell.Started, IsEmpty());
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.StopFlag());
        EXPECT_TRUE(window.btnUpdate->isEnabled());
    }
    // The failing starter receives the same argument list that a working one would.
    if (c.starterFails) {
        EXPECT_EQ(FFailingStarter.Tried, updaterStart);
    }
    // A downloaded information file stays beside the program until the next check.
    EXPECT_EQ(std::filesystem::exists(FDir.File("mainappupdate.inf")), c.version.has_value() && !c.refused);
}

// Each case name becomes the test's suffix, e.g. .../OkThenOk. "10" counts as newer than "2.0",
// which a plain string comparison would not give, since "1" sorts before "2".
INSTANTIATE_TEST_SUITE_P(
    FMainUpdate, CheckUpdatesTest,
    ::testing::Values(
        TUpdateCase{"SameVersion", "2.0", false, true, {}, false, {Info(NoUpdateText)}, false},
        TUpdateCase{"OlderVersion", "1.9", false, true, {}, false, {Info(NoUpdateText)}, false},
        TUpdateCase{
            "NoInformationFile", std::nullopt, false, true, {}, false, {Warning(UnreachableText)}, false},
        TUpdateCase{"ServerUnreachable", "2.1", true, true, {}, false, {Warning(UnreachableText)}, false},
        TUpdateCase{"OfferDeclined", "2.1", false, true, {false}, false, {Question(OfferText("2.1"))}, false},
        TUpdateCase{"UpdaterMissing",
                    "2.1",
                    false,
                    false,
                    {true},
                    false,
                    {Question(OfferText("2.1")), Warning(MissingText)},
                    false},
        TUpdateCase{"OkThenCancel",
                    "2.05",
                    false,
                    true,
                    {true, false},
                    false,
                    {Question(OfferText("2.05")), Question(CloseText)},
                    false},
        TUpdateCase{"OkThenOk",
                    "10",
                    false,
                    true,
                    {true, true},
                    false,
                    {Question(OfferText("10")), Question(CloseText)},
                    true},
        TUpdateCase{"StarterFails",
                    "2.1",
                    false,
                    true,
                    {true, true},
                    true,
                    {Question(OfferText("2.1")), Question(CloseText), Warning(NotStartedText)},
                    false}),
    [](const auto &info) { return info.param.name; });

// Calling Timer1Timer directly runs the poll's silent check; when a newer version exists it still
// shows both questions and starts the updater.
TEST_F(FMainUpdateTest, ThePollsSilentCheckStillOffersAnUpdate) {
    Serve("2.1");
    WriteFileBytes(FDir.File("Updater.exe"), "#!/bin/sh\n");
    Answer({true, true});
    TfrmMain &window = Open(FServer->Url(UpdateFolder));
    window.Timer1Timer();
    EXPECT_EQ(Boxes(), std::vector<TBox>({Question(OfferText("2.1")), Question(CloseText)}));
    EXPECT_EQ(FShell.Started,
              std::vector<std::string>({FDir.File("Updater.exe"), FServer->Url(UpdateFolder), "2.0", "A"}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(FMainUpdateTest, ThePollsSilentCheckKeepsQuietWithoutAnUpdate) {
    // Each pass gets a fresh server, so the request count starts at zero again; with FRefusing the
    // fresh FServer receives nothing.
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable);
        Serve("2.0");
        TfrmMain &window = Open(reachable ? FServer->Url(UpdateFolder) : FRefusing.Url(UpdateFolder));
        window.Timer1Timer();
        EXPECT_EQ(FServer->Requests().size(), reachable ? 1u : 0u);
        EXPECT_THAT(Boxes(), IsEmpty());
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(FMainUpdateTest, WhileTheCheckDownloadsNewsAndCheckUpdatesRefuseAndThePollWaits) {
    // The reply is held, so the click at the end of this test stays inside its download until the
    // callback releases it.
    Serve("2.0", true);
    TfrmMain &window = Open(FServer->Url(UpdateFolder));
    bool inside = false;
    bool disabled = false;
    bool rearmed = false;
    // The callback runs once the held reply is counted, that is, while the first check is waiting.
    WhenReady([&] { return FServer->Stalled() == 1; },
              [&] {
                  inside = true;
                  disabled = !window.btnNews->isEnabled() && !window.btnUpdate->isEnabled();
                  QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
                  // A second click and a poll during the check must not start another download;
                  // the single GET checked below proves it.
                  window.Timer1Timer();
                  // The poll's timer must be running again after a refused poll; it is stopped at
                  // once so it cannot start a download later in this test.
                  rearmed = window.Timer1->isActive();
                  window.Timer1->stop();
                  // Without Release the first check would wait the full StallLimitMs before
                  // getting its reply.
                  FServer->Release();
              });
    QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
    ASSERT_TRUE(inside);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(rearmed);
    EXPECT_THAT(Downloads(), ElementsAre(std::string("GET ") + InfoPath));
    // The first check still ends normally with its own box, and both buttons come back enabled.
    EXPECT_EQ(Boxes(), std::vector<TBox>({Info(NoUpdateText)}));
    EXPECT_TRUE(window.btnNews->isEnabled());
    EXPECT_TRUE(window.btnUpdate->isEnabled());
}

// Closing the window ends the download; the user did that, so no box says the server could not be
// reached, and no offer comes up over a closed program.
TEST_F(FMainUpdateTest, ClosingTheWindowDuringTheCheckEndsItQuietly) {
    // Version "2.1" is newer, so an offer would follow if the check carried on after the close.
    Serve("2.1", true);
    TfrmMain &window = Open(FServer->Url(UpdateFolder));
    bool inside = false;
    WhenReady([&] { return FServer->Stalled() == 1; },
              [&] {
                  inside = true;
                  window.close();
                  FServer->Release();
              });
    QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
    ASSERT_TRUE(inside);
    EXPECT_FALSE(window.isVisible());
    EXPECT_THAT(Boxes(), IsEmpty());
    // The information file is not written when the download ends by the window closing.
    EXPECT_FALSE(std::filesystem::exists(FDir.File("mainappupdate.inf")));
}

// The check goes over IdHTTP1, the client the poll posted its form with: on the wire, after the
// poll's HTTP/1.0 post, the update download is a 1.1 get on the same connection that still carries
// the post's "Connection" and content type.
TEST_F(FMainUpdateTest, TheChecksDownloadFollowsThePollOnTheNewsClient) {
    // "2.0" equals the running version, so the check ends without a box. The script answers the
    // poll's post with a keep-alive HTTP/1.0 reply, reads the next request on the same connection,
    // sends this file and then waits for the client to close.
    const std::string version = "[APPLICATION]\r\nName=Vellmark\r\nVersion=2.0\r\n";
    TScriptedServer server({{TScriptedServer::Request(),
                             TScriptedServer::Send("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n"
                                                   "Content-Length: 2\r\n\r\nOK"),
                             TScriptedServer::Request(),
                             TScriptedServer::Send("HTTP/1.1 200 OK\r\nContent-Length: " +
                                                   std::to_string(version.size()) + "\r\n\r\n" + version),
                             TScriptedServer::AwaitClose(2000)}},
                           std::chrono::milliseconds(8000));
    // Brands the copy as a master whose news base URL is the scripted server, so the poll posts
    // there.
    Brand(SettingsText({{"BranderCode", "VMX"},
                        {"BranderType", "Master"},
                        {"MasterNewsBaseURL", server.Url("/news/")},
                        {"MasterPublID", "pub-m"}}));
    TMainServices services = Services();
    services.UpdateBaseURL = server.Url("/liveupdate/vellmark/");
    FWindow = Create(std::move(services));
    Show(*FWindow);
    // A download that went anywhere else would wait for an answer for ever: closing the window
    // ends any call of either client.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, FWindow.get(), [this] { FWindow->close(); });
    safety.start(6000);
    // One call runs the poll's post and then the update check.
    FWindow->Timer1Timer();
    safety.stop();
    FWindow->close();
    server.Finish();

    // A single received connection means both requests travelled over the poll's connection.
    ASSERT_EQ(server.Received().size(), 1u) << "the download did not use the poll's connection";
    const std::string wire = server.Received()[0];
    const std::size_t post = wire.find("POST /news/getlastnews.php HTTP/1.0\r\n");
    const std::size_t get = wire.find("GET /liveupdate/vellmark/mainappupdate.inf HTTP/1.1\r\n");
    // The post must start the connection at offset 0; the get must follow somewhere after it.
    ASSERT_EQ(post, 0u) << wire;
    ASSERT_NE(get, std::string::npos) << wire;
    // Each head runs from its request line to the first blank line after it.
    const std::string postHead = wire.substr(0, wire.find("\r\n\r\n"));
    const std::string getHead = wire.substr(get, wire.find("\r\n\r\n", get) - get);
    const std::size_t type = postHead.find("Content-Type: multipart/form-data; boundary=");
    ASSERT_NE(type, std::string::npos) << postHead;
    // The whole Content-Type line, boundary included, must reappear unchanged in the get's head.
    const std::string contentType = postHead.substr(type, postHead.find("\r\n", type) - type);
    EXPECT_NE(getHead.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << getHead;
    EXPECT_NE(getHead.find("\r\n" + contentType + "\r\n"), std::string::npos) << getHead;
    EXPECT_THAT(Boxes(), IsEmpty());
}

// The updater starts in the program's working directory, not in the folder it lies in.
TEST_F(FMainUpdateTest, TheUpdaterInheritsTheProgramsWorkingDirectory) {
    Serve("2.1");
    const std::string recorded = FDir.File("updater-started.txt");
    // The script writes its working directory and then each argument, one per line, to a .part
    // file and renames it at the end, so WaitUntil never sees a half-written file.
    WriteFileBytes(FDir.File("Updater.exe"),
                   "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + recorded +
                       ".part'\n"
                       "mv '" +
                       recorded + ".part' '" + recorded + "'\n");
    // Makes the script executable so the system starter can run it.
    std::filesystem::permissions(FDir.File("Updater.exe"), std::filesystem::perms::owner_all);
    TTempDir elsewhere;
    // Declared after elsewhere, so it is destroyed first: the old directory is restored, even
    // after a failed assertion, before TTempDir removes its folder.
    struct TWorkingDirectory {
        std::filesystem::path before = std::filesystem::current_path();
        ~TWorkingDirectory() { std::filesystem::current_path(before); }
    } restore;
    // The working directory now differs from FDir, where Updater.exe lies.
    std::filesystem::current_path(elsewhere.Path());
    Answer({true, true});
    // SystemProgramStarter really runs the script instead of recording the start.
    TfrmMain &window = Open(FServer->Url(UpdateFolder), &SystemProgramStarter());
    QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(recorded); }, 5000))
        << "the updater never ran";
    const std::vector<std::string> lines = ReadFileLines(recorded);
    // The temporary path is made canonical so it compares equal to the resolved directory printed
    // by pwd.
    EXPECT_EQ(lines, std::vector<std::string>({std::filesystem::canonical(elsewhere.Path()).string(),
                                               FServer->Url(UpdateFolder), "2.0", "A"}));
}

} // namespace
