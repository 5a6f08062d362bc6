// The whole program at once: a copy branded with the demo brand, in one window, against the demo
// stage playing the search engine, the reseller's news service and the publisher's update server.
#include "app/CrashReporter.h"
#include "app/FMain.h"
#include "branding/CopySettings.h"
#include "news/FNews.h"
#include "platform/AppDir.h"
#include "platform/BrowserCommand.h"
#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"
#include "search/PageFetcher.h"
#include "search/SearchDriver.h"
#include "tests/devserver/DevServerProcess.h"
#include "tests/search/FakeClock.h"
#include "tests/support/TempDir.h"
#include "tools/DevSearchPages.h"
#include "update/UpdateCheck.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"
#include "utils/UUtils.h"
#include "widgets/HtmlView.h"
#include "widgets/ListView.h"
#include "widgets/MessageHint.h"
#include "widgets/PageControl.h"
#include "widgets/StatusPanel.h"
#include "widgets/TextCodec.h"

#include <csv.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

// Answers every box by a rule of the test and records what it showed.
class TAnsweringBox final : public IMessageBox {
public:
    bool Show(TMsgKind, const std::string &text, TMsgButtons) override {
        Texts.push_back(text);
        return Answer ? Answer(text) : true;
    }
    std::vector<std::string> Texts;
    std::function<bool(const std::string &text)> Answer;
};

class TRecordingStarter final : public IProgramStarter, public IShellOpener {
public:
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override {
        Program = program;
        Arguments = arguments;
        return true;
    }
    bool Open(const std::string &) override { return true; }
    std::string Program;
    std::vector<std::string> Arguments;
};

class TNoBrowser final : public IBrowserCommandSource {
public:
    std::string DefaultHttpCommand() override { return {}; }
};

// The rows of a CSV file as a real CSV reader sees them.
std::vector<std::vector<std::string>> ReadCsv(const std::string &path) {
    struct TRows {
        std::vector<std::vector<std::string>> rows{1};
    } rows;
    csv_parser parser;
    EXPECT_EQ(csv_init(&parser, CSV_STRICT), 0);
    const auto onField = [](void *field, size_t size, void *data) {
        static_cast<TRows *>(data)->rows.back().emplace_back(static_cast<const char *>(field), size);
    };
    const auto onRow = [](int, void *data) { static_cast<TRows *>(data)->rows.emplace_back(); };
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(csv_parse(&parser, bytes.data(), bytes.size(), onField, onRow, &rows), bytes.size())
        << csv_strerror(csv_error(&parser));
    EXPECT_EQ(csv_fini(&parser, onField, onRow, &rows), 0);
    csv_free(&parser);
    rows.rows.pop_back(); // the row begun after the last line end
    return rows.rows;
}

// The demo brand laid out as a copy: settings encrypted, banners, skin and icon beside them, the
// news service moved to the stage's port.
void LayOutDemoCopy(const std::string &appDir, const TDevServerProcess &stage) {
    const fs::path brand = fs::path(VELLMARK_DEMO_DIR) / "brand";
    for (const char *file : {"banner1.dat", "banner2.dat", "banner3.dat", "mainskin.dat", "main.ico"})
        fs::copy_file(brand / file, appDir + file);
    const std::string settings = ReplaceAll(ReadFileBytes((brand / "settings.txt").string()),
                                            "http://127.0.0.1:8087/news/", stage.Url("/news/"));
    WriteFileBytes(appDir + "settings.txt", settings);
    EncryptToFile(appDir + "settings.txt", appDir + "dbsettings.dat");
    fs::remove(appDir + "settings.txt");
    WriteFileBytes(appDir + "Updater.exe", "#!/bin/sh\nexit 0\n");
}

