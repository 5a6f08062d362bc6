/*
 * Tests for the main window, TfrmMain, each built on a fresh temporary application directory. The
 * fixture can write a settings text and encrypt it to dbsettings.dat, then builds the window with
 * recording fakes for message boxes, shell opening and browsers, and with a search host that
 * refuses connections. Most tests show the window and let queued layout events run. They then
 * check geometry, captions, page switching, the poll timer Timer1, keyboard handling, the status
 * bar, banner centring and closing. Warnings raised while the window is created land in FCrashBox,
 * so errors in reading the settings can be counted.
 */
#include "app/FMain.h"
#include "app/CrashReporter.h"
#include "branding/SettingsFile.h"
#include "tests/app/AppFakes.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"
#include "widgets/Gauge.h"
#include "widgets/HtmlView.h"
#include "widgets/ImageViews.h"
#include "widgets/LinkLabel.h"
#include "widgets/ListView.h"
#include "widgets/PageControl.h"
#include "widgets/StatusPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A settings text whose only entry is one welcome page.
std::string Welcome(const std::string &html) {
    // For example, Welcome("<p>Hi</p>") gives "<%%Welcome1%%><p>Hi</p><%%/Welcome1%%>\r\n". Some
    // tests append further entries, such as Banner1, after it to brand more than the welcome page.
    return "<%%Welcome1%%>" + html + "<%%/Welcome1%%>\r\n";
}

// Fixture giving each test its own temporary directory and recording fakes. Every test builds its
// window as a local, so the window is destroyed before the fakes it was handed.
class FMainTest : public ::testing::Test {
protected:
    // A window on the test's application directory, branded by settings (a plain settings text,
    // encrypted there as dbsettings.dat) unless it is empty.
    std::unique_ptr<TfrmMain> Create(const std::string &settings = {}) {
        // With an empty settings text no dbsettings.dat is written, so the window runs unbranded.
        // A test may then place its own dbsettings.dat first and still call Create().
        if (!settings.empty()) {
            WriteFileBytes(FDir.File("settings.txt"), settings);
            EncryptToFile(FDir.File("settings.txt"), FDir.File("dbsettings.dat"));
            // Only the encrypted file is left, so the window can read the settings only through
            // dbsettings.dat.
            std::filesystem::remove(FDir.File("settings.txt"));
        }
        // The services hold pointers to fixture members, which outlive every window a test
        // creates.
        TMainServices services;
        services.MessageBox = &FMsgMain;
        services.ShellOpener = &FShell;
        services.ProgramStarter = &FShell;
        services.BrowserCommands = &FBrowsers;
        services.ApplicationDir = FDir.Dir();
        // A search started by a key press goes nowhere: the port refuses.
        services.SearchHost = "127.0.0.1:9";
        return std::make_unique<TfrmMain>(std::move(services));
    }

    // Layout requests climb one parent per pass: give them a few passes.
    static void Settle() {
        // Eight passes cover layout requests that must climb from a nested control up through its
        // band, the page and the page control to the window.
        for (int pass = 0; pass < 8; ++pass)
            QCoreApplication::processEvents();
    }

    static void Show(TfrmMain &window) {
        window.show();
        Settle();
    }

    // Delivers a timer event carrying the timer's own id directly, so the timeout handler runs at
    // once instead of after the 2000 ms interval.
    static void Tick(QTimer &timer) {
        QTimerEvent tick(timer.timerId());
        QCoreApplication::sendEvent(&timer, &tick);
    }

    // True if any page reports its tab header visible, or if the tab bar itself has height and is
    // visible within the page control. Both checks are needed so that a header hidden one way but
    // shown the other still fails the tests.
    static bool AnyTabHeaderShows(const TfrmMain &window) {
        for (int i = 0; i < window.pgcPrinc->count(); ++i)
            if (window.pgcPrinc->TabHeaderVisible(i))
                return true;
        return window.pgcPrinc->tabBar()->height() > 0 &&
               window.pgcPrinc->tabBar()->isVisibleTo(window.pgcPrinc);
    }

    // Temporary application directory; File() gives paths inside it.
    TTempDir FDir;
    // Receives the window's own message boxes; the window's msgMain() must return this object.
    TRecordingMessageBox FMsgMain;
    // Receives what the crash reporter shows, such as the warning for an unreadable settings file.
    TRecordingMessageBox FCrashBox;
    // Records opened URLs in Opened and also serves as the program starter.
    TRecordingShell FShell;
    TNoBrowser FBrowsers;
    // Initialised from FCrashBox, which is declared earlier and so is already constructed.
    TCrashReporter FReporter{FCrashBox};
};

// ---- Layout -------------------------------------------------------------------------------------

struct TControlCase {
    // objectName of the control, looked up with findChild.
    const char *name;
    // Null means only the control's presence and size are checked.
    const char *property; // holds the caption, or null
    // Expected value of the property, compared as a QString built from Latin-1.
    const char *caption;
    int width;  // -1: not fixed
    int height; // -1: not fixed
};

