// Documents too large for the HTML view: cut where the first bound is reached, before Qt lays them
// out, so a page of a million elements costs what sixteen thousand do.
#include "tests/widgets/Fakes.h"
#include "widgets/HtmlView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

TEST(HtmlDocumentBounds, ADocumentIsCutBeforeWhatGoesPastABound) {
    const THtmlDocumentBounds small{40, 10, 3, 1};
    const struct {
        const char *name;
        QString html;
        qsizetype kept;
    } cases[] = {
        {"within every bound", "<p>short</p>", 12},
        {"empty", "", 0},
        {"the fourth tag", "<p>a<b>b<i>c<u>d", 12},
        {"the second picture", "<img src=a><IMG src=b>", 11},
        {"closing tags count", "<p>a</p><p>b</p>", 12},
        {"comments count", "<!--a--><!--b--><!--c--><!--d-->", 24},
        {"text past its bound", "<p>0123456789abc", 13},
        {"a tag's inside is no text", "<a href=\"0123456789abcdef\">x</a>", 32},
        {"a lone < is a tag, as Qt reads it", "a < b < c < d < e", 14},
        {"a tag Qt makes of a digit", "<1><1><1><1>", 9},
        {"a < inside a tag", "<p <b <i <u", 9},
        {"a picture with spaces before its name", "< img src=a><\n\tIMG src=b>", 12},
        {"an unclosed tag is cut by the bound in all", "<p " + QString(60, u'x'), 40},
        {"the bound in all", "<p>" + QString(8, u'x') + "<img src=\"" + QString(40, u'd') + "\">", 40},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BoundedDocumentLength(c.html, small), c.kept) << c.name;
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Two hundred thousand paragraphs hold some 35 MB in the document alone (and several times that
// once painted); cut at the tag bound they hold about 4 MB. Measured as what the process's heap
// holds afterwards: Qt allocates with malloc, past any operator new meter.
TEST(HtmlViewSize, AHugeNumberOfElementsIsCutBeforeItCostsMemory) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    view.resize(600, 400);
    const std::size_t before = HeapInUse();
    view.WriteHtml(QStringLiteral("<p>x").repeated(200000));
    (void)view.document()->documentLayout()->documentSize(); // the whole layout
    const std::size_t held = HeapInUse() - std::min(HeapInUse(), before);
    EXPECT_LE(held, std::size_t(16) << 20);
    EXPECT_LE(view.document()->blockCount(), THtmlDocumentBounds{}.Tags + 1);
    EXPECT_GE(view.document()->blockCount(), THtmlDocumentBounds{}.Tags / 2) << "the beginning shows";
}

// Pictures cost Qt's layout time beyond their number: past the bound they are not in the
// document at all. Each picture is one object character in the document's text.
TEST(HtmlViewSize, PicturesPastTheirBoundAreCutAway) {
    TRecordingShellOpener shell;
    THtmlView view(shell);
    view.WriteHtml(QStringLiteral("<p>start</p>") + QStringLiteral("<img src=\"a\">").repeated(1000));
    const QString text = view.document()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("start")));
    EXPECT_EQ(text.count(QChar::ObjectReplacementCharacter), THtmlDocumentBounds{}.Pictures);
}

} // namespace