template <typename TCondition> bool WaitFor(TCondition condition, int timeoutMs = 15000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

TEST(EndToEnd, TheDemoCopyDoesItsWholeJob) {
    TDevServerProcess stage({"--idle-seconds", "120", "--quiet"});
    ASSERT_GT(stage.Port(), 0) << "the stage did not start";
    TTempDir dir;
    LayOutDemoCopy(dir.Dir(), stage);

    TAnsweringBox boxes;
    TAnsweringBox crashes;
    TCrashReporter reporter(crashes);
    TRecordingStarter starter;
    TNoBrowser browsers;
    TFakeClock clock; // no random wait before each page; the promotions draw from a fixed seed
    std::function<void(QDialog &)> onModal;
    const std::string csvPath = dir.File("forums.csv");
    TMainServices services;
    // The user names the file without its extension; the dialog's rule adds it.
    services.SaveDialog = [&dir](QWidget &, const TSaveDialogRequest &) {
        return std::optional<QString>(QString::fromStdString(dir.File("forums")));
    };
    services.MessageBox = &boxes;
    services.ShellOpener = &starter;
    services.ProgramStarter = &starter;
    services.BrowserCommands = &browsers;
    services.Clock = &clock;
    services.ApplicationDir = dir.Dir();
    services.SearchHost = stage.Host();
    services.ImageSearchPrefix = BuildConfig::ImageSearchPrefix;
    services.UpdateBaseURL = stage.Url("/liveupdate/vellmark/");
    services.ShowModal = [&onModal](QDialog &window) {
        window.show();
        if (onModal)
            onModal(window);
        window.close();
    };
    TfrmMain window(services);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Branded, on the welcome page; the poll waits for the user to leave it.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Forum Finder Demo v2.0"));
    EXPECT_EQ(window.btnMakeMoney->text(), QStringLiteral("Earn With Us"));
    EXPECT_TRUE(window.btnNews->isVisibleTo(window.stsMain));
    ASSERT_EQ(window.pgcPrinc->currentWidget(), window.stsWelcome);
    EXPECT_THAT(window.prfWelcome->toPlainText().toStdString(), HasSubstr("Press the button below"));
    EXPECT_FALSE(window.Timer1->isActive());

    // Leaving it starts the poll: the balloon, then the silent update check offers 2.1.
    boxes.Answer = [](const std::string &text) { return text != UpdateOfferText("2.1"); };
    QTest::mouseClick(window.bsSkinButton1, Qt::LeftButton);
    ASSERT_EQ(window.pgcPrinc->currentWidget(), window.stsMain);
    EXPECT_EQ(window.Timer1->interval(), 2000);
    ASSERT_TRUE(WaitFor([&] { return window.LMDMessageHint1->Balloon() != nullptr; }));
    EXPECT_EQ(window.LMDMessageHint1->Balloon()->Text(),
              QStringLiteral("You've Got A Message!\nVellmark 2.1 is available"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.Texts.empty(); }));
    EXPECT_THAT(boxes.Texts, ElementsAre(UpdateOfferText("2.1"))); // answered Cancel
    EXPECT_TRUE(window.isVisible());
    boxes.Texts.clear();
    window.LMDMessageHint1->HideMessage();

    // A search that runs several pages: one row per site, numbered, with the keyword.
    window.edtKeyword->setText(QStringLiteral("model railway"));
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    EXPECT_EQ(window.MainStatusPanel->text().toStdString(), ProcessCompletedText);
    // Every page's skips (image search, ftp, relative and boxed results) and repeats (in any
    // letter case) leave exactly the stage's distinct sites.
    const int rows = window.lvwResults->rowCount();
    EXPECT_EQ(rows, DevDistinctSiteCount);
    std::set<QString> sites;
    for (int row = 0; row < rows; ++row) {
        EXPECT_EQ(window.lvwResults->CellText(row, 0), QString::number(row + 1));
        EXPECT_TRUE(window.lvwResults->CellText(row, 2).startsWith(QStringLiteral("http://")));
        sites.insert(window.lvwResults->CellText(row, 2).toLower());
        EXPECT_EQ(window.lvwResults->CellText(row, 3), QStringLiteral("model railway"));
    }
    EXPECT_EQ(static_cast<int>(sites.size()), rows) << "one row per site";

    // Save Results: the file read back by a CSV reader holds the rows.
    QTest::mouseClick(window.bsSkinButton2, Qt::LeftButton);
    const std::vector<std::vector<std::string>> csv = ReadCsv(csvPath);
    ASSERT_EQ(static_cast<int>(csv.size()), rows + 1) << "a header and every row";
    for (int row = 0; row < rows; ++row) {
        ASSERT_EQ(csv[row + 1].size(), 4u);
        EXPECT_EQ(Cp1252ToQString(csv[row + 1][1]), window.lvwResults->CellText(row, 1));
        EXPECT_EQ(Cp1252ToQString(csv[row + 1][2]), window.lvwResults->CellText(row, 2));
    }

    // Stop, pressed once the first rows are in, ends the search early; Clear empties the table and
    // the status bar.
    QTimer stopper;
    stopper.setInterval(1);
    QObject::connect(&stopper, &QTimer::timeout, window.btnStop, [&] {
        if (window.lvwResults->rowCount() >= 3) {
            stopper.stop();
            window.btnStop->click();
        }
    });
    stopper.start();
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    stopper.stop();
    EXPECT_THAT(window.MainStatusPanel->text().toStdString(),
                ::testing::AnyOf(std::string(DownloadAbortedText), std::string(ProcessAbortedText)));
    const int stoppedRows = window.lvwResults->rowCount();
    EXPECT_GE(stoppedRows, 3);
    EXPECT_LT(stoppedRows, rows);
    EXPECT_FALSE(window.SecondStatusPanel->text().isEmpty());
    QTest::mouseClick(window.btnClear, Qt::LeftButton);
    EXPECT_EQ(window.lvwResults->rowCount(), 0);
    EXPECT_TRUE(window.MainStatusPanel->text().isEmpty());
    EXPECT_TRUE(window.SecondStatusPanel->text().isEmpty());

    // A search the engine fails from its second page on ends with the error, never "completed".
    window.edtKeyword->setText(QStringLiteral("fail"));
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    EXPECT_EQ(window.MainStatusPanel->text().toStdString(), ConnectionErrorText);
    EXPECT_GT(window.lvwResults->rowCount(), 0) << "the first page was served";

    // The News window lists the items; opening the newest stores its id as read.
    std::string newestId;
    QStringList titles;
    QString shownDocument;
    onModal = [&](QDialog &dialog) {
        auto &news = dynamic_cast<TfrmNews &>(dialog);
        for (int i = 0; i < news.lvwItems->topLevelItemCount(); ++i)
            titles << news.lvwItems->topLevelItem(i)->text(0);
        QTreeWidgetItem *first = news.lvwItems->topLevelItem(0);
        ASSERT_NE(first, nullptr);
        newestId = TfrmNews::ItemNewsId(*first);
        const QRect place = news.lvwItems->visualItemRect(first);
        QTest::mouseClick(news.lvwItems->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        shownDocument = news.prfEditorNews->toPlainText();
    };
    QTest::mouseClick(window.btnNews, Qt::LeftButton);
    onModal = nullptr;
    EXPECT_EQ(titles, QStringList({QStringLiteral("Vellmark 2.1 is available"),
                                   QStringLiteral("Tip: \"HTML code is on\" finds richer forums"),
                                   QStringLiteral("Tip: save your results as CSV"),
                                   QStringLiteral("Welcome to Vellmark")}));
    EXPECT_EQ(newestId, "14");
    EXPECT_TRUE(shownDocument.contains(QStringLiteral("Vellmark 2.1 is out")));
    EXPECT_EQ(ReadLastNewsId(TAppDirectory(dir.Dir(), true)), newestId);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();

    // The next poll finds nothing unread: no balloon (its update check is answered Cancel again).
    window.Timer1Timer();
    EXPECT_EQ(window.LMDMessageHint1->Balloon(), nullptr);
    EXPECT_THAT(boxes.Texts, ElementsAre(UpdateOfferText("2.1"))) << "the poll did run";
    boxes.Texts.clear();

    // Check Updates, both prompts answered OK: the updater starts with its three arguments and the
    // window closes.
    boxes.Answer = [](const std::string &) { return true; };
    QTest::mouseClick(window.btnUpdate, Qt::LeftButton);
    EXPECT_THAT(boxes.Texts, ElementsAre(UpdateOfferText("2.1"), UpdateCloseText));
    EXPECT_EQ(starter.Program, dir.Dir() + "Updater.exe");
    EXPECT_THAT(starter.Arguments, ElementsAre(stage.Url("/liveupdate/vellmark/"), "2.0", "A"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(crashes.Texts.empty()) << crashes.Texts.front();
}

} // namespace