// Design sizes of the search page controls. The results table takes what the other bands leave:
// 547 - 43 - 65 - 57 - 36 - 17 = 329.
const TControlCase SearchPageControls[] = {
    {"bsSkinPanel1", nullptr, nullptr, 882, 43},
    {"btnMakeMoney", "text", "Make Money", 125, 20},
    {"btnAbout", "text", "About", 125, 20},
    {"btnNews", "toolTip", "Check News", 41, 34},
    {"btnUpdate", "toolTip", "Check Updates", 41, 34},
    {"btnHelp", "toolTip", "Help", 41, 34},
    {"panBanner", nullptr, nullptr, 882, 65},
    {"bsSkinPanel4", nullptr, nullptr, 882, 57},
    {"edtKeyword", "text", "", 163, -1},
    {"cbxItems", "currentText", "All Items", 78, -1},
    {"cbxType", "currentText", "[IMG] code is on", 110, -1},
    {"btnSearch", "text", "Search", 65, 25},
    {"btnStop", "text", "Stop", 77, 25},
    {"bsSkinButton2", "text", "Save Results", 83, 25},
    {"btnClear", "text", "Clear results", 83, 25},
    {"lvwResults", nullptr, nullptr, 882, 547 - 43 - 65 - 57 - 36 - 17},
    {"panLinks", nullptr, nullptr, 882, 36},
    {"lblLink1URL", "text", "Google", -1, -1},
    {"lblLink2URL", "text", "Google", -1, -1},
    {"bsSkinStatusBar1", nullptr, nullptr, 882, 17},
    {"MainStatusPanel", "text", "", -1, -1},
    {"SecondStatusPanel", "text", "", 171, -1},
    {"MainGauge", nullptr, nullptr, 130, -1},
};

// Checks every control in the table on the window shown at its design size.
TEST_F(FMainTest, SearchPageHasEveryControlWithItsCaptionAndSize) {
    auto window = Create();
    Show(*window);
    // The window is two pixels wider and higher than stsMain, 882 x 547, because of the one-pixel
    // frame on each side.
    EXPECT_EQ(window->size(), QSize(884, 549));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vellmark"));
    // The page control fills the client area inside a one-pixel frame.
    EXPECT_EQ(window->pgcPrinc->geometry(), window->rect());
    EXPECT_EQ(window->stsMain->size(), QSize(882, 547));

    // SCOPED_TRACE names the control in any failure from this pass.
    for (const TControlCase &c : SearchPageControls) {
        SCOPED_TRACE(c.name);
        auto *control = window->findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        if (c.property) {
            EXPECT_EQ(control->property(c.property).toString(), QString::fromLatin1(c.caption));
        }
        if (c.width >= 0) {
            EXPECT_EQ(control->width(), c.width);
        }
        if (c.height >= 0) {
            EXPECT_EQ(control->height(), c.height);
        }
        // Nothing sticks out of its band at the design size.
        if (control->parentWidget() != window->stsMain) {
            EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
        }
    }
}

// Checks that the six bands are stacked on stsMain with no gaps and no overlaps.
TEST_F(FMainTest, BandsFollowEachOtherFromTopToBottom) {
    auto window = Create();
    Show(*window);
    const std::vector<QWidget *> bands = {window->bsSkinPanel1, window->panBanner, window->bsSkinPanel4,
                                          window->lvwResults,   window->panLinks,  window->bsSkinStatusBar1};
    // top builds up the expected y of each band: 0, 43, 108, 165, 494 and 530.
    int top = 0;
    for (QWidget *band : bands) {
        SCOPED_TRACE(band->objectName().toStdString());
        EXPECT_EQ(band->parentWidget(), window->stsMain);
        EXPECT_EQ(band->geometry(), QRect(0, top, 882, band->height()));
        top += band->height();
    }
    // The bands fill stsMain exactly: 43 + 65 + 57 + 329 + 36 + 17 = 547.
    EXPECT_EQ(top, window->stsMain->height());
}

// Controls left to right, each ending before the next begins.
void ExpectLeftToRight(const std::vector<QWidget *> &controls) {
    // right() is x + width - 1, so controls that touch pass and controls that overlap by one pixel
    // fail.
    for (std::size_t i = 1; i < controls.size(); ++i)
        EXPECT_LT(controls[i - 1]->geometry().right(), controls[i]->x())
            << controls[i - 1]->objectName().toStdString() << " / "
            << controls[i]->objectName().toStdString();
}

// Returns the first child label whose text matches exactly, or null. Callers assert on the result
// before using it.
QLabel *LabelWithText(QWidget &parent, const char *text) {
    for (QLabel *label : parent.findChildren<QLabel *>())
        if (label->text() == QLatin1String(text))
            return label;
    return nullptr;
}

