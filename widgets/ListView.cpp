/*
 * A table for plain lists where some cells are links. A cell whose text passes IsLinkCellText is
 * drawn underlined in the link colour by TLinkCellDelegate. LinkRect measures that text in the
 * same underlined font, so the hover cursor and clicks follow the drawn text and not the whole
 * cell. A left press records the link under the pointer in FPressedLink. The release opens it only
 * when it lands on that same link, handing the cell text, converted by QStringToCp1252, to the
 * opener.
 */
#include "widgets/ListView.h"

#include "platform/ProgramStarter.h"
#include "widgets/TextCodec.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Height of every row in pixels; the hidden vertical header keeps it fixed.
constexpr int RowHeight = 20;

// Takes the font by value and returns an underlined copy; the delegate draws with it and LinkRect
// measures with it, so drawn and measured widths agree.
QFont LinkFont(QFont font) {
    font.setUnderline(true);
    return font;
}

class TLinkCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // After the base class fills in the text, link cells get the underlined font and no eliding.
    // Unselected link cells also take the palette's link colour; selected ones keep the colours
    // the style gives a selection.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!IsLinkCellText(option->text))
            return;
        option->font = LinkFont(option->font);
        option->textElideMode = Qt::ElideNone;
        if (!(option->state & QStyle::State_Selected))
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
    }
};

} // namespace

bool IsLinkCellText(const QString &text) {
    return (text.contains(QLatin1String("://")) || text.contains(QLatin1String("mailto:"))) &&
           !text.contains(QLatin1String("</"));
}

// One row selected at a time, nothing editable, no sorting: the program fills and reads the rows.
TSkinListView::TSkinListView(IShellOpener &opener, QWidget *parent) : QTableWidget(parent), FOpener(opener) {
    setItemDelegate(new TLinkCellDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setSortingEnabled(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // A list moves by row with the arrow keys; Tab goes on to the next control.
    setTabKeyNavigation(false);

    // Minimum section size lowered to 1 so RowHeight applies and no larger style minimum holds the
    // rows taller.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // A header click neither sorts nor selects a column.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Viewport mouse tracking delivers mouseMoveEvent with no button held, which the hover cursor
    // needs.
    viewport()->setMouseTracking(true);
}

// The column count follows columns; each column gets a new header item with its caption and its
// width.
void TSkinListView::SetColumns(const std::vector<TColumn> &columns) {
    setColumnCount(static_cast<int>(columns.size()));
    for (int i = 0; i < columnCount(); ++i) {
        const TColumn &column = columns[static_cast<std::size_t>(i)];
        setHorizontalHeaderItem(i, new QTableWidgetItem(column.Caption));
        setColumnWidth(i, column.Width);
    }
}

// Appends at the end and returns the new row's index. Cells past columnCount are ignored; columns
// with no cell get no item, and CellText answers empty for them. Items are enabled and selectable
// only, never editable.
int TSkinListView::AddRow(const QStringList &cells) {
    const int row = rowCount();
    insertRow(row);
    for (int i = 0; i < columnCount() && i < cells.size(); ++i) {
        auto *item = new QTableWidgetItem(cells[i]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, i, item);
    }
    return row;
}

// The pressed link is forgotten first, so no press made before the rows went can pair with a later
// release.
void TSkinListView::ClearRows() {
    FPressedLink = QPersistentModelIndex();
    setRowCount(0);
}

QString TSkinListView::CellText(int row, int column) const {
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

// Starts after the style's margin and is as wide as the whole text in the underlined font, clipped
// to the cell. Example: a cell spanning x 100 to 249 with a margin of 3 and text 300 px wide gives
// a rect from 103 to 249.
QRect TSkinListView::LinkRect(int row, int column) const {
    const QString text = CellText(row, column);
    if (!IsLinkCellText(text))
        return {};
    const QRect cell = visualRect(model()->index(row, column));
    // The same margin the style leaves before an item's text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const QFontMetrics metrics(LinkFont(font()));
    QRect textRect(cell.left() + margin, cell.top(), metrics.horizontalAdvance(text), cell.height());
    return textRect.intersected(cell);
}

// Blank space after a short link in its cell is not part of the link.
QModelIndex TSkinListView::LinkAt(const QPoint &position) const {
    const QModelIndex index = indexAt(position);
    if (index.isValid() && LinkRect(index.row(), index.column()).contains(position))
        return index;
    return {};
}

void TSkinListView::mouseMoveEvent(QMouseEvent *event) {
    if (LinkAt(event->position().toPoint()).isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QTableWidget::mouseMoveEvent(event);
}

// Only a left press records a link; any other button clears it.
void TSkinListView::mousePressEvent(QMouseEvent *event) {
    FPressedLink = event->button() == Qt::LeftButton ? LinkAt(event->position().toPoint()) : QModelIndex();
    QTableWidget::mousePressEvent(event);
}

// A press on one link followed by a release on another, or on blank space, opens nothing.
void TSkinListView::mouseReleaseEvent(QMouseEvent *event) {
    const QModelIndex link = LinkAt(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && link.isValid() && link == FPressedLink;
    // Taken now: a handler of the release may change the rows.
    const QString target = click ? model()->data(link).toString() : QString();
    FPressedLink = QPersistentModelIndex();
    QTableWidget::mouseReleaseEvent(event);
    if (click)
        FOpener.Open(QStringToCp1252(target));
}

// Once the pointer leaves, no more move events arrive to reset the hand cursor, so it is reset
// here.
void TSkinListView::leaveEvent(QEvent *event) {
    viewport()->unsetCursor();
    QTableWidget::leaveEvent(event);
}
