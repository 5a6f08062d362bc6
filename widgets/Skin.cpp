/*
 * Builds the style sheets every window draws from: a compiled-in light skin, and rules laid
 * beneath any skin whose placeholders are filled with the colours that skin selects the results
 * list's rows with. Those colours are read by styling a throwaway window that holds a table named
 * lvwResults and reading the table's polished palette. TSkinData keeps the skin as given together
 * with the combined sheet, which puts the beneath-rules first so the skin's own later rules win.
 * Replace recomputes both sheets together, and Apply sets the combined one on a window.
 */
#include "widgets/Skin.h"

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QPalette>
#include <QTableWidget>
#include <QWidget>

namespace {

// A light steel skin. Colours only: fonts stay with the widgets, so per-widget fonts (the
// underlined link labels) keep working.
const char *const SkinSheet = R"(
QWidget#TfrmMain, QDialog, QMessageBox {
    background: #e8ecf1;
}
QTabWidget::pane {
    border: 1px solid #8795a6;
    top: 0px;
}
QFrame#bsSkinPanel1, QFrame#bsSkinPanel4 {
    border: none;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fb, stop:1 #dbe2ea);
}
QFrame#bsSkinPanel1 {
    border-bottom: 1px solid #b4bfcc;
}
QFrame#panBanner, QFrame#panLinks, QFrame#bsSkinPanel14 {
    background: #eef1f5;
    border: 1px solid #b4bfcc;
}
QPushButton {
    color: #1c2a3a;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfe, stop:1 #dce3eb);
    border: 1px solid #8795a6;
    border-radius: 3px;
    padding: 0px 6px;
}
QPushButton:hover {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f9ff, stop:1 #cfe0f2);
    border-color: #4f7fb3;
}
QPushButton:pressed {
    background: #c3d5e9;
}
QPushButton:default {
    border: 1px solid #2f6299;
}
QPushButton:disabled {
    color: #8a96a3;
}
QPushButton#btnNews, QPushButton#btnUpdate, QPushButton#btnHelp {
    padding: 0px;
}
QPushButton#btnSearch, QPushButton#btnStop, QPushButton#bsSkinButton2, QPushButton#btnClear {
    padding: 0px 1px;
}
QLineEdit, QComboBox {
    color: #1c2a3a;
    background: #ffffff;
    border: 1px solid #8795a6;
    border-radius: 2px;
    padding: 1px 2px;
    selection-background-color: #3a6ea5;
}
QComboBox {
    padding-right: 0px; /* the widest entry fits the fixed width whole */
}
QComboBox::drop-down {
    width: 14px;
}
QLineEdit:focus, QComboBox:focus {
    border-color: #3a6ea5;
}
QComboBox QAbstractItemView {
    background: #ffffff;
    border: 1px solid #8795a6;
    selection-background-color: #3a6ea5;
    selection-color: #ffffff;
}
QTableWidget {
    background: #ffffff;
    color: #1c2a3a;
    border: 1px solid #8795a6;
    gridline-color: #d3dae2;
    selection-background-color: #3a6ea5;
    selection-color: #ffffff;
}
QTreeView {
    background: #ffffff;
    color: #1c2a3a;
    border: 1px solid #8795a6;
    selection-background-color: #3a6ea5;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #1c2a3a;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #dde4ec);
    border: none;
    border-right: 1px solid #b4bfcc;
    border-bottom: 1px solid #b4bfcc;
    padding: 0px 4px;
}
QTextBrowser {
    background: #ffffff;
    border: none;
}
QFrame#bsSkinStatusBar1 {
    background: #dbe2ea;
    border-top: 1px solid #b4bfcc;
}
QLabel#MainStatusPanel, QLabel#SecondStatusPanel {
    color: #1c2a3a;
    border: 1px solid #b4bfcc;
    border-top-color: #9aa7b6;
    background: #e8ecf1;
    padding: 0px 4px;
}
QFrame#StatusSeparator {
    color: #9aa7b6;
}
QProgressBar {
    color: #1c2a3a;
    border: 1px solid #8795a6;
    background: #ffffff;
    text-align: center;
}
QProgressBar::chunk {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fb0e0, stop:1 #3a6ea5);
}
QScrollBar:vertical {
    background: #eef1f5;
    border: 1px solid #c5cdd7;
    width: 19px;
    margin: 19px 0px 19px 0px;
    padding: 0px;
}
QScrollBar:horizontal {
    background: #eef1f5;
    border: 1px solid #c5cdd7;
    height: 19px;
    margin: 0px 19px 0px 19px;
    padding: 0px;
}
QScrollBar::handle:vertical {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #fdfdfe, stop:1 #dce3eb);
    border: 1px solid #8795a6;
    border-radius: 2px;
    min-height: 20px;
}
QScrollBar::handle:horizontal {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfe, stop:1 #dce3eb);
    border: 1px solid #8795a6;
    border-radius: 2px;
    min-width: 20px;
}
/* The arrow buttons sit in the bar's margins, so the handle slides between them. */
QScrollBar::sub-line:vertical {
    height: 19px;
    subcontrol-position: top;
    subcontrol-origin: margin;
}
QScrollBar::add-line:vertical {
    height: 19px;
    subcontrol-position: bottom;
    subcontrol-origin: margin;
}
QScrollBar::sub-line:horizontal {
    width: 19px;
    subcontrol-position: left;
    subcontrol-origin: margin;
}
QScrollBar::add-line:horizontal {
    width: 19px;
    subcontrol-position: right;
    subcontrol-origin: margin;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QFrame#SkinFrame {
    background: #e8ecf1;
    border: 1px solid #2a578a;
}
QWidget#SkinCaption {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4f84bd, stop:1 #2a578a);
}
QLabel#SkinCaptionText {
    color: #ffffff;
}
QToolButton#SkinCaptionClose {
    color: #ffffff;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 2px;
}
QToolButton#SkinCaptionClose:hover {
    background: #6a9bd1;
    border-color: #dbe8f6;
}
QToolTip {
    color: #1c2a3a;
    background: #ffffe1;
    border: 1px solid #8795a6;
}
)";