// Checks the left-to-right order of controls in each band, then resizes the window to see which
// edge each control follows.
TEST_F(FMainTest, ControlsKeepTheirOrderAndTheRightEdgeAnchors) {
    auto window = Create();
    Show(*window);
    TfrmMain &w = *window;
    QLabel *keyword = LabelWithText(*w.bsSkinPanel4, "Keyword:");
    QLabel *deep = LabelWithText(*w.bsSkinPanel4, "Search Deep:");
    QLabel *type = LabelWithText(*w.bsSkinPanel4, "Type:");
    ASSERT_TRUE(keyword && deep && type);
    // The labels come between the controls they caption, so the row reads label, control, label,
    // control.
    ExpectLeftToRight({keyword, w.edtKeyword, deep, w.cbxItems, type, w.cbxType, w.btnSearch, w.btnStop,
                       w.bsSkinButton2, w.btnClear});
    ExpectLeftToRight({w.btnMakeMoney, w.btnAbout, w.btnNews, w.btnUpdate, w.btnHelp});
    ExpectLeftToRight({w.lblLink1URL, w.lblLink2URL});
    ExpectLeftToRight({w.MainStatusPanel, w.SecondStatusPanel, w.MainGauge});
    EXPECT_EQ(w.MainStatusPanel->x(), 0);
    // The gauge ends on the status bar's last pixel column.
    EXPECT_EQ(w.MainGauge->geometry().right(), w.bsSkinStatusBar1->width() - 1);

    // Gaps to the right edge are measured before the resize. Keeping them afterwards shows that
    // btnHelp and lblLink2URL follow the right edge while btnMakeMoney keeps its left position.
    const int helpGap = w.bsSkinPanel1->width() - w.btnHelp->geometry().right();
    const int linkGap = w.panLinks->width() - w.lblLink2URL->geometry().right();
    const int makeMoneyLeft = w.btnMakeMoney->x();
    // This makes the window 200 pixels wider and 100 pixels higher than its design size.
    w.resize(1084, 649);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.bsSkinPanel1->width() - w.btnHelp->geometry().right(), helpGap);
    EXPECT_EQ(w.panLinks->width() - w.lblLink2URL->geometry().right(), linkGap);
    EXPECT_EQ(w.btnMakeMoney->x(), makeMoneyLeft);
    EXPECT_EQ(w.MainGauge->geometry().right(), w.bsSkinStatusBar1->width() - 1);
    EXPECT_EQ(w.SecondStatusPanel->width(), 171);
    // Only the results table takes the extra height: 649 - 2 - 43 - 65 - 57 - 36 - 17 = 429.
    EXPECT_EQ(w.lvwResults->height(), 649 - 2 - 43 - 65 - 57 - 36 - 17);
}

// Checks that very long texts in status panels and link labels leave the window and its bands at
// their design sizes.
TEST_F(FMainTest, LongTextsNeverWidenTheWindow) {
    auto window = Create();
    Show(*window);
    const QString longText =
        QStringLiteral("Getting URL: http://www.google.com/search?q=") + QString(600, QLatin1Char('x'));
    window->MainStatusPanel->setText(longText);
    window->SecondStatusPanel->setText(longText);
    window->lblLink1URL->setText(longText);
    window->lblLink2URL->setText(longText);
    Settle();
    EXPECT_EQ(window->size(), QSize(884, 549));
    EXPECT_EQ(window->bsSkinStatusBar1->width(), 882);
    // 881 is the last column of the 882-pixel status bar, so the gauge is not pushed off its edge.
    EXPECT_EQ(window->MainGauge->geometry().right(), 881);
    EXPECT_EQ(window->panLinks->width(), 882);
}

