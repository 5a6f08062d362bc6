// The balloon: its text wrapped and capped, and the balloon kept on the screen of its anchor.
#include "widgets/MessageHint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// U+2026, the single-character ellipsis that marks a text as cut.
const QChar Ellipsis(0x2026);

struct TWrapCase {
    const char *name;
    QString text;
    int maxLines;
    QStringList lines; // empty: only the general checks
    bool cut;          // the last line ends with an ellipsis
};

void PrintTo(const TWrapCase &c, std::ostream *os) {
    *os << c.name;
}

class WrapTextTest : public ::testing::TestWithParam<TWrapCase> {};

TEST_P(WrapTextTest, BreaksAtWordsWithinTheWidthAndCapsTheLines) {
    const TWrapCase &c = GetParam();
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    // Room for "abcd efgh" and not one character more.
    const int width = metrics.horizontalAdvance(QStringLiteral("abcd efgh")) + 1;
    const QStringList lines = WrapText(c.text, font, width, c.maxLines);
    // Cases with no expected lines, such as the long unbroken word, still go through every general
    // check below.
    if (!c.lines.isEmpty()) {
        EXPECT_EQ(lines, c.lines);
    }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size(), c.maxLines);
    EXPECT_EQ(lines.last().endsWith(Ellipsis), c.cut);
    // Every line has to fit the width, including the one that carries the ellipsis.
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
}

