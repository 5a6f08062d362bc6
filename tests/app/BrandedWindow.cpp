/*
 * Helpers for main-window tests. Builders make a settings text, a minimal animated GIF and gzip
 * bytes, and a program starter records each start it refuses. The fixture brands a temporary
 * application directory, builds windows whose boxes, shell, browser and modal loops are fakes, and
 * pumps the Qt event loop. Brand and Create come before Show. WaitUntil pumps from the test
 * itself, while WhenReady queues a check that runs inside whatever event loop a window enters.
 * TearDown deletes every check still pending and then expects the crash box to be silent.
 */
#include "tests/app/BrandedWindow.h"

#include "utils/Gzip.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <stdexcept>

// Each tag becomes one CR LF terminated line in the order given, so a duplicate name gives two
// lines; empty tags give an empty string.
std::string SettingsText(const TTags &tags) {
    std::string text;
    for (const auto &[name, value] : tags)
        text += "<%%" + name + "%%>" + value + "<%%/" + name + "%%>\r\n";
    return text;
}

namespace {

// Low byte first, then the next 8 bits: 300 gives the bytes 0x2C and 0x01.
void AppendWord(std::string &out, int value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// LZW codes of a fixed width, packed from the lowest bit up, cut into sub-blocks.
class TCodeWriter final {
public:
    explicit TCodeWriter(int width) : FWidth(width) {}
    // Codes are ORed in above the bits still pending and whole bytes leave from the bottom. With
    // width 3, Put(4), Put(0), Put(4) gathers 9 bits, emits the byte 0x04 and keeps one bit
    // pending.
    void Put(int code) {
        FBits |= static_cast<unsigned>(code) << FCount;
        FCount += FWidth;
        while (FCount >= 8) {
            FBytes += static_cast<char>(FBits & 0xff);
            FBits >>= 8;
            FCount -= 8;
        }
    }
    // Any pending partial byte is flushed first. The bytes are then split into sub-blocks of at
    // most 255, each led by its length, and ended by a zero-length block: 473 bytes give blocks of
    // 255 and 218 and then 0.
    std::string Blocks() {
        if (FCount > 0)
            FBytes += static_cast<char>(FBits & 0xff);
        std::string out;
        for (std::size_t at = 0; at < FBytes.size(); at += 255) {
            const std::string block = FBytes.substr(at, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        out += '\0';
        return out;
    }

private:
    int FWidth;
    unsigned FBits = 0;
    int FCount = 0;
    std::string FBytes;
};

} // namespace

std::string MakeGif(QSize size, int frameCount, int loopCount, int delayCs) {
    std::string gif = "GIF89a";
    AppendWord(gif, size.width());
    AppendWord(gif, size.height());
    gif += static_cast<char>(0xf1); // a global table of 4 colours
    gif += '\0';
    gif += '\0';
    const unsigned char palette[] = {0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    gif.append(reinterpret_cast<const char *>(palette), sizeof palette);
    gif += "\x21\xff\x0bNETSCAPE2.0\x03\x01";
    AppendWord(gif, loopCount);
    gif += '\0';
    // Each frame covers the whole screen at the origin and uses one palette index, frame % 4, so
    // consecutive frames differ.
    for (int frame = 0; frame < frameCount; ++frame) {
        gif += "\x21\xf9\x04";
        gif += '\0'; // no disposal, no transparency
        AppendWord(gif, delayCs);
        gif += '\0';
        gif += '\0';
        gif += '\x2c';
        AppendWord(gif, 0);
        AppendWord(gif, 0);
        AppendWord(gif, size.width());
        AppendWord(gif, size.height());
        gif += '\0';
        // Minimum code size 2: clear is 4, end is 5. A clear before every second pixel keeps the
        // table from growing past three-bit codes, so no compression is needed.
        gif += '\x02';
        TCodeWriter codes(3);
        // For a 40 x 21 frame this writes 420 clears, 840 pixel codes and the end code: 1261
        // three-bit codes, or 473 bytes.
        const int pixels = size.width() * size.height();
        for (int i = 0; i < pixels; ++i) {
            if (i % 2 == 0)
                codes.Put(4);
            codes.Put(frame % 4);
        }
        codes.Put(5);
        gif += codes.Blocks();
    }
    gif += '\x3b';
    return gif;
}

// Returns the value of GzipCompress's result for the text.
std::string Gzip(const std::string &text) {
    return GzipCompress(text).value();
}

// Program and arguments go into Tried as one flat list, program first, and every call reports
// failure.
bool TFailingStarter::Start(const std::string &program, const std::vector<std::string> &arguments) {
    Tried.push_back(program);
    Tried.insert(Tried.end(), arguments.begin(), arguments.end());
    return false;
}

void TBrandedWindowTest::TearDown() {
    // A QPointer whose timer was already deleted reads null, and deleting null does nothing, so
    // only polls still waiting are removed.
    for (const QPointer<QTimer> &poll : FReadyPolls)
        delete poll.data();
    EXPECT_THAT(FCrashBox.Texts(), ::testing::IsEmpty());
}

// Only the encrypted dbsettings.dat remains afterwards. A failed encryption ends Brand alone, not
// the calling test.
void TBrandedWindowTest::Brand(const std::string &settings) {
    WriteFileBytes(FDir.File("settings.txt"), settings);
    ASSERT_TRUE(EncryptToFile(FDir.File("settings.txt"), FDir.File("dbsettings.dat")));
    std::filesystem::remove(FDir.File("settings.txt"));
}

TMainServices TBrandedWindowTest::Services() {
    TMainServices services;
    // One recording shell answers both opens and program starts, so a test reads Opened and
    // Started from FShell.
    services.MessageBox = &FMsgMain;
    services.ShellOpener = &FShell;
    services.ProgramStarter = &FShell;
    services.BrowserCommands = &FBrowsers;
    services.ApplicationDir = FDir.Dir();
    services.SearchHost = "127.0.0.1:9";
    services.UpdateBaseURL = FRefusing.Url("/liveupdate/vellmark/");
    // Replaces the modal loop: the dialog's object name is recorded and FOnModal, if set, runs
    // while the dialog exists.
    services.ShowModal = [this](QDialog &window) {
        FModalShown.push_back(window.objectName().toStdString());
        if (FOnModal)
            FOnModal(window);
    };
    return services;
}

std::unique_ptr<TfrmMain> TBrandedWindowTest::Create(TMainServices services) {
    auto window = std::make_unique<TfrmMain>(std::move(services));
    // Whether the constructor started the poll timer is read before the timer is stopped.
    FTimer1Started = window->Timer1->isActive();
    window->Timer1->stop();
    return window;
}

std::unique_ptr<TfrmMain> TBrandedWindowTest::Create(const std::string &settings) {
    // An empty text writes no settings file at all, which is not the same as an empty file; an
    // earlier Brand of this test stays in place.
    if (!settings.empty())
        Brand(settings);
    return Create(Services());
}

void TBrandedWindowTest::Settle() {
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::processEvents();
}

void TBrandedWindowTest::Show(QWidget &window) {
    window.show();
    Settle();
}

bool TBrandedWindowTest::WaitUntil(const std::function<bool()> &done, int giveUpMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        // After the deadline done() is asked once more, so a condition met on the last pump still
        // counts.
        if (elapsed.elapsed() > giveUpMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Objects whose deleteLater ran are deleted during the wait as well, not only when control
        // returns to an outer loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void TBrandedWindowTest::WhenReady(std::function<bool()> ready, std::function<void()> action, int giveUpMs) {
    // Parented to the application, so the timer outlives the test body; FReadyPolls lets TearDown
    // reach it.
    auto *timer = new QTimer(QCoreApplication::instance()); // deletes itself once done
    FReadyPolls.emplace_back(timer);
    // Shared so the copied lambda keeps one start time across every tick.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, elapsed, giveUpMs, ready = std::move(ready), action = std::move(action)] {
                         const bool isReady = ready();
                         // Not ready and still inside the time allowed: wait for the next tick,
                         // five milliseconds on.
                         if (!isReady && elapsed->elapsed() <= giveUpMs)
                             return;
                         // Either way the poll ends here, before the action runs, so a long action
                         // cannot be re-entered by a later tick.
                         timer->stop();
                         timer->deleteLater();
                         if (isReady)
                             action();
                         else
                             ADD_FAILURE() << "gave up waiting inside the event loop";
                     });
    timer->start(5);
}
