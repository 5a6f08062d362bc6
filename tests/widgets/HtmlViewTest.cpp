/*
 * Checks the read-only HTML view and the skinned page control by what a user would see and do: the
 * text and pictures a written page ends up with, which clicked links reach the recording shell
 * opener, and how hiding tab headers leaves pages usable. The link tests click real laid-out text
 * through ClickFirstLink, so the view is sized and shown before the click. Each link case gives
 * the address the opener should get, which is href itself when sent is null.
 */
#include "widgets/HtmlView.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/Fakes.h"
#include "widgets/PageControl.h"

#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

TEST(HtmlView, ShowsThePageRenderedAndLoadsNothingFromDisk) {
    TTempDir dir;
    const QString picture = QString::fromStdString(dir.File("logo.png"));
    // A real file is written so the empty-resource check below can pass only because the view
    // declines to read it, not because the path does not exist.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture));
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);

    TRecordingShellOpener shell;
    THtmlView view(shell);
    view.WriteHtml(
        QStringLiteral("<html><body><table><tr><td>Cell</td></tr></table><img src=\"%1\"></body></html>")
            .arg(pictureUrl.toString()));
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Cell")));
    // No "<td>" in the plain text shows the markup was rendered, not shown as source.
    EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("<td>")));
    // A page could name /dev/zero or a private file: the view must not read it.
    EXPECT_TRUE(view.document()->resource(QTextDocument::ImageResource, pictureUrl).toByteArray().isEmpty());
}

TEST(HtmlView, ShowsPicturesCarriedInThePage) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    // A 1 x 1 GIF.
    const QString dataUrl =
        QStringLiteral("data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    view.WriteHtml(QStringLiteral("<img src=\"%1\">").arg(dataUrl));
    // A non-null image shows that data: URLs are decoded from the page itself, while the file URL
    // in the first test gives nothing.
    EXPECT_FALSE(
        view.document()->resource(QTextDocument::ImageResource, QUrl(dataUrl)).value<QImage>().isNull());
}

// Clicks the first link of the page where the user would: on the drawn text.
void ClickFirstLink(THtmlView &view) {
    view.resize(400, 200);
    view.show();
    QTextCursor cursor(view.document());
    // Position 1 lies between the first two characters of the link, so the centre of the caret
    // rectangle falls on drawn link text and not on the blank margin.
    cursor.setPosition(1);
    const QPoint onText = view.cursorRect(cursor).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onText);
}

struct TLinkCase {
    const char *href;
    bool opened;
    const char *sent = nullptr; // what reaches the desktop when not href itself
};

class HtmlViewLinks : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(HtmlViewLinks, OnlyWebAndMailLinksReachTheDesktop) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    view.WriteHtml(QStringLiteral("<a href=\"%1\">Offer here</a>").arg(QString::fromLatin1(GetParam().href)));
    ClickFirstLink(view);
    // opened picks between exactly one address reaching the desktop and none at all; for the
    // re-encoded cases, sent replaces href as the expected address.
    if (GetParam().opened)
        EXPECT_THAT(shell.Opened, ElementsAre(GetParam().sent ? GetParam().sent : GetParam().href));
    else
        EXPECT_THAT(shell.Opened, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    HtmlView, HtmlViewLinks,
    ::testing::Values(TLinkCase{"http://offer.example/x?y=1", true},
                      TLinkCase{"https://offer.example/", true},
                      TLinkCase{"mailto:sales@offer.example", true},
                      // Escapes stay escaped: decoded, Cyrillic would not
                      // survive the way to the desktop.
                      TLinkCase{"https://offer.example/%D0%BD%D0%B0?q=%C3%A9", true},
                      TLinkCase{"https://offer.example/a b", true, "https://offer.example/a%20b"},
                      TLinkCase{"https://offer.example/caf\xE9", true, "https://offer.example/caf%C3%A9"},
                      TLinkCase{"file:///etc/passwd", false}, TLinkCase{"javascript:alert(1)", false},
                      TLinkCase{"offers.html", false}),
    [](const auto &info) { return CaseName(info.index, info.param.href); });

TEST(PageControl, HiddenTabsKeepTheirPagesUsable) {
    TSkinPageControl pages;
    auto *first = new QWidget;
    auto *second = new QWidget;
    pages.addTab(first, QStringLiteral("First"));
    pages.addTab(second, QStringLiteral("Second"));
    pages.resize(300, 200);
    pages.show();

    // Hiding the header of the current tab must neither switch tabs nor hide that tab's page.
    pages.SetTabHeaderVisible(0, false);
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(pages.TabHeaderVisible(1));

    pages.SetTabHeaderVisible(1, false);
    EXPECT_FALSE(pages.TabHeaderVisible(0));
    EXPECT_FALSE(pages.TabHeaderVisible(1));
    // With every header hidden, the test expects the tab bar itself to be hidden, which is what
    // lets the page start at the top.
    EXPECT_FALSE(pages.tabBar()->isVisibleTo(&pages));
    pages.setCurrentIndex(1);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // No header band left: the page starts at the top.
    EXPECT_LE(second->mapTo(&pages, QPoint(0, 0)).y(), 2);
}

} // namespace
