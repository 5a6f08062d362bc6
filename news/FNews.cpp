/*
 * Builds the News dialog: the news list above an HTML view in a vertical splitter, with a Close
 * button below, then fills the list from the records. The constructor creates the controls,
 * applies the skin and only then fills the list. Selecting an item calls the GetNewsDetails
 * service synchronously and shows the HTML it returns. FBusy marks that request. While it is set,
 * lvwItemsChange ignores further selection changes and eventFilter swallows mouse and key input on
 * the list. Each item carries its news id as hidden data under NewsIdRole.
 */
#include "news/FNews.h"

#include "news/NewsReply.h"
#include "widgets/HtmlView.h"
#include "widgets/Skin.h"
#include "widgets/TextCodec.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>

namespace {

constexpr int ClientWidth = 682;
constexpr int ClientHeight = 411;
constexpr int ListHeight = 105;
constexpr int PublishedWidth = 160;
// A role outside the display roles, so the id travels with the item but is never painted.
constexpr int NewsIdRole = Qt::UserRole;

// Sets the object name and returns the same pointer, so creating and naming fit in one assignment.
template <typename TControl> TControl *Named(TControl *control, const char *name) {
    control->setObjectName(QLatin1String(name));
    return control;
}

// Only these event types are swallowed on the list while busy; paint and other events still pass.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: // a drag with the button still down selects as it goes
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

TfrmNews::TfrmNews(const TNewsList &newsList, TNewsWindowServices services, IShellOpener &opener,
                   const TSkinData &skin, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      FNewsList(newsList), FServices(std::move(services)) {
    CreateControls(opener);
    skin.Apply(*this);
    FormShow();
}

void TfrmNews::CreateControls(IShellOpener &opener) {
    setObjectName(QStringLiteral("TfrmNews"));
    setWindowTitle(QStringLiteral("News"));
    resize(ClientWidth, ClientHeight);
    // Centres the window on the screen's available area; this is skipped when the dialog has no
    // screen yet.
    if (const QScreen *screen = this->screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry())
                 .topLeft());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    splNews = Named(new QSplitter(Qt::Vertical, this), "splNews");
    splNews->setHandleWidth(10);
    // Neither pane can be collapsed to nothing; together with the 10 px minimum, the list always
    // stays visible.
    splNews->setChildrenCollapsible(false);

    panList = Named(new QFrame, "panList");
    panList->setMinimumHeight(10);
    auto *listLayout = new QVBoxLayout(panList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    lvwItems = Named(new QTreeWidget(panList), "lvwItems");
    lvwItems->setColumnCount(2);
    lvwItems->setHeaderLabels({QStringLiteral("News Title"), QStringLiteral("Published")});
    lvwItems->setRootIsDecorated(false);
    lvwItems->setItemsExpandable(false);
    lvwItems->setUniformRowHeights(true);
    lvwItems->setSortingEnabled(false);
    lvwItems->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwItems->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lvwItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // "News Title" takes what "Published" leaves.
    QHeaderView *header = lvwItems->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, PublishedWidth);
    listLayout->addWidget(lvwItems);

    prfEditorNews = Named(new THtmlView(opener), "prfEditorNews");
    splNews->addWidget(panList);
    splNews->addWidget(prfEditorNews);
    // Extra height from resizing goes to the HTML view while the list keeps its size. The initial
    // split is 105 px for the list and 411 - 105 = 306 px for the view.
    splNews->setStretchFactor(1, 1);
    splNews->setSizes({ListHeight, ClientHeight - ListHeight});
    column->addWidget(splNews, 1);

    panButtons = Named(new QFrame(this), "panButtons");
    panButtons->setFixedHeight(41);
    btnExit = Named(new QPushButton(QStringLiteral("Close"), panButtons), "btnExit");
    // Fixed geometry inside panButtons, so the button does not move when the window is resized.
    btnExit->setGeometry(304, 7, 97, 20);
    column->addWidget(panButtons);

    // While a request runs the user may click around (events keep flowing), but the selection
    // must stay with the item being fetched.
    lvwItems->viewport()->installEventFilter(this);
    // Both filters are needed: mouse events reach the viewport, while key events reach the tree
    // itself.
    lvwItems->installEventFilter(this);
    connect(lvwItems, &QTreeWidget::itemSelectionChanged, this, [this] { lvwItemsChange(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
}

void TfrmNews::FormShow() {
    for (const std::string &record : FNewsList) {
        // Only the three fields shown: a record of a million carets is no million strings.
        const TNewsListItem fields = ReadNewsListItem(record);
        auto *item = new QTreeWidgetItem(lvwItems);
        item->setText(0, Cp1252ToQString(fields.Title));
        item->setText(1, Cp1252ToQString(fields.Published));
        item->setData(0, NewsIdRole,
                      QByteArray(fields.NewsId.data(), static_cast<qsizetype>(fields.NewsId.size())));
    }
    // Starting with no selection and no current item means no details request runs until the user
    // picks an item.
    lvwItems->clearSelection();
    lvwItems->setCurrentItem(nullptr);
}

std::string TfrmNews::ItemNewsId(const QTreeWidgetItem &item) {
    return item.data(0, NewsIdRole).toByteArray().toStdString();
}

void TfrmNews::lvwItemsChange() {
    const QList<QTreeWidgetItem *> selected = lvwItems->selectedItems();
    // An empty selection and a change made while a request runs both do nothing, so requests never
    // overlap.
    if (selected.isEmpty() || FBusy)
        return;
    const std::string newsId = ItemNewsId(*selected.constFirst());
    FBusy = true;
    // The text view's inner area sets a cursor of its own, which would hide the hourglass there.
    QWidget *textArea = prfEditorNews->viewport();
    const QCursor textCursor = textArea->cursor();
    for (QWidget *widget : {static_cast<QWidget *>(lvwItems), static_cast<QWidget *>(prfEditorNews), textArea,
                            static_cast<QWidget *>(this)})
        widget->setCursor(Qt::WaitCursor);
    // Cursors and the guard come back on every path, an error in the request included.
    struct TRestore {
        TfrmNews &window;
        QWidget *textArea;
        QCursor textCursor;
        // Runs when lvwItemsChange returns or throws. The text area gets its saved cursor back
        // instead of an unset one, so it keeps the view's own cursor.
        ~TRestore() {
            for (QWidget *widget :
                 {static_cast<QWidget *>(window.lvwItems), static_cast<QWidget *>(window.prfEditorNews),
                  static_cast<QWidget *>(&window)})
                widget->unsetCursor();
            textArea->setCursor(textCursor);
            window.FBusy = false;
        }
    } restore{*this, textArea, textCursor};

    std::string html;
    // A missing service or a failed request leaves the previous text in the view and stores no
    // last-read id.
    if (FServices.GetNewsDetails && FServices.GetNewsDetails(newsId, html)) {
        prfEditorNews->WriteHtml(Cp1252ToQString(html));
        if (FServices.WriteLastNewsId)
            FServices.WriteLastNewsId(newsId);
    }
}

void TfrmNews::btnExitClick() {
    accept();
}

bool TfrmNews::eventFilter(QObject *watched, QEvent *event) {
    // Returning true swallows the event, but only while a request runs and only for the list and
    // its viewport.
    if (FBusy && (watched == lvwItems || watched == lvwItems->viewport()) && IsUserInput(event->type()))
        return true;
    return QDialog::eventFilter(watched, event);
}