// Checks the combo box items, the result columns, the gauge, the timer and the link URLs as they
// stand right after creation.
TEST_F(FMainTest, ListsGaugeTimerAndLinksStartAsDesigned) {
    auto window = Create();
    TfrmMain &w = *window;

    QStringList items;
    for (int i = 0; i < w.cbxItems->count(); ++i)
        items << w.cbxItems->itemText(i);
    EXPECT_EQ(items, QStringList({"All Items", "100 items", "200 items", "300 items", "400 items",
                                  "500 items", "600 items", "700 items", "800 items", "900 items"}));
    EXPECT_EQ(w.cbxItems->currentIndex(), 0);
    EXPECT_EQ(w.cbxType->count(), 2);
    EXPECT_EQ(w.cbxType->itemText(0), QStringLiteral("[IMG] code is on"));
    EXPECT_EQ(w.cbxType->itemText(1), QStringLiteral("HTML code is on"));
    EXPECT_EQ(w.cbxType->currentIndex(), 0);
    EXPECT_FALSE(w.cbxItems->isEditable());
    EXPECT_FALSE(w.cbxType->isEditable());

    ASSERT_EQ(w.lvwResults->columnCount(), 4);
    const char *captions[] = {"Pos", "Title", "URL Domain", "Keyword used"};
    const int widths[] = {40, 300, 300, 150};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.lvwResults->horizontalHeaderItem(i)->text(), QLatin1String(captions[i]));
        EXPECT_EQ(w.lvwResults->columnWidth(i), widths[i]);
    }
    EXPECT_EQ(w.lvwResults->rowCount(), 0);
    w.lvwResults->AddRow({"1", "A forum", "http://forum.example", "roses"});
    // Row height is checked after adding a row, because it can only be read from an existing row.
    EXPECT_EQ(w.lvwResults->rowHeight(0), 20);

    EXPECT_EQ(w.MainGauge->MaxValue(), 100);
    EXPECT_EQ(w.MainGauge->Value(), 0);
    EXPECT_EQ(w.MainGauge->text(), QStringLiteral("0%"));

    EXPECT_EQ(w.Timer1->interval(), 2000);
    EXPECT_FALSE(w.Timer1->isSingleShot());
    EXPECT_EQ(&w.msgMain(), &FMsgMain);
    EXPECT_FALSE(w.StopFlag());
    // The address is built from the SearchHost given in Create.
    EXPECT_EQ(w.lblLink1URL->URL(), "http://127.0.0.1:9/"); // the search engine's home page
    EXPECT_EQ(w.lblLink2URL->URL(), w.lblLink1URL->URL());

    // The sponsor links and the result cells open through the desktop.
    Show(w);
    QTest::mouseClick(w.lblLink2URL, Qt::LeftButton);
    // Clicks the centre of the link in row 0, column 2 (URL Domain). The shell must then open that
    // cell's URL after the sponsor link.
    QTest::mouseClick(w.lvwResults->viewport(), Qt::LeftButton, {}, w.lvwResults->LinkRect(0, 2).center());
    EXPECT_THAT(FShell.Opened, ElementsAre(w.lblLink2URL->URL(), "http://forum.example"));
}

// Without a brand's main.ico the window carries the program's own icon, every size of it.
TEST_F(FMainTest, TheProgramsOwnIconIsTheWindowsUntilABrandBringsOne) {
    // The window is not shown, so the icon is checked as set at creation.
    auto window = Create();
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    // Each side must be present as its own square size in the icon.
    for (const int side : {16, 32, 48, 64, 128, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

// Checks that the window opens centred on the available screen area.
TEST_F(FMainTest, OpensCentredOnTheScreen) {
    auto window = Create();
    Show(*window);
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // Within the frame's few pixels, which the platform may add on either side.
    const QPoint frame = window->geometry().topLeft() - window->frameGeometry().topLeft();
    // The manhattan distance between the two centres may not exceed the frame's offset plus two
    // pixels of rounding.
    EXPECT_LE((screenCentre - window->geometry().center()).manhattanLength(), frame.manhattanLength() + 2);
}

// ---- Pages and the poll timer -------------------------------------------------------------------

TEST_F(FMainTest, WithoutWelcomePageTheSearchPageOpensAndThePollTimerRuns) {
    // Checks that, with no settings, the window has only the search page and the poll timer starts
    // at once.
    auto window = Create();
    EXPECT_TRUE(window->Timer1->isActive()); // already at creation, before the first showing
    // The news list exists and is empty before any poll has run.
    ASSERT_NE(window->NewsList(), nullptr);
    EXPECT_THAT(*window->NewsList(), IsEmpty());

    Show(*window);
    EXPECT_EQ(window->pgcPrinc->count(), 1);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    EXPECT_TRUE(window->stsMain->isVisible());
    // No welcome page or button is ever created, so none can be found by name.
    EXPECT_EQ(window->stsWelcome, nullptr);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("stsWelcome")), nullptr);
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("bsSkinButton1")), nullptr);
    EXPECT_FALSE(AnyTabHeaderShows(*window));
    // The window's focus widget is kept whether or not the platform activates the window.
    EXPECT_EQ(window->focusWidget(), window->edtKeyword);
}

// Checks a welcome page from the settings: it opens first, shows the HTML rendered, and its button
// leads to the search page.
TEST_F(FMainTest, WelcomePageOpensFirstAndItsButtonLeadsToTheSearchPage) {
    auto window =
        Create(Welcome("<html><body><h1>Hello \x80 reseller</h1><table><tr><td>Deals</td></tr></table>"
                       "<img src=\"banner.gif\"></body></html>"));
    // The poll timer waits until the welcome button is used.
    EXPECT_FALSE(window->Timer1->isActive());
    Show(*window);
    EXPECT_EQ(window->pgcPrinc->count(), 2);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsWelcome);
    EXPECT_TRUE(window->prfWelcome->isVisible());
    EXPECT_FALSE(AnyTabHeaderShows(*window));
    EXPECT_FALSE(window->Timer1->isActive());
    // Rendered, not shown as source; Windows-1252 text converted.
    const QString shown = window->prfWelcome->toPlainText();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("Hello \xe2\x82\xac reseller"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Deals")));
    EXPECT_FALSE(shown.contains(QStringLiteral("<td>")));
    EXPECT_TRUE(window->prfWelcome->isReadOnly());

    // The button is the default one, so Enter on the page presses it, as a later test checks.
    EXPECT_EQ(window->bsSkinButton1->text(), QStringLiteral("Thanks, just show me the main application"));
    EXPECT_EQ(window->bsSkinButton1->width(), 265);
    EXPECT_TRUE(window->bsSkinButton1->isDefault());
    EXPECT_EQ(window->bsSkinPanel14->height(), 39);
    // The button panel sits at the page's bottom, and the HTML view ends exactly where the panel
    // begins.
    EXPECT_EQ(window->bsSkinPanel14->geometry().bottom(), window->stsWelcome->height() - 1);
    EXPECT_EQ(window->prfWelcome->geometry().bottom() + 1, window->bsSkinPanel14->y());

    // Clicking the button switches to the search page and starts the poll timer.
    QTest::mouseClick(window->bsSkinButton1, Qt::LeftButton);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    EXPECT_TRUE(window->stsMain->isVisible());
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_FALSE(AnyTabHeaderShows(*window));

    // The first showing only decides the page: showing the window again keeps the search page.
    window->hide();
    Show(*window);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    EXPECT_FALSE(AnyTabHeaderShows(*window));
}

