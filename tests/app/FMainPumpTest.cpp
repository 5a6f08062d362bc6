// What the main window does while one of its HTTP clients blocks: the pumped wait lets the window
// close, shows the page download on MainGauge and repaints what the user types.
#include "app/CrashReporter.h"
#include "app/FMain.h"
#include "net/HttpClient.h"
#include "tests/app/AppFakes.h"
#include "tests/search/FakeClock.h"
#include "tests/search/ResultPages.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TempDir.h"
#include "widgets/Gauge.h"
#include "widgets/ListView.h"
#include "widgets/StatusPanel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
using TServer = TScriptedServer;

// Any wait of these tests gives up after this long, whatever the code under test does.
constexpr qint64 GiveUpMs = 15000;

class FMainPumpTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_THAT(FCrashBox.Texts(), IsEmpty());
        EXPECT_THAT(FMsgMain.Shown, IsEmpty());
    }

    // The window, its search engine at the server, shown and laid out.
    TfrmMain &Open(const TServer &server) {
        TMainServices services;
        services.MessageBox = &FMsgMain;
        services.ShellOpener = &FShell;
        services.ProgramStarter = &FShell;
        services.BrowserCommands = &FBrowsers;
        services.Clock = &FClock; // the random wait before each page returns at once
        services.ApplicationDir = FAppDir.Dir();
        services.SearchHost = "127.0.0.1:" + std::to_string(server.Port());
        FWindow = std::make_unique<TfrmMain>(std::move(services));
        FWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
        FWindow->edtKeyword->setText(QStringLiteral("forum"));
        return *FWindow;
    }

    // A search that never got its way out is stopped here, so the test reports instead of hanging.
    void StopWhenOverdue() {
        if (FElapsed.elapsed() > GiveUpMs && !FWindow->StopFlag()) {
            FOverdue = true;
            FWindow->btnStopClick();
        }
    }

    TTempDir FAppDir;
    TFakeClock FClock;
    TRecordingMessageBox FMsgMain;
    TRecordingMessageBox FCrashBox;
    TRecordingShell FShell;
    TNoBrowser FBrowsers;
    TCrashReporter FReporter{FCrashBox};
    std::unique_ptr<TfrmMain> FWindow;
    QElapsedTimer FElapsed;
    bool FOverdue = false;
};

// ---- Closing while IdHTTP1 waits ----------------------------------------------------------------

TEST_F(FMainPumpTest, ClosingEndsACallOfIdHTTP1ThatWaitsForAnAnswer) {
    // Reads the request and never answers; gives up after a while, so a close that does not
    // disconnect still ends the test, with ClientClosed false.
    TServer server({{TServer::Request(), TServer::AwaitClose(5000)}}, 7000ms);
    TfrmMain &window = Open(server);

    QEventLoop loop;
    bool safetyFired = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        safetyFired = true;
        window.IdHTTP1().Disconnect();
        loop.quit();
    });
    safety.start(GiveUpMs);

    bool busyAtClose = false;
    bool closeAccepted = false;
    std::optional<std::string> netError;
    bool otherError = false;
    bool returned = false;
    // The call runs from the event loop like a handler would; the close comes from its own wait.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(300, [&] {
            busyAtClose = window.IdHTTP1().Busy();
            closeAccepted = window.close();
        });
        std::ostringstream body;
        try {
            window.IdHTTP1().Get(server.Url("/news"), body);
            returned = true;
        } catch (const ENetError &error) {
            netError = error.what();
        } catch (...) {
            otherError = true;
        }
        loop.quit();
    });
    loop.exec();
    server.Finish();

    EXPECT_FALSE(safetyFired);
    EXPECT_TRUE(busyAtClose) << "the close did not come while the call waited";
    EXPECT_TRUE(closeAccepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.StopFlag());
    EXPECT_FALSE(returned);
    EXPECT_FALSE(otherError);
    EXPECT_TRUE(netError.has_value()) << "the blocked call did not end with a network error";
    ASSERT_EQ(server.Received().size(), 1u);
    EXPECT_THAT(server.Received()[0], HasSubstr("GET /news HTTP/1.1\r\n"));
    // The program hung up, not the server: the close broke the wait.
    EXPECT_THAT(server.ClientClosed(), ElementsAreArray({true}));
    EXPECT_FALSE(window.IdHTTP1().Busy());
}

// ---- MainGauge during a result page's download --------------------------------------------------

struct TGaugeState {
    std::int64_t max;
    std::int64_t value;
    bool operator==(const TGaugeState &) const = default;
};

void PrintTo(const TGaugeState &state, std::ostream *os) {
    *os << "{max " << state.max << ", value " << state.value << "}";
}

struct TGaugeCase {
    const char *name;
    std::string head;                // status line and header fields, up to the empty line
    std::vector<std::string> pieces; // sent with a pause after each but the last
    std::vector<TGaugeState> duringPauses;
    TGaugeState atTheEnd;
};

void PrintTo(const TGaugeCase &c, std::ostream *os) {
    *os << c.name;
}

// A result page without a pager: the search ends after it. 1000 bytes, padded.
std::string ThePage() {
    std::string page = ResultPages::Page(0, 3, false);
    page.resize(1000, '\n');
    return page;
}

