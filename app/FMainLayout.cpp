// The main window's layout: its controls, bands and sizes. The handlers live in FMain.cpp.
#include "app/FMain.h"

#include "widgets/Cp1252Validator.h"
#include "widgets/Gauge.h"
#include "widgets/HtmlView.h"
#include "widgets/ImageViews.h"
#include "widgets/LinkLabel.h"
#include "widgets/ListView.h"
#include "widgets/MessageHint.h"
#include "widgets/PageControl.h"
#include "widgets/Skin.h"
#include "widgets/StatusPanel.h"
#include "widgets/ToolIcons.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// The client area's size. It is both the starting size and the minimum size, and the bands' fixed
// widths and heights are chosen for it.
constexpr int ClientWidth = 884;
constexpr int ClientHeight = 549;
// In milliseconds, so two seconds. The timer is only created and given its interval here; it is
// not started.
constexpr int Timer1Interval = 2000;

// Returns the same pointer with its own type, so creating, naming and storing a control fit in one
// expression.
template <typename TControl> TControl *Named(TControl *control, const char *name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

// A fixed size means the button never grows or shrinks with its band; only the stretches in a row
// take up spare width.
QPushButton *Button(QWidget *parent, const char *name, const char *caption, int width, int height) {
    auto *button = Named(new QPushButton(QString::fromLatin1(caption), parent), name);
    button->setFixedSize(width, height);
    // Enter presses the focused button, as Space does, on the platform the program comes from.
    button->setAutoDefault(true);
    return button;
}

// A 41 by 34 button with no caption, a 24 by 24 icon, and its hint as the tooltip. It fits inside
// the 43-pixel toolbar band.
QPushButton *PictureButton(QWidget *parent, const char *name, const QIcon &icon, const char *hint) {
    auto *button = Button(parent, name, "", 41, 34);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(QString::fromLatin1(hint));
    return button;
}

// Only the height is fixed; the width comes from the layout the band is added to.
QFrame *Band(QWidget *parent, const char *name, int height) {
    auto *band = Named(new QFrame(parent), name);
    band->setFixedHeight(height);
    return band;
}

// The vertical margins are zero, so the band's fixed height alone decides how tall the row is.
QHBoxLayout *Row(QWidget *band, int sideMargin, int spacing) {
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(sideMargin, 0, sideMargin, 0);
    row->setSpacing(spacing);
    return row;
}

// Selects the first entry, and the box cannot be edited, so its current index always names one of
// the given entries. The search reads that index as ItemsIndex or TypeIndex.
QComboBox *DropDownList(QWidget *parent, const char *name, int width, const QStringList &entries) {
    auto *list = Named(new QComboBox(parent), name);
    list->setEditable(false);
    list->addItems(entries);
    list->setCurrentIndex(0);
    list->setFixedWidth(width);
    // The box is narrower than its longest entry; the open list is not.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 24);
    return list;
}

// The banner the band shows until a branded one replaces it.
QPixmap DesignBanner() {
    // 468 by 60 pixels, so it fits inside the 65-pixel banner band.
    QPixmap picture(468, 60);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 60);
    fill.setColorAt(0, QColor(0x4f, 0x84, 0xbd));
    fill.setColorAt(1, QColor(0x2a, 0x57, 0x8a));
    painter.fillRect(picture.rect(), fill);
    painter.setPen(QColor(0x1d, 0x3f, 0x66));
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the 1-pixel outline
    // inside the picture.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    QFont title = painter.font();
    title.setPixelSize(24);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    // The text rectangles start 16 pixels in and are 436 wide, so they end 16 pixels before the
    // right edge (16 + 436 + 16 = 468).
    painter.drawText(QRect(16, 6, 436, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellmark"));
    QFont line = painter.font();
    line.setPixelSize(12);
    line.setBold(false);
    painter.setFont(line);
    painter.setPen(QColor(0xdb, 0xe8, 0xf6));
    painter.drawText(QRect(16, 34, 436, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Find the forums that talk about your keyword"));
    // Ends painting on the pixmap before it is returned by value.
    painter.end();
    return picture;
}

} // namespace

// The skin data is created and applied before any child control exists. The window is sized last,
// once both pages are in the page control.
void TfrmMain::CreateControls() {
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(QStringLiteral("Vellmark"));

    FSkinData = std::make_unique<TSkinData>();
    FSkinData->Apply(*this);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(Timer1Interval);
    LMDMessageHint1 = new TMessageHint(this);

    auto *client = new QVBoxLayout(this);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    pgcPrinc = Named(new TSkinPageControl(this), "pgcPrinc");
    client->addWidget(pgcPrinc);

    // Both pages must be built before they are added. The welcome page gets index 0, which is the
    // page shown at start.
    stsWelcome = CreateWelcomePage();
    stsMain = CreateSearchPage();
    pgcPrinc->addTab(stsWelcome, QStringLiteral("Welcome"));
    pgcPrinc->addTab(stsMain, QStringLiteral("Main"));
    pgcPrinc->setCurrentIndex(0);

    // The client area, centred; the frame is not known before the window is on screen. The
    // bands' fixed sizes are made for it: a smaller window would draw them over each other.
    const QSize clientSize(ClientWidth, ClientHeight);
    setMinimumSize(clientSize);
    // Centres the client area in the screen's free space. For example, a free area of 1920 by 1040
    // gives x = (1920 - 884) / 2 = 518 and y = (1040 - 549) / 2 = 245. Without a screen, only the
    // size is set.
    if (const QScreen *screen = this->screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, clientSize, screen->availableGeometry()));
    else
        resize(clientSize);
}

QWidget *TfrmMain::CreateWelcomePage() {
    auto *page = Named(new QWidget, "stsWelcome");
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // ShellOpener is dereferenced here and by the results list and both link labels, so it must be
    // set before CreateControls runs.
    prfWelcome = Named(new THtmlView(*FServices.ShellOpener, page), "prfWelcome");
    column->addWidget(prfWelcome, 1);

    // A 39-pixel band under the HTML view. The stretches on both sides centre the single button.
    bsSkinPanel14 = Band(page, "bsSkinPanel14", 39);
    auto *row = Row(bsSkinPanel14, 8, 0);
    row->addStretch(1);
    bsSkinButton1 =
        Button(bsSkinPanel14, "bsSkinButton1", "Thanks, just show me the main application", 265, 25);
    bsSkinButton1->setDefault(true);
    row->addWidget(bsSkinButton1);
    row->addStretch(1);
    column->addWidget(bsSkinPanel14);
    return page;
}

// Builds the search page from top to bottom. The bands have fixed heights (43 + 65 + 57 + 36 + 17
// = 218), so the results list, with stretch 1, gets the rest of the page's height.
QWidget *TfrmMain::CreateSearchPage() {
    auto *page = Named(new QWidget, "stsMain");
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateToolbar());
    column->addWidget(CreateBanner());
    column->addWidget(CreateSearchBar());

    lvwResults = Named(new TSkinListView(*FServices.ShellOpener, page), "lvwResults");
    // The widths add up to 40 + 300 + 300 + 150 = 790 pixels, less than the 884-pixel client
    // width.
    lvwResults->SetColumns({{QStringLiteral("Pos"), 40},
                            {QStringLiteral("Title"), 300},
                            {QStringLiteral("URL Domain"), 300},
                            {QStringLiteral("Keyword used"), 150}});
    column->addWidget(lvwResults, 1);

    column->addWidget(CreateLinks());
    column->addWidget(CreateStatusBar());
    return page;
}

QFrame *TfrmMain::CreateToolbar() {
    // Created without a parent; the page's column takes it over when it is added. The Ignored
    // horizontal policy means the toolbar's contents do not raise the window's minimum width.
    bsSkinPanel1 = Band(nullptr, "bsSkinPanel1", 43);
    bsSkinPanel1->setFrameShape(QFrame::NoFrame);
    bsSkinPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *row = Row(bsSkinPanel1, 6, 4);
    btnMakeMoney = Button(bsSkinPanel1, "btnMakeMoney", "Make Money", 125, 20);
    btnAbout = Button(bsSkinPanel1, "btnAbout", "About", 125, 20);
    btnNews = PictureButton(bsSkinPanel1, "btnNews", NewsIcon(), "Check News");
    btnUpdate = PictureButton(bsSkinPanel1, "btnUpdate", UpdateIcon(), "Check Updates");
    btnHelp = PictureButton(bsSkinPanel1, "btnHelp", HelpIcon(), "Help");
    row->addWidget(btnMakeMoney);
    row->addWidget(btnAbout);
    // Keeps the two text buttons on the left and pushes the three picture buttons to the right.
    row->addStretch(1);
    row->addWidget(btnNews);
    row->addWidget(btnUpdate);
    row->addWidget(btnHelp);
    return bsSkinPanel1;
}

QFrame *TfrmMain::CreateBanner() {
    // The band has no layout, so the two views keep whatever geometry they are given. Installing
    // the window as the band's event filter lets the window receive the band's events, resizes
    // among them.
    panBanner = Band(nullptr, "panBanner", 65);
    // The two views are placed by hand, centred on top of each other, and may stick out.
    imgBanner = Named(new TImageView(panBanner), "imgBanner");
    imgBanner->SetPicture(DesignBanner());
    gifBanner = Named(new TGifView(panBanner), "gifBanner");
    gifBanner->hide(); // nothing to animate until a branded animation is loaded
    panBanner->installEventFilter(this);
    return panBanner;
}

QFrame *TfrmMain::CreateSearchBar() {
    bsSkinPanel4 = Band(nullptr, "bsSkinPanel4", 57);
    bsSkinPanel4->setFrameShape(QFrame::NoFrame);
    // Fixed sizes do not shrink: in a narrow window the bar is clipped instead of widening it.
    bsSkinPanel4->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *row = Row(bsSkinPanel4, 6, 4);
    // Labels are parented to the search bar band and take their caption as Latin-1.
    const auto label = [this](const char *caption) {
        return new QLabel(QString::fromLatin1(caption), bsSkinPanel4);
    };

    // The search sends Windows-1252: what cannot be sent cannot be typed.
    edtKeyword = Named(new TCp1252Edit(bsSkinPanel4), "edtKeyword");
    edtKeyword->setFixedWidth(163);
    // Index 0 is "All Items" and index n is n hundred items; for example, "300 items" is index 3.
    // ItemsIndex reports this index.
    cbxItems =
        DropDownList(bsSkinPanel4, "cbxItems", 78,
                     {QStringLiteral("All Items"), QStringLiteral("100 items"), QStringLiteral("200 items"),
                      QStringLiteral("300 items"), QStringLiteral("400 items"), QStringLiteral("500 items"),
                      QStringLiteral("600 items"), QStringLiteral("700 items"), QStringLiteral("800 items"),
                      QStringLiteral("900 items")});
    // Index 0 is the [IMG] option and index 1 the HTML option; TypeIndex reports this index.
    cbxType = DropDownList(bsSkinPanel4, "cbxType", 110,
                           {QStringLiteral("[IMG] code is on"), QStringLiteral("HTML code is on")});
    btnSearch = Button(bsSkinPanel4, "btnSearch", "Search", 65, 25);
    btnStop = Button(bsSkinPanel4, "btnStop", "Stop", 77, 25);
    bsSkinButton2 = Button(bsSkinPanel4, "bsSkinButton2", "Save Results", 83, 25);
    btnClear = Button(bsSkinPanel4, "btnClear", "Clear results", 83, 25);

    row->addWidget(label("Keyword:"));
    row->addWidget(edtKeyword);
    row->addSpacing(4);
    row->addWidget(label("Search Deep:"));
    row->addWidget(cbxItems);
    row->addSpacing(4);
    row->addWidget(label("Type:"));
    row->addWidget(cbxType);
    row->addSpacing(4);
    row->addWidget(btnSearch);
    row->addWidget(btnStop);
    row->addWidget(bsSkinButton2);
    row->addWidget(btnClear);
    // The trailing stretch keeps the whole bar left-aligned instead of spreading its controls
    // apart.
    row->addStretch(1);
    return bsSkinPanel4;
}

QFrame *TfrmMain::CreateLinks() {
    panLinks = Band(nullptr, "panLinks", 36);
    auto *row = Row(panLinks, 8, 8);
    // Until the branding names sponsors, both labels point at the search engine's home page.
    const std::string home = "http://" + FServices.SearchHost + "/";
    lblLink1URL = Named(new TLinkLabel(*FServices.ShellOpener, panLinks), "lblLink1URL");
    lblLink2URL = Named(new TLinkLabel(*FServices.ShellOpener, panLinks), "lblLink2URL");
    for (TLinkLabel *link : {lblLink1URL, lblLink2URL}) {
        link->SetCaption("Google");
        link->SetURL(home);
    }
    for (TLinkLabel *link : {lblLink1URL, lblLink2URL})
        link->setMinimumWidth(1); // a long sponsor caption is cut off instead of widening the window
    // The second label's text sits against the right edge, and the stretch between the two labels
    // keeps them apart.
    lblLink2URL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(lblLink1URL);
    row->addStretch(1);
    row->addWidget(lblLink2URL);
    return panLinks;
}

QFrame *TfrmMain::CreateStatusBar() {
    // A 17-pixel bar with no side margins and 2 pixels between its parts.
    bsSkinStatusBar1 = Band(nullptr, "bsSkinStatusBar1", 17);
    auto *row = Row(bsSkinStatusBar1, 0, 2);
    // Each call makes a new 1-pixel vertical line, so the two separators are separate widgets.
    const auto separator = [this] {
        auto *line = Named(new QFrame(bsSkinStatusBar1), "StatusSeparator");
        line->setFrameStyle(QFrame::VLine | QFrame::Plain);
        line->setLineWidth(1);
        line->setFixedWidth(1);
        return line;
    };
    MainStatusPanel = Named(new TStatusPanel(bsSkinStatusBar1), "MainStatusPanel");
    SecondStatusPanel = Named(new TStatusPanel(bsSkinStatusBar1), "SecondStatusPanel");
    // A long status text (a whole URL) is cut off; it must never widen the window.
    MainStatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SecondStatusPanel->setFixedWidth(171);
    MainGauge = Named(new TSkinGauge(bsSkinStatusBar1), "MainGauge");
    MainGauge->setFixedWidth(130);
    // Only the main panel stretches. In a row 884 pixels wide it gets 884 - 171 - 130 - 1 - 1 - 4
    // × 2 = 573 pixels.
    row->addWidget(MainStatusPanel, 1);
    row->addWidget(separator());
    row->addWidget(SecondStatusPanel);
    row->addWidget(separator());
    row->addWidget(MainGauge);
    return bsSkinStatusBar1;
}
