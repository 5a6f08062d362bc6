// Hostile documents through the HTML view: whatever a page names, the view opens no file, and
// the pictures it carries in data: addresses stay within their bounds.
#include "tests/support/OpenWatch.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/Fakes.h"
#include "tests/widgets/TestPictures.h"
#include "utils/TextLines.h"
#include "widgets/HtmlView.h"

#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A FIFO that notices a reader: opening it for reading blocks until a writer comes, so a thread
// keeps trying to open its write end, which succeeds only while a reader waits, and lets the
// reader go at once. Bounded by its owner's life.
class TWatchedFifo final {
public:
    explicit TWatchedFifo(std::string path) : FPath(std::move(path)) {
        EXPECT_EQ(mkfifo(FPath.c_str(), 0600), 0);
        FThread = std::thread([this] {
            while (!FStop) {
                const int writer = open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    FReaders = FReaders + 1;
                    close(writer);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~TWatchedFifo() {
        FStop = true;
        FThread.join();
    }
    TWatchedFifo(const TWatchedFifo &) = delete;
    TWatchedFifo &operator=(const TWatchedFifo &) = delete;
    int Readers() const { return FReaders; }

private:
    std::string FPath;
    std::atomic<bool> FStop{false};
    std::atomic<int> FReaders{0};
    std::thread FThread;
};

// The working directory for the length of a test, for pages naming files relatively.
class TWorkingDirectory final {
public:
    explicit TWorkingDirectory(const std::string &dir) : FOld(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~TWorkingDirectory() { std::filesystem::current_path(FOld); }

private:
    std::filesystem::path FOld;
};

// Writes the page into a shown view and draws it, so every picture is laid out and painted.
void ShowPage(THtmlView &view, const QString &html) {
    view.WriteHtml(html);
    view.resize(600, 400);
    view.show();
    (void)view.viewport()->grab();
}

bool ShowsPicture(THtmlView &view, const QString &address) {
    const QVariant data = view.document()->resource(QTextDocument::ImageResource, QUrl(address));
    return data.userType() == QMetaType::QPixmap && !data.value<QPixmap>().isNull();
}

QString DataAddress(const QByteArray &bytes, const char *type = "image/png") {
    return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(type), QLatin1String(bytes.toBase64()));
}

struct TPageCase {
    const char *name;
    const char *page; // %1 stands for the directory holding the files, with its trailing '/'
};

void PrintTo(const TPageCase &c, std::ostream *os) {
    *os << c.name;
}

class HtmlViewHostilePages : public ::testing::TestWithParam<TPageCase> {};

TEST_P(HtmlViewHostilePages, OpenNoFile) {
    TTempDir dir;
    const QImage picture = MonoImage(8, 8);
    for (const char *name : {"secret.png", "style.css", "relative.png"})
        WriteFileBytes(dir.File(name), Encoded(picture, "PNG").toStdString());
    TWatchedFifo fifo(dir.File("fifo"));
    TOpenWatch watch(dir.Dir());
    const TWorkingDirectory here(dir.Dir());

    TRecordingShellOpener shell;
    THtmlView view(shell);
    ShowPage(view, QString::fromLatin1(GetParam().page).arg(QString::fromStdString(dir.Dir())));
    EXPECT_EQ(watch.Opened(), std::set<std::string>{});
    EXPECT_EQ(fifo.Readers(), 0);
    EXPECT_TRUE(shell.Opened.empty());
}

INSTANTIATE_TEST_SUITE_P(
    HtmlView, HtmlViewHostilePages,
    ::testing::Values(TPageCase{"AbsolutePath", "<p>x</p><img src=\"%1secret.png\">"},
                      TPageCase{"FileUrl", "<img src=\"file://%1secret.png\">"},
                      TPageCase{"Fifo", "<img src=\"%1fifo\">"},
                      TPageCase{"FifoWithSize", "<img src=\"%1fifo\" width=\"20\" height=\"20\">"},
                      TPageCase{"RelativeName", "<img src=\"relative.png\">"},
                      TPageCase{"DotSlash", "<img src=\"./relative.png\">"},
                      TPageCase{"Background", "<body background=\"%1secret.png\"><p>x</p></body>"},
                      TPageCase{"TableBackground",
                                "<table background=\"relative.png\"><tr><td>x</td></tr></table>"},
                      TPageCase{"CssBackground", "<p style=\"background-image: url(%1secret.png)\">x</p>"},
                      TPageCase{"StyleSheetLink", "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                                  "href=\"%1style.css\"></head><body>x</body></html>"},
                      TPageCase{"StyleImport", "<style>@import url(\"%1style.css\");</style><p>x</p>"}),
    [](const ::testing::TestParamInfo<TPageCase> &info) { return std::string(info.param.name); });

// The bounds, made small: each picture's bytes, each picture's pixels, all pictures of a page.
TEST(HtmlViewPictures, DataPicturesPastABoundAreNotShown) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    view.SetPictureBounds({2000, 100, 250});
    const QString small = DataAddress(Encoded(MonoImage(10, 10), "PNG"));               // 100 pixels
    const QString small2 = DataAddress(Encoded(MonoImage(10, 10), "BMP"), "image/bmp"); // 100 more
    const QString third = DataAddress(Encoded(MonoImage(7, 7), "JPEG"), "image/jpeg");  // 49: 249 in all
    const QString fourth = DataAddress(Encoded(MonoImage(1, 2), "PNG"));                // 251: past the page
    const QString wide = DataAddress(Encoded(MonoImage(11, 10), "PNG"));                // past one picture
    QByteArray padded = Encoded(MonoImage(1, 1), "PNG");
    padded.append(2000, '\0'); // decodes, but its bytes are past the bound
    const QString heavy = DataAddress(padded);
    const QString svg =
        DataAddress("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>", "image/svg+xml");
    QString page;
    for (const QString &address : {wide, heavy, svg, small, small, small2, third, fourth})
        page += QStringLiteral("<img src=\"%1\">").arg(address);
    ShowPage(view, page);
    EXPECT_FALSE(ShowsPicture(view, wide));
    EXPECT_FALSE(ShowsPicture(view, heavy));
    EXPECT_FALSE(ShowsPicture(view, svg));
    EXPECT_TRUE(ShowsPicture(view, small)); // twice on the page, counted once
    EXPECT_TRUE(ShowsPicture(view, small2));
    EXPECT_TRUE(ShowsPicture(view, third));
    EXPECT_FALSE(ShowsPicture(view, fourth));

    // A new page starts a new budget.
    ShowPage(view, QStringLiteral("<img src=\"%1\">").arg(fourth));
    EXPECT_TRUE(ShowsPicture(view, fourth));
}

// The bounds themselves: 16 megapixels a picture, 4 MiB of bytes.
TEST(HtmlViewPictures, TheBoundsAreFourMebibytesAndSixteenMegapixels) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    const QString atBound = DataAddress(Encoded(MonoImage(4000, 4000), "PNG"));
    const QString aboveBound = DataAddress(Encoded(MonoImage(4001, 4000), "PNG"));
    QByteArray padded = Encoded(MonoImage(1, 1), "PNG");
    padded.append((4 << 20) - padded.size() + 1, '\0');
    const QString heavy = DataAddress(padded);
    ShowPage(
        view,
        QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%3\">").arg(aboveBound, heavy, atBound));
    EXPECT_FALSE(ShowsPicture(view, aboveBound));
    EXPECT_FALSE(ShowsPicture(view, heavy));
    EXPECT_TRUE(ShowsPicture(view, atBound));
}

} // namespace