// Ctrl+Tab and Ctrl+Shift+Tab, typed where the user's focus is, never change the page.
void TypePageSwitchKeys(QWidget &focused) {
    // Tab, then Backtab, then Tab again covers both directions and a return. processEvents then
    // delivers anything the keys posted.
    QTest::keyClick(&focused, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(&focused, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&focused, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

// Checks the page-switch keys from each focusable control on both pages.
TEST_F(FMainTest, TheKeyboardCannotLeaveTheWelcomePageNorGoBackToIt) {
    auto window = Create(Welcome("<p>Welcome</p>"));
    Show(*window);
    ASSERT_EQ(window->pgcPrinc->currentWidget(), window->stsWelcome);
    // The casts give the initializer list a single element type.
    for (QWidget *focused :
         {static_cast<QWidget *>(window->bsSkinButton1), static_cast<QWidget *>(window->prfWelcome)}) {
        TypePageSwitchKeys(*focused);
        EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsWelcome);
        EXPECT_FALSE(window->Timer1->isActive()) << "the poll starts only from the welcome button";
    }

    QTest::mouseClick(window->bsSkinButton1, Qt::LeftButton);
    ASSERT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    for (QWidget *focused :
         {static_cast<QWidget *>(window->edtKeyword), static_cast<QWidget *>(window->lvwResults),
          static_cast<QWidget *>(window->cbxItems)}) {
        TypePageSwitchKeys(*focused);
        EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    }
}

// Checks that pressing the welcome button a second time keeps the timer's pending tick instead of
// restarting the interval.
TEST_F(FMainTest, EnablingThePollTimerAgainLeavesItsTickWhereItIs) {
    auto window = Create(Welcome("<p>Welcome</p>"));
    Show(*window);
    window->bsSkinButton1Click();
    ASSERT_TRUE(window->Timer1->isActive());
    // Every press enables it; a restart would push the poll back by another interval each time.
    QTest::qWait(500);
    window->bsSkinButton1Click();
    EXPECT_TRUE(window->Timer1->isActive());
    EXPECT_LE(window->Timer1->remainingTime(), 1600);
}

// Checks that Enter in the HTML view presses the default welcome button.
TEST_F(FMainTest, EnterOnTheWelcomePagePressesTheDefaultButton) {
    auto window = Create(Welcome("<p>Welcome</p>"));
    Show(*window);
    QTest::keyClick(window->prfWelcome, Qt::Key_Return);
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
    EXPECT_TRUE(window->Timer1->isActive());
    // On the search page Enter does nothing of the kind.
    window->Timer1->stop();
    QTest::keyClick(window->cbxItems, Qt::Key_Return);
    EXPECT_FALSE(window->Timer1->isActive());
}

// ---- Keyboard -----------------------------------------------------------------------------------

TEST_F(FMainTest, EnterOnAFocusedButtonPressesIt) {
    // Checks both Return and Enter, each on a different button, through pointers to TfrmMain's
    // members.
    auto window = Create();
    Show(*window);
    const struct {
        QPushButton *TfrmMain::*button;
        Qt::Key key;
    } cases[] = {{&TfrmMain::btnClear, Qt::Key_Return}, {&TfrmMain::btnStop, Qt::Key_Enter}};
    for (const auto &c : cases) {
        QPushButton *button = (*window).*c.button;
        SCOPED_TRACE(button->objectName().toStdString());
        int clicks = 0;
        // The lambda captures clicks by reference, so it is disconnected before clicks goes out of
        // scope and before the next case's key press.
        const QMetaObject::Connection counting =
            QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        button->setFocus();
        QTest::keyClick(button, c.key);
        QObject::disconnect(counting);
        EXPECT_EQ(clicks, 1);
    }
    // Only btnStop received Enter after btnClear, so the flag shows that its real handler ran
    // along with the counter.
    EXPECT_TRUE(window->StopFlag()) << "Stop's own handler ran";
}

// Checks that Tab moves focus out of the results table instead of walking its cells, and Backtab
// returns to it.
TEST_F(FMainTest, TabLeavesTheResultsTableForTheNextControl) {
    auto window = Create();
    Show(*window);
    // Focus changes through keys apply only in the active window.
    QApplication::setActiveWindow(window.get());
    // Three rows give the Down arrow a row to move to.
    for (int row = 0; row < 3; ++row)
        window->lvwResults->AddRow({QString::number(row + 1), "A forum", "http://forum.example", "k"});
    window->lvwResults->setFocus();
    window->lvwResults->setCurrentCell(0, 0);
    // The arrows walk by row, Tab leaves; the next control after the table is the first one of
    // the window (the page control holding them takes no focus).
    QTest::keyClick(window->lvwResults, Qt::Key_Down);
    EXPECT_EQ(window->lvwResults->currentRow(), 1);
    QTest::keyClick(window->lvwResults, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->btnMakeMoney);
    EXPECT_EQ(window->lvwResults->currentRow(), 1);
    // And back.
    QTest::keyClick(window->btnMakeMoney, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), window->lvwResults);
}

// ---- Window size --------------------------------------------------------------------------------

TEST_F(FMainTest, TheWindowDoesNotShrinkBelowItsDesignedSize) {
    auto window = Create();
    Show(*window);
    EXPECT_EQ(window->minimumSize(), QSize(884, 549));
    // For example, 560 x 360 becomes 884 x 549, 1000 x 400 becomes 1000 x 549, and 600 x 700
    // becomes 884 x 700.
    for (const QSize asked : {QSize(560, 360), QSize(307, 299), QSize(1000, 400), QSize(600, 700)}) {
        window->resize(asked);
        Settle();
        EXPECT_EQ(window->size(), asked.expandedTo(QSize(884, 549)))
            << asked.width() << "x" << asked.height();
        // The bands keep their designed sizes: nothing is drawn over anything else.
        ExpectLeftToRight({window->btnSearch, window->btnStop, window->bsSkinButton2, window->btnClear});
        ExpectLeftToRight({window->btnAbout, window->btnNews});
        EXPECT_EQ(window->SecondStatusPanel->width(), 171);
    }
}

// ---- Status bar ---------------------------------------------------------------------------------

TEST_F(FMainTest, StatusPanelsAreSeparatedAndCutLongTextsWithAnEllipsis) {
    auto window = Create();
    Show(*window);
    TfrmMain &w = *window;
    // A thin line between each two panels.
    const QList<QFrame *> separators =
        w.bsSkinStatusBar1->findChildren<QFrame *>(QStringLiteral("StatusSeparator"));
    // Three panels need exactly two separators, each lying between the right edge of one panel and
    // the left edge of the next.
    ASSERT_EQ(separators.size(), 2);
    const QWidget *panels[] = {w.MainStatusPanel, w.SecondStatusPanel, w.MainGauge};
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(separators[i]->width(), 2);
        EXPECT_GT(separators[i]->x(), panels[i]->geometry().right());
        EXPECT_LT(separators[i]->geometry().right(), panels[i + 1]->x());
    }

    const QString url =
        QStringLiteral("Getting URL: http://127.0.0.1:8087/search?q=%22guitar+amps%22+%22%5BIMG%5D+"
                       "code+is+on%22&num=100&start=0...");
    w.MainStatusPanel->setText(url);
    w.SecondStatusPanel->setText(QStringLiteral("33 items"));
    Settle();
    // The whole text is kept; what is drawn fits the panel inside its margin, ending in an ellipsis
    // at a character boundary.
    EXPECT_EQ(w.MainStatusPanel->text(), url);
    const QString shown = w.MainStatusPanel->ShownText();
    // The ellipsis is the single character U+2026, not three dots.
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // chopped(1) drops the ellipsis, so what remains must be a prefix of the full text.
    EXPECT_TRUE(url.startsWith(shown.chopped(1)));
    EXPECT_LE(w.MainStatusPanel->fontMetrics().horizontalAdvance(shown),
              w.MainStatusPanel->contentsRect().width() - 2 * TStatusPanel::InnerMargin);
    EXPECT_EQ(w.SecondStatusPanel->ShownText(), QStringLiteral("33 items"));
    // Nothing is drawn in the panel's inner margin next to the following panel.
    const QImage image = w.MainStatusPanel->grab().toImage();
    const QRect contents = w.MainStatusPanel->contentsRect();
    // The background is sampled at the right edge, halfway down, inside the contents.
    const QColor background = image.pixelColor(contents.right(), contents.center().y());
    // The loop covers exactly InnerMargin columns ending at contents.right(), and every pixel
    // there must match the background.
    for (int x = contents.right() - TStatusPanel::InnerMargin + 1; x <= contents.right(); ++x)
        for (int y = contents.top(); y <= contents.bottom(); ++y)
            ASSERT_EQ(image.pixelColor(x, y), background) << x << "," << y;
}