// What the program's own look needs whatever the skin, for a skin written without it: the
// scroll bar's arrows kept apart from its handle, and lists and dialog captions in the colours
// the skin selects with. Laid beneath the skin, so a rule of the skin's own restyles any of them;
// the arrows sit in the bar's padding, which older skins leave alone (they set its margin).
const char *const BeneathSkinSheet = R"(
QScrollBar:vertical {
    padding: 16px 0px 16px 0px;
}
QScrollBar:horizontal {
    padding: 0px 16px 0px 16px;
}
QScrollBar::sub-line:vertical {
    height: 16px;
    subcontrol-position: top;
    subcontrol-origin: margin;
}
QScrollBar::add-line:vertical {
    height: 16px;
    subcontrol-position: bottom;
    subcontrol-origin: margin;
}
QScrollBar::sub-line:horizontal {
    width: 16px;
    subcontrol-position: left;
    subcontrol-origin: margin;
}
QScrollBar::add-line:horizontal {
    width: 16px;
    subcontrol-position: right;
    subcontrol-origin: margin;
}
QTableView, QTreeView, QListView {
    selection-background-color: %1;
    selection-color: %2;
}
QFrame#SkinFrame {
    border: 1px solid %1;
}
QWidget#SkinCaption {
    background: %1;
}
QLabel#SkinCaptionText {
    color: %2;
}
QToolButton#SkinCaptionClose {
    color: %2;
    background: transparent;
    border: 1px solid transparent;
    border-radius: 2px;
}
QToolButton#SkinCaptionClose:hover {
    background: %3;
    border-color: %2;
}
)";

// Background fills %1 of the beneath sheet and, lightened, %3; Text fills %2.
struct TSelectionColours {
    QColor Background;
    QColor Text;
};

// A brush as one colour: a gradient's first stop (a gradient brush's own colour is black).
QColor SolidColour(const QBrush &brush) {
    // For example, the built-in skin's header gradient, whose first stop is #fbfcfd, yields
    // #fbfcfd.
    if (const QGradient *gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
        return gradient->stops().constFirst().second;
    // A solid brush, or a gradient with no stops, gives the brush's own colour.
    return brush.color();
}

// The colours skin selects rows of the results list with (Qt's own where it sets none): a skin
// styles that list, so its other lists and the dialog captions take them too.
TSelectionColours SelectionColoursOf(const QString &skin) {
    // The window is named TfrmMain so that skin rules scoped under the main window reach the list
    // as they would in the real window.
    QWidget window;
    window.setObjectName(QStringLiteral("TfrmMain"));
    window.setStyleSheet(skin);
    // Parented to window, the list is destroyed with it when this function returns.
    auto *list = new QTableWidget(&window);
    list->setObjectName(QStringLiteral("lvwResults"));
    // Polishing applies the style sheet to the list's palette without showing anything; before it,
    // the palette need not carry the sheet's selection colours.
    list->ensurePolished();
    // With the built-in skin this reads #3a6ea5 as Highlight and #ffffff as HighlightedText, from
    // its QTableWidget rule.
    const QPalette &palette = list->palette();
    return {SolidColour(palette.brush(QPalette::Active, QPalette::Highlight)),
            SolidColour(palette.brush(QPalette::Active, QPalette::HighlightedText))};
}

} // namespace

QString BuiltInSkin() {
    // The sheet is plain ASCII, so Latin-1 reads it unchanged.
    return QString::fromLatin1(SkinSheet);
}

QString RulesBeneathSkin(const QString &skin) {
    // The skin is styled and polished once per call, so each Replace pays for a hidden window.
    const TSelectionColours selection = SelectionColoursOf(skin);
    // Each %1, %2 and %3, some used more than once, takes the background, the text and the
    // background lightened to 125% as #rrggbb names; with the built-in skin %1 is #3a6ea5 and %2
    // is #ffffff.
    return QString::fromLatin1(BeneathSkinSheet)
        .arg(selection.Background.name(), selection.Text.name(), selection.Background.lighter(125).name());
}

// FWindowStyleSheet is built from FStyleSheet, which works only because FStyleSheet is declared
// first and is therefore initialised first.
TSkinData::TSkinData()
    : FStyleSheet(BuiltInSkin()), FWindowStyleSheet(RulesBeneathSkin(FStyleSheet) + FStyleSheet) {}

void TSkinData::Replace(const QString &styleSheet) {
    // A skin of only whitespace also counts as empty, so a blank skin file never clears the
    // built-in skin.
    if (styleSheet.trimmed().isEmpty())
        return;
    FStyleSheet = styleSheet;
    // Recomputed on every replacement, so WindowStyleSheet always pairs the current skin with
    // rules derived from that same skin.
    FWindowStyleSheet = RulesBeneathSkin(FStyleSheet) + FStyleSheet;
}

void TSkinData::Apply(QWidget &window) const {
    // The combined sheet is set, never the skin alone, so the beneath-rules are always in force
    // under whatever skin is current.
    window.setStyleSheet(FWindowStyleSheet);
}