// The 60-character word must fit into 20 lines with no ellipsis, so it is split across lines. In
// TooManyParagraphs the ellipsis is added to the last line kept, "b", and does not take a line of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Balloon, WrapTextTest,
    ::testing::Values(TWrapCase{"ShortLinesStay",
                                QStringLiteral("You've\nabc"),
                                5,
                                {QStringLiteral("You've"), QStringLiteral("abc")},
                                false},
                      TWrapCase{"WordsMoveToTheNextLine",
                                QStringLiteral("abcd efgh ijkl"),
                                5,
                                {QStringLiteral("abcd efgh"), QStringLiteral("ijkl")},
                                false},
                      TWrapCase{"AnEmptyLineStays",
                                QStringLiteral("a\n\nb"),
                                5,
                                {QStringLiteral("a"), QString(), QStringLiteral("b")},
                                false},
                      TWrapCase{"AWordWiderThanALineIsBroken", QString(60, QLatin1Char('x')), 20, {}, false},
                      TWrapCase{"TooManyLines", QStringLiteral("abcd efgh ijkl mnop qrst uvwx"), 2, {}, true},
                      TWrapCase{"TooManyParagraphs",
                                QStringLiteral("a\nb\nc\nd"),
                                2,
                                {QStringLiteral("a"), QStringLiteral("b") + Ellipsis},
                                true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WrapText, ACutTextSaysSo) {
    const QFont font = QToolTip::font();
    // 2000 characters with no spaces at 400 pixels overflow MaxLines, and only the last line may
    // carry the ellipsis.
    const QStringList lines = WrapText(QString(2000, QLatin1Char('w')), font, 400, TBalloon::MaxLines);
    ASSERT_EQ(lines.size(), TBalloon::MaxLines);
    EXPECT_TRUE(lines.last().endsWith(Ellipsis));
    EXPECT_FALSE(lines.first().endsWith(Ellipsis));
}

// A title of 1,300 characters beside an anchor at each edge of the screen: the balloon wraps its
// text at a reader's width, keeps the greeting as its first line and stays on the screen whole.
TEST(MessageHint, ALongBalloonWrapsAndStaysOnTheScreen) {
    QWidget owner;
    owner.show();
    TMessageHint hint(&owner);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString title;
    // Numbered words followed by spaces give the text places to break; truncate then trims it to
    // exactly 1,300 characters.
    for (int word = 0; title.size() < 1300; ++word)
        title += QStringLiteral("headline%1 ").arg(word);
    title.truncate(1300);
    // The anchors sit near the top left, at the centre, near the bottom right and exactly at the
    // bottom-left corner, so the balloon has to be kept on screen in different directions.
    const QPoint anchors[] = {{screen.left() + 20, screen.top() + 10},
                              {screen.center().x(), screen.center().y()},
                              {screen.right() - 5, screen.bottom() - 5},
                              {screen.left(), screen.bottom()}};
    for (const QPoint &anchor : anchors) {
        SCOPED_TRACE(std::to_string(anchor.x()) + "," + std::to_string(anchor.y()));
        hint.ShowMessage(QStringLiteral("You've Got A Message!\r\n") + title, anchor);
        const QPointer<TBalloon> balloon = hint.Balloon();
        ASSERT_FALSE(balloon.isNull());
        EXPECT_TRUE(screen.contains(balloon->geometry())) << "balloon outside the screen";
        // The bound is the widest text, plus padding on both sides, plus one shadow depth.
        EXPECT_LE(balloon->width(), TBalloon::MaxTextWidth + 2 * TBalloon::Padding + TBalloon::ShadowDepth);
        ASSERT_LE(balloon->Lines().size(), TBalloon::MaxLines);
        EXPECT_GT(balloon->Lines().size(), 2);
        EXPECT_EQ(balloon->Lines().first(), QStringLiteral("You've Got A Message!"));
        EXPECT_TRUE(balloon->Lines().last().endsWith(Ellipsis));
        // Text keeps the whole title with "\r\n" turned into "\n"; only Lines is capped at
        // MaxLines.
        EXPECT_EQ(balloon->Text(), QStringLiteral("You've Got A Message!\n") + title);
    }
    // Where it fits, the balloon's top right corner still touches the anchor.
    const QPoint middle = screen.center();
    hint.ShowMessage(QStringLiteral("You've Got A Message!\r\nShort"), middle);
    // Removing the shadow from the size leaves the body, whose top right corner is expected at the
    // anchor.
    const QRect body(hint.Balloon()->pos(),
                     hint.Balloon()->size() - QSize(TBalloon::ShadowDepth, TBalloon::ShadowDepth));
    // right() is left plus width minus one, so adding 1 gives the body's outer edge, which must
    // match the anchor's x.
    EXPECT_EQ(body.right() + 1, middle.x());
    EXPECT_EQ(body.top(), middle.y());
    hint.HideMessage();
}

// A title from a server may be megabytes long: only what the balloon can show is kept and laid
// out, and a text cut there says so.
TEST(MessageHint, AHugeTitleIsCutBeforeItIsLaidOut) {
    QWidget owner;
    TMessageHint hint(&owner);
    const QPoint anchor = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QString greeting = QStringLiteral("You've Got A Message!\r\n");
    // The lengths sit at the limit, one past it and far past it, and each counts the greeting as
    // part of the length.
    const qsizetype limit = TBalloon::MaxTextLength;
    const struct {
        const char *name;
        qsizetype length; // of the whole text, greeting included
        bool cut;
    } cases[] = {
        {"exactly the limit", limit, false},
        {"one past the limit", limit + 1, true},
        {"sixteen million characters", 16 << 20, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString text = greeting;
        text.resize(c.length, QLatin1Char('i'));
        hint.ShowMessage(text, anchor);
        const QPointer<TBalloon> balloon = hint.Balloon();
        ASSERT_FALSE(balloon.isNull());
        // The cut is made on the raw text before "\r\n" becomes "\n", and the ellipsis is added
        // only when characters were dropped.
        QString kept = text.first(std::min(c.length, limit));
        kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QString expected = c.cut ? kept + Ellipsis : kept;
        // Sizes are compared first and EXPECT_TRUE is used for the strings, so a failure does not
        // print megabyte-long values.
        EXPECT_EQ(balloon->Text().size(), expected.size());
        EXPECT_TRUE(balloon->Text() == expected);
        EXPECT_EQ(balloon->Lines().first(), QStringLiteral("You've Got A Message!"));
        // Even the case at exactly the limit fills MaxLines lines and ends in an ellipsis, while
        // its Text above carries none.
        EXPECT_EQ(balloon->Lines().size(), TBalloon::MaxLines);
        EXPECT_TRUE(balloon->Lines().last().endsWith(Ellipsis));
    }
    hint.HideMessage();
}

} // namespace
