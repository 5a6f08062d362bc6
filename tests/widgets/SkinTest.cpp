// What every skin, the built-in one, the demo brand's and a reseller's written before these rules,
// must draw for the keyboard, the lists and the dialogs: a mark on the focused button, the scroll
// bar's handle between its arrows, the skin's selection colour in every list, readable links in a
// selected row, and a caption bar on the skinned dialog frame.
#include "widgets/Skin.h"
#include "branding/SkinFile.h"
#include "tests/widgets/Fakes.h"
#include "widgets/ListView.h"
#include "widgets/SkinFrame.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <ostream>

namespace {

struct TSkinCase {
    const char *name;
    QString (*sheet)();
};

QString DemoSkin() {
    QFile file(QStringLiteral(VELLMARK_DEMO_DIR "/brand/skin.qss"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// A reseller's skin written before the program's focus mark, scroll-bar geometry, list selection and
// dialog captions: it has no rule for any of them.
QString OlderResellerSkin() {
    QFile file(QStringLiteral(VELLMARK_TEST_DATA_DIR "/skins/older-reseller-skin.qss"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

void PrintTo(const TSkinCase &c, std::ostream *os) {
    *os << c.name;
}

class SkinTest : public ::testing::TestWithParam<TSkinCase> {
protected:
    // A window drawing from the skin, as the main window and its dialogs do.
    void SetUp() override {
        FWindow = std::make_unique<QWidget>();
        FWindow->setObjectName(QStringLiteral("TfrmMain"));
        TSkinData skin;
        skin.Replace(GetParam().sheet());
        skin.Apply(*FWindow);
        FWindow->resize(600, 400);
    }
    void Show() {
        FWindow->show();
        QApplication::setActiveWindow(FWindow.get());
        for (int pass = 0; pass < 4; ++pass)
            QApplication::processEvents();
    }

    std::unique_ptr<QWidget> FWindow;
};

TEST_P(SkinTest, TheFocusedButtonShowsAMark) {
    auto *plain = new QPushButton(QStringLiteral("Search"), FWindow.get());
    auto *focused = new QPushButton(QStringLiteral("Search"), FWindow.get());
    plain->setGeometry(10, 10, 65, 25);
    focused->setGeometry(100, 10, 65, 25);
    Show();
    // Focused by a click, not by Tab: the mark shows however the focus came.
    focused->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(focused->hasFocus());
    EXPECT_NE(focused->grab().toImage(), plain->grab().toImage());
    plain->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_NE(focused->grab().toImage(), plain->grab().toImage());
}

// A scroll bar that tells where its parts are drawn.
class TScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QRect Part(QStyle::SubControl part) const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
    }
};

TEST_P(SkinTest, TheScrollBarHandleSlidesBetweenItsArrows) {
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        auto *bar = new TScrollBar(orientation, FWindow.get());
        bar->setGeometry(orientation == Qt::Vertical ? QRect(10, 10, 19, 200) : QRect(40, 10, 200, 19));
        bar->setRange(0, 100);
        bar->setPageStep(20);
        Show();
        for (const int value : {0, 50, 100}) {
            SCOPED_TRACE(std::string(orientation == Qt::Vertical ? "vertical at " : "horizontal at ") +
                         std::to_string(value));
            bar->setValue(value);
            const auto rect = [&](QStyle::SubControl part) { return bar->Part(part); };
            const QRect handle = rect(QStyle::SC_ScrollBarSlider);
            const QRect back = rect(QStyle::SC_ScrollBarSubLine);
            const QRect forward = rect(QStyle::SC_ScrollBarAddLine);
            ASSERT_FALSE(handle.isEmpty());
            ASSERT_FALSE(back.isEmpty());
            ASSERT_FALSE(forward.isEmpty());
            EXPECT_FALSE(handle.intersects(back)) << "handle over the first arrow";
            EXPECT_FALSE(handle.intersects(forward)) << "handle over the second arrow";
            EXPECT_TRUE(bar->rect().contains(back));
            EXPECT_TRUE(bar->rect().contains(forward));
        }
    }
}

// Colours as drawn: anti-aliasing and gradients may move a channel by a step or two.
bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of area that differs most from background: the text's own colour.
QColor Farthest(const QImage &image, const QRect &area, QColor background) {
    QColor farthest = background;
    int distance = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            const int d = Distance(pixel, background);
            if (d > distance) {
                distance = d;
                farthest = pixel;
            }
        }
    return farthest;
}

TEST_P(SkinTest, EveryListSelectsInTheSkinsColour) {
    // The results table follows the skin; the News window's list must look the same.
    TRecordingShellOpener shell;
    auto *table = new TSkinListView(shell, FWindow.get());
    table->setObjectName(QStringLiteral("lvwResults"));
    table->SetColumns({{QStringLiteral("Title"), 200}});
    table->setGeometry(10, 10, 250, 120);
    auto *tree = new QTreeWidget(FWindow.get());
    tree->setObjectName(QStringLiteral("lvwItems"));
    tree->setColumnCount(1);
    tree->setGeometry(300, 10, 250, 120);
    for (int row = 0; row < 3; ++row) {
        table->AddRow({QStringLiteral("  ")});
        new QTreeWidgetItem(tree, {QStringLiteral("  ")});
    }
    table->selectRow(1);
    tree->setCurrentItem(tree->topLevelItem(1));
    Show();
    for (QWidget *list : {static_cast<QWidget *>(table), static_cast<QWidget *>(tree)}) {
        list->setFocus();
        QApplication::processEvents();
        const QImage tableImage = table->viewport()->grab().toImage();
        const QImage treeImage = tree->viewport()->grab().toImage();
        const QRect tableRow = table->visualRect(table->model()->index(1, 0));
        const QRect treeRow = tree->visualItemRect(tree->topLevelItem(1));
        const QColor treeSelection = treeImage.pixelColor(treeRow.left() + 150, treeRow.center().y());
        const QColor tableSelection = tableImage.pixelColor(tableRow.left() + 150, tableRow.center().y());
        EXPECT_TRUE(Near(treeSelection, tableSelection))
            << "with the focus on " << list->objectName().toStdString() << ": "
            << treeSelection.name().toStdString() << " against " << tableSelection.name().toStdString();
    }
}

TEST_P(SkinTest, ALinkInASelectedRowTakesTheSelectionsTextColour) {
    TRecordingShellOpener shell;
    auto *table = new TSkinListView(shell, FWindow.get());
    table->SetColumns({{QStringLiteral("Title"), 120}, {QStringLiteral("URL Domain"), 200}});
    table->setGeometry(10, 10, 350, 120);
    for (int row = 0; row < 2; ++row)
        table->AddRow({QStringLiteral("HHHH"), QStringLiteral("http://forum.example")});
    Show();
    table->setFocus();
    table->selectRow(1);
    QApplication::processEvents();
    const QImage image = table->viewport()->grab().toImage();
    const auto textColour = [&](int row, int column) {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        const QColor background = image.pixelColor(cell.right() - 2, cell.center().y());
        const QRect text = column == 1 ? table->LinkRect(row, column) : cell.adjusted(2, 2, -2, -2);
        return Farthest(image, text, background);
    };
    // Unselected, the link stands out from the plain text; selected, both take the selection's
    // text colour, so the link reads on the selection's background.
    const QColor link = textColour(0, 1);
    const QColor selectedLink = textColour(1, 1);
    const QColor selectedText = textColour(1, 0);
    EXPECT_FALSE(Near(link, textColour(0, 0)));
    EXPECT_LT(Distance(selectedLink, selectedText), Distance(selectedLink, link))
        << selectedLink.name().toStdString() << ": the text is " << selectedText.name().toStdString()
        << ", the link " << link.name().toStdString();
}

// The skinned frame of the About dialog and the message boxes: a caption bar that stands out from
// the dialog, a title that reads on it, and a close button that is a cross on the bar, not a box.
TEST_P(SkinTest, TheDialogFrameDrawsACaptionBar) {
    QDialog dialog(FWindow.get());
    dialog.setWindowTitle(QStringLiteral("HHHHHHHH"));
    auto *client = new QWidget;
    client->setFixedSize(240, 80);
    auto *frame = new TSkinDialogFrame(dialog, client, true);
    Show();
    dialog.show();
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    const auto inDialog = [&](const QWidget *child, QPoint at) { return child->mapTo(&dialog, at); };
    const QLabel *caption = frame->Caption();
    const QToolButton *close = frame->CloseButton();
    ASSERT_NE(close, nullptr);
    const QColor bar = image.pixelColor(inDialog(caption, QPoint(caption->width() - 3, 2)));
    const QColor page = image.pixelColor(inDialog(client, client->rect().center()));
    EXPECT_GT(Distance(bar, page), 60)
        << "caption " << bar.name().toStdString() << " on a dialog of " << page.name().toStdString();
    const QRect title(inDialog(caption, QPoint(0, 0)), QSize(caption->width() / 2, caption->height()));
    const QColor text = Farthest(image, title, bar);
    EXPECT_GT(Distance(text, bar), 200) << text.name().toStdString() << " on " << bar.name().toStdString();
    // The button's edges, not hovered: the bar's colour beside them (a gradient changes it from
    // row to row), no box drawn around the cross.
    const int right = close->width() - 1;
    const int bottom = close->height() - 1;
    for (const QPoint edge : {QPoint(right / 2, 0), QPoint(0, bottom / 2), QPoint(right, bottom / 2),
                              QPoint(right / 2, bottom)}) {
        const QColor drawn = image.pixelColor(inDialog(close, edge));
        const QColor beside = image.pixelColor(inDialog(close, QPoint(-1, edge.y())));
        EXPECT_TRUE(Near(drawn, beside))
            << "at " << edge.x() << "," << edge.y() << ": " << drawn.name().toStdString() << " beside "
            << beside.name().toStdString();
    }
    const QRect cross(inDialog(close, QPoint(0, 0)), close->size());
    EXPECT_GT(Distance(Farthest(image, cross, bar), bar), 200);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinTest,
                         ::testing::Values(TSkinCase{"BuiltIn", BuiltInSkin},
                                           TSkinCase{"DemoBrand", DemoSkin},
                                           TSkinCase{"OlderReseller", OlderResellerSkin}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the program lays beneath a skin is the skin's to restyle: the focus mark, the caption and
// the lists' selection take the skin's own rules for them.
TEST(Skin, ASkinRestylesWhatTheProgramDrawsBeneathIt) {
    QWidget window;
    window.setObjectName(QStringLiteral("TfrmMain"));
    TSkinData skin;
    skin.Replace(QStringLiteral("QPushButton { background: #ffffff; border: 1px solid #000000; }\n"
                                "QPushButton:focus { outline: 2px solid #ff0000; }\n"
                                "QWidget#SkinCaption { background: #00ff00; }\n"
                                "QTreeView { selection-background-color: #0000ff; }\n"));
    skin.Apply(window);
    window.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("Search"), &window);
    button->setGeometry(10, 10, 65, 25);
    auto *tree = new QTreeWidget(&window);
    tree->setGeometry(10, 50, 200, 100);
    new QTreeWidgetItem(tree, {QStringLiteral("  ")});
    tree->setCurrentItem(tree->topLevelItem(0));
    QDialog dialog(&window);
    auto *client = new QWidget;
    client->setFixedSize(100, 40);
    auto *frame = new TSkinDialogFrame(dialog, client, true);
    window.show();
    QApplication::setActiveWindow(&window);
    button->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(button->hasFocus());

    const QImage face = button->grab().toImage();
    bool red = false;
    for (int x = 0; x < face.width(); ++x)
        for (int y = 0; y < face.height(); ++y)
            red = red || face.pixelColor(x, y) == QColor(0xff, 0, 0);
    EXPECT_TRUE(red) << "no outline of the skin's on the focused button";
    dialog.show();
    QApplication::processEvents();
    const QLabel *caption = frame->Caption();
    EXPECT_EQ(dialog.grab()
                  .toImage()
                  .pixelColor(caption->mapTo(&dialog, QPoint(caption->width() - 3, 2)))
                  .name()
                  .toStdString(),
              "#00ff00");
    const QRect row = tree->visualItemRect(tree->topLevelItem(0));
    EXPECT_TRUE(Near(tree->viewport()->grab().toImage().pixelColor(row.left() + 100, row.center().y()),
                     QColor(0, 0, 0xff)));
}

// A skin that selects with a gradient: the caption takes its first colour, not a gradient brush's
// black.
TEST(Skin, ASelectionGradientGivesTheCaptionItsFirstColour) {
    const QString rules = RulesBeneathSkin(
        QStringLiteral("QTableWidget { selection-background-color: qlineargradient(x1:0, y1:0, x2:0, "
                       "y2:1, stop:0 #1f7a8c, stop:1 #17606e); }"));
    EXPECT_TRUE(rules.contains(QStringLiteral("QWidget#SkinCaption {\n    background: #1f7a8c;")))
        << rules.toStdString();
}

TEST(Skin, TheBuiltInSkinComesThroughTheAllowListWhole) {
    const std::string sheet = BuiltInSkin().toStdString();
    std::vector<TSkinDrop> dropped;
    EXPECT_EQ(SkinWithAllowedDeclarations(sheet, &dropped), sheet);
    for (const TSkinDrop &drop : dropped)
        ADD_FAILURE() << "line " << drop.Line << ": " << drop.What;
}

} // namespace