std::string Chunk(const std::string &data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

std::vector<TGaugeCase> GaugeCases() {
    const std::string page = ThePage();
    const std::string first = Chunk(page.substr(0, 300));
    const std::string second = Chunk(page.substr(300));
    const std::size_t secondHalf = second.find("\r\n") + 2 + 350;
    return {
        // No length: the bar stays empty all along, even with the body half there.
        {"ReadUntilClose",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n",
         {page.substr(0, 400), page.substr(400)},
         {{0, 0}},
         {0, 0}},
        {"ContentLength",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n",
         {page.substr(0, 400), page.substr(400)},
         {{1000, 400}},
         {1000, 1000}},
        // The range starts anew with each chunk: the first one full, then half of the second.
        {"Chunked",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\nConnection: "
         "close\r\n\r\n",
         {first, second.substr(0, secondHalf), second.substr(secondHalf) + "0\r\n\r\n"},
         {{300, 300}, {700, 350}},
         {700, 700}},
    };
}

class FMainGaugeTest : public FMainPumpTest, public ::testing::WithParamInterface<TGaugeCase> {};

TEST_P(FMainGaugeTest, FollowsTheBodyWhileItArrives) {
    const TGaugeCase &c = GetParam();
    // Longer than two of the client's waits, so the window is pumped while the server pauses.
    constexpr int PauseMs = 700;
    TServer::TScript script{TServer::Request(), TServer::Send(c.head)};
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        script.push_back(TServer::Send(c.pieces[i]));
        if (i + 1 < c.pieces.size())
            script.push_back(TServer::Pause(PauseMs));
    }
    script.push_back(TServer::Close());
    TServer server({script});
    TfrmMain &window = Open(server);

    // What the bar shows each time the waiting client pumps the window, by the number of progress
    // events raised so far: one group per pause of the server.
    int works = 0;
    struct TSample {
        int works;
        TGaugeState state;
    };
    std::vector<TSample> samples;
    bool barEmptyWithoutRange = true;
    const auto windowWork = window.IdHTTP2().OnWork;
    window.IdHTTP2().OnWork = [&works, windowWork](TWorkMode mode, std::int64_t soFar) {
        ++works;
        windowWork(mode, soFar);
    };
    window.IdHTTP2().SetMessagePump([&] {
        window.ProcessMessages();
        StopWhenOverdue();
        if (works == 0)
            return;
        const TSkinGauge &gauge = *window.MainGauge;
        samples.push_back({works, {gauge.MaxValue(), gauge.Value()}});
        // An empty range draws an empty bar, never QProgressBar's busy animation.
        if (gauge.MaxValue() == 0)
            barEmptyWithoutRange = barEmptyWithoutRange && gauge.maximum() > gauge.minimum() &&
                                   gauge.value() == gauge.minimum() && gauge.text() == QStringLiteral("0%");
    });

    FElapsed.start();
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    server.Finish();

    std::vector<TGaugeState> groups;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (i == 0 || samples[i].works != samples[i - 1].works || !(samples[i].state == samples[i - 1].state))
            groups.push_back(samples[i].state);
    EXPECT_FALSE(FOverdue);
    EXPECT_THAT(groups, ElementsAreArray(c.duringPauses));
    EXPECT_TRUE(barEmptyWithoutRange);
    EXPECT_EQ((TGaugeState{window.MainGauge->MaxValue(), window.MainGauge->Value()}), c.atTheEnd);
    // The whole page arrived and was read.
    EXPECT_EQ(window.lvwResults->rowCount(), 3);
    EXPECT_EQ(window.MainStatusPanel->text(), QStringLiteral("Process completed successfully!"));
}

INSTANTIATE_TEST_SUITE_P(FMain, FMainGaugeTest, ::testing::ValuesIn(GaugeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- A key typed during a stalled download ------------------------------------------------------

// Counts the paint events a widget receives.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(FMainPumpTest, APumpThatDispatchesAKeyAlsoRepaintsTheEditBox) {
    // Accepts the page request and never answers.
    TServer server({{TServer::Request(), TServer::AwaitClose(8000)}}, 10000ms);
    TfrmMain &window = Open(server);
    TPaintCounter counter;
    window.edtKeyword->installEventFilter(&counter);

    int pumps = 0;
    int keyPump = 0;
    int paintsBeforeKey = -1;
    std::optional<int> paintsAfterKey;
    QString textAfterKey;
    bool statusDuringKey = false;
    window.IdHTTP2().SetMessagePump([&] {
        const int pump = ++pumps;
        window.ProcessMessages();
        StopWhenOverdue();
        if (pump == 1) {
            // Fires from the next pump, as a key the user types while the page does not come.
            QTimer::singleShot(0, [&] {
                statusDuringKey = window.MainStatusPanel->text().startsWith(QStringLiteral("Getting URL: "));
                keyPump = pumps;
                paintsBeforeKey = counter.Paints;
                QTest::keyClick(window.edtKeyword, Qt::Key_S);
            });
        } else if (pump == keyPump && !paintsAfterKey) {
            paintsAfterKey = counter.Paints - paintsBeforeKey;
            textAfterKey = window.edtKeyword->text();
            window.btnStopClick();
        }
    });

    FElapsed.start();
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    window.edtKeyword->removeEventFilter(&counter);
    server.Finish();

    EXPECT_FALSE(FOverdue);
    EXPECT_TRUE(statusDuringKey) << "the key did not come during the download";
    EXPECT_EQ(textAfterKey, QStringLiteral("forums"));
    ASSERT_TRUE(paintsAfterKey.has_value());
    EXPECT_GT(*paintsAfterKey, 0) << "the typed key shows only at the next pump";
    EXPECT_EQ(window.MainStatusPanel->text(), QStringLiteral("Download aborted by user."));
}

} // namespace
