#pragma once

#include "app/CrashReporter.h"
#include "app/FMain.h"
#include "tests/app/AppFakes.h"
#include "tests/news/NewsTestSupport.h"
#include "tests/support/TempDir.h"

#include <QPointer>
#include <QSize>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QDialog;

using TTags = std::vector<std::pair<std::string, std::string>>;

// A settings text holding the tags in the order given, one "<%%name%%>value<%%/name%%>" a line.
std::string SettingsText(const TTags &tags);

// A GIF89a of frameCount frames of size, each one colour, delayCs hundredths of a second each,
// with a NETSCAPE2.0 loop count (0: for ever).
std::string MakeGif(QSize size, int frameCount, int loopCount, int delayCs);
// The bytes as one gzip member, as `gzip -c` writes them.
std::string Gzip(const std::string &text);

// The default browser registered on the fake desktop.
class TFixedBrowser final : public IBrowserCommandSource {
public:
    static constexpr const char *Program = "/opt/browser/run";
    std::string DefaultHttpCommand() override { return std::string(Program) + " %u"; }
};

// Starts nothing and says so.
class TFailingStarter final : public IProgramStarter {
public:
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override;
    std::vector<std::string> Tried;
};

// Main windows on a temporary application directory, branded by a plain settings text that is
// encrypted there as dbsettings.dat. Boxes, program starts, the browser and modal windows are
// answered by fakes; the update folder points at a loopback port that refuses connections, so no
// window ever reaches outside the machine.
class TBrandedWindowTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Encrypts settings into the application directory as dbsettings.dat.
    void Brand(const std::string &settings);
    TMainServices Services();
    // The window as created, with its poll timer stopped so no tick comes during a test's waits;
    // whether creation had started it is kept in FTimer1Started.
    std::unique_ptr<TfrmMain> Create(TMainServices services);
    std::unique_ptr<TfrmMain> Create(const std::string &settings = {});

    // Layout requests climb one parent per pass: give them a few passes.
    static void Settle();
    static void Show(QWidget &window);
    // Pumps events until done() holds, at most giveUpMs; the last answer of done().
    static bool WaitUntil(const std::function<bool()> &done, int giveUpMs = 10000);
    // Calls action from inside the event loop of whatever runs now (a request's pump), once
    // ready() holds; polled every few milliseconds for at most giveUpMs. A poll still waiting when
    // the test ends is dropped, so it never looks at a finished test's variables.
    void WhenReady(std::function<bool()> ready, std::function<void()> action, int giveUpMs = 10000);

    TTempDir FDir;
    TRecordingMessageBox FMsgMain;
    TRecordingMessageBox FCrashBox;
    TRecordingShell FShell;
    TFixedBrowser FBrowsers;
    TCrashReporter FReporter{FCrashBox};
    newstest::TRefusingPort FRefusing;
    // Runs inside ShowModal in place of the modal loop; each shown window's objectName is kept.
    std::function<void(QDialog &window)> FOnModal;
    std::vector<std::string> FModalShown;
    bool FTimer1Started = false;

private:
    std::vector<QPointer<QTimer>> FReadyPolls;
};