// ---- Captions -----------------------------------------------------------------------------------

TEST_F(FMainTest, AMarkerInTheNameShowsAsWritten) {
    // Qt reads "[*]" as the place of its modified-marker; a brand's name is shown as written.
    for (const char *name : {"Shop [*] Pro", "[*]", "a[*][*]b", "x[*"}) {
        // Each name gets its own window, built from an ApplicationName entry in the settings.
        SCOPED_TRACE(name);
        auto window = Create(std::string("<%%ApplicationName%%>") + name + "<%%/ApplicationName%%>\r\n");
        Show(*window);
        ASSERT_NE(window->windowHandle(), nullptr);
        // The platform window's title is read, and it must show the name followed by " v2.0".
        EXPECT_EQ(window->windowHandle()->title(), QString::fromLatin1(name) + QStringLiteral(" v2.0"));
        // The title must be unchanged when the modified flag is set, so no marker in the name can
        // react to it.
        window->setWindowModified(true);
        EXPECT_EQ(window->windowHandle()->title(), QString::fromLatin1(name) + QStringLiteral(" v2.0"));
    }
}

// Checks that one delivered tick disables Timer1 even though it is not single-shot. Each enabling
// therefore gives exactly one poll.
TEST_F(FMainTest, EachEnablingOfThePollTimerGivesOneTick) {
    auto window = Create();
    ASSERT_TRUE(window->Timer1->isActive());
    Tick(*window->Timer1);
    EXPECT_FALSE(window->Timer1->isActive());
}

// Checks that closing from the welcome page does not start the poll timer.
TEST_F(FMainTest, ClosingFromTheWelcomePageNeverStartsThePollTimer) {
    auto window = Create(Welcome("<p>Welcome</p>"));
    Show(*window);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->Timer1->isActive());
}

// ---- Banner centring ----------------------------------------------------------------------------

struct TBannerCase {
    // Names the case in test listings.
    const char *name;
    QSize picture;   // imgBanner
    QSize animation; // gifBanner
    // A loaded banner sets the band's height; a nonzero value here does the same.
    int bandHeight;  // set by the branding, as a loaded banner does; 0 keeps the design height
    int windowWidth; // after showing at the design size
    // Expected top-left of imgBanner in band coordinates.
    QPoint pictureAt;
    // Expected top-left of gifBanner in band coordinates.
    QPoint animationAt;
};

// Names the case in test listings.
void PrintTo(const TBannerCase &c, std::ostream *os) {
    *os << '"' << c.name << '"';
}

// Runs the fixture once for each TBannerCase.
class BannerTest : public FMainTest, public ::testing::WithParamInterface<TBannerCase> {};

// Checks that both banner views are centred in the band, with halves truncated toward zero.
TEST_P(BannerTest, BothViewsAreCentredInTheBand) {
    const TBannerCase &c = GetParam();
    auto window = Create();
    window->imgBanner->SetPicture(QPixmap(c.picture));
    window->gifBanner->resize(c.animation);
    // The height is fixed before showing, as branding does at creation.
    if (c.bandHeight > 0)
        window->panBanner->setFixedHeight(c.bandHeight);
    Show(*window);
    // Only widths other than the design width need a resize after showing.
    if (c.windowWidth != 884) {
        window->resize(c.windowWidth, 549);
        QCoreApplication::processEvents();
    }
    // The band spans the window less the two frame pixels.
    EXPECT_EQ(window->panBanner->width(), c.windowWidth - 2);
    EXPECT_EQ(window->imgBanner->geometry(), QRect(c.pictureAt, c.picture));
    EXPECT_EQ(window->gifBanner->geometry(), QRect(c.animationAt, c.animation));
}

// Worked examples: with a 105 x 61 picture, x = 441 - 105/2 = 441 - 52 = 389 and y = 65/2 - 61/2 =
// 32 - 30 = 2. A 468 x 80 picture in a 65-pixel band gives 441 - 234 = 207 and 32 - 40 = -8. A
// band of 90 gives 45 - 40 = 5. A window of 985 gives a 983 band with centre 491, so 491 - 52 =
// 439 and 491 - 500 = -9.
INSTANTIATE_TEST_SUITE_P(
    FMain, BannerTest,
    ::testing::Values(
        // Band 882 x 65: 441 - 500 = -59 and 441 - 52 = 389; 32 - 30 = 2.
        TBannerCase{"WiderThanTheBand", {1000, 60}, {105, 60}, 0, 884, {-59, 2}, {389, 2}},
        TBannerCase{"OddSizesTruncate", {105, 61}, {467, 59}, 0, 884, {389, 2}, {208, 3}},
        TBannerCase{"TallerThanTheBand", {468, 80}, {468, 65}, 0, 884, {207, -8}, {207, 0}},
        TBannerCase{"BandFitsTheBanner", {468, 80}, {468, 80}, 90, 884, {207, 5}, {207, 5}},
        TBannerCase{"AfterAWiderResize", {1000, 60}, {105, 60}, 0, 1084, {41, 2}, {489, 2}},
        TBannerCase{"AfterAnOddWidth", {105, 60}, {1000, 60}, 0, 985, {439, 2}, {-9, 2}}),
    [](const auto &info) { return info.param.name; });

// Checks that a banner loaded from branding is centred for a width reached while the welcome page
// was showing.
TEST_F(FMainTest, BannerResizedWhileTheWelcomePageShowsIsCentredOnTheSearchPage) {
    // A 1000 x 60 bitmap saved as banner1.dat, the file that the Banner1 entry loads.
    ASSERT_TRUE(QPixmap(1000, 60).save(QString::fromStdString(FDir.File("banner1.dat")), "BMP"));
    auto window = Create(Welcome("<p>Welcome</p>") + "<%%Banner1%%>wide.bmp^<%%/Banner1%%>\r\n");
    // The picture is loaded during creation, before the window is shown.
    ASSERT_EQ(window->imgBanner->size(), QSize(1000, 60));
    Show(*window);
    window->resize(1084, 549);
    QCoreApplication::processEvents();
    // Switching pages after the resize must still leave the banner centred on the search page.
    QTest::mouseClick(window->bsSkinButton1, Qt::LeftButton);
    QCoreApplication::processEvents();
    // 1084 - 2 = 1082.
    EXPECT_EQ(window->panBanner->width(), 1082);
    // The band is the picture's height + 10: 541 - 500 = 41, 35 - 30 = 5.
    EXPECT_EQ(window->panBanner->height(), 70);
    EXPECT_EQ(window->imgBanner->pos(), QPoint(41, 5));
}

// Checks that the animated view is placed over the still one.
TEST_F(FMainTest, TheAnimatedViewStartsOnTheStillOne) {
    auto window = Create();
    // Laid on top of each other at creation: same place, same size.
    EXPECT_EQ(window->gifBanner->geometry(), window->imgBanner->geometry());
    Show(*window);
    EXPECT_EQ(window->gifBanner->geometry(), window->imgBanner->geometry());
}

// ---- Closing ------------------------------------------------------------------------------------

TEST_F(FMainTest, ClosingSetsTheStopFlagAndCloses) {
    // Checks that closing sets the stop flag, hides the window and dispatches pending events.
    auto window = Create();
    Show(*window);
    bool pumped = false;
    // A zero-delay single shot is queued, so it runs only if something processes events.
    QTimer::singleShot(0, [&pumped] { pumped = true; });
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->StopFlag());
    EXPECT_FALSE(window->isVisible());
    // The close dispatches what was pending, so a running search sees the flag promptly.
    EXPECT_TRUE(pumped);
    // Closing reports nothing through the crash reporter.
    EXPECT_THAT(FCrashBox.Shown, IsEmpty());
}

// Checks that a close requested while a long handler pumps messages ends both the handler and the
// application's event loop.
TEST_F(FMainTest, ClosingEndsTheEventLoopAlsoFromInsideARunningHandler) {
    auto window = Create();
    Show(*window);
    bool safetyFired = false;
    bool handlerEnded = false;
    // Ends the event loop after ten seconds if the close never does, so the test fails instead of
    // hanging.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        safetyFired = true;
        QCoreApplication::quit();
    });
    safety.start(10000);
    // A long handler, like a search: it pumps messages until the stop flag is set.
    QTimer::singleShot(0, [&] {
        // The close arrives 20 ms later, from inside the loop that ProcessMessages runs.
        QTimer::singleShot(20, [&] { window->close(); });
        while (!window->StopFlag() && !safetyFired)
            window->ProcessMessages();
        handlerEnded = true;
    });
    // exec must return with code 0; safetyFired tells a close-driven end apart from the safety
    // quit, which also gives 0.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(safetyFired);
    EXPECT_TRUE(handlerEnded);
    EXPECT_TRUE(window->StopFlag());
}

// ---- Errors while the window is created ---------------------------------------------------------

TEST_F(FMainTest, AnUnreadableSettingsFileIsReportedAndTheWindowIsStillFinished) {
    // Larger than any settings text: refused before it is decrypted.
    { std::ofstream(FDir.File("dbsettings.dat")); }
    std::filesystem::resize_file(FDir.File("dbsettings.dat"), 2 * MaxSettingsBytes);
    // Create() is called without settings, so the oversized file is left in place.
    auto window = Create();
    // Exactly one warning reaches the crash reporter's box, and creation still finishes.
    ASSERT_EQ(FCrashBox.Shown.size(), 1u);
    EXPECT_EQ(FCrashBox.Shown[0].kind, TMsgKind::Warning);
    ASSERT_NE(window->NewsList(), nullptr);
    // The window carries on unbranded: the news list exists and the poll runs.
    EXPECT_TRUE(window->Timer1->isActive());
    // No dbsettings.sim file is left in the directory.
    EXPECT_FALSE(std::filesystem::exists(FDir.File("dbsettings.sim")));

    Show(*window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pgcPrinc->currentWidget(), window->stsMain);
}

} // namespace
