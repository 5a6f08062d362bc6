/*
 * Shows short texts in tool-tip balloons. WrapText breaks text into lines with QTextLayout, one
 * "\n" paragraph at a time, stops at a line limit and ends a cut text with an ellipsis. TBalloon
 * cuts, normalises and wraps its text once, in its constructor. It then sizes itself to the widest
 * line plus padding and shadow, masks its shape, and closes itself on a click or after
 * CloseAfterMs; WA_DeleteOnClose then deletes it. TMessageHint closes the previous balloon before
 * it places a new one against an anchor, kept inside the screen's available area.
 */
#include "widgets/MessageHint.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

// Each paragraph is laid out at maxWidth. Once maxLines lines are held, the next line found sets
// cut, and wrapping stops. Example: "a\nb\nc" with maxLines 2 gives "a" and "b"; the line "c" sets
// cut, and the last line becomes "b…".
QStringList WrapText(const QString &text, const QFont &font, int maxWidth, int maxLines) {
    const QFontMetrics metrics(font);
    QStringList lines;
    bool cut = false;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool empty = true;
        // The !cut test ends the loop as soon as a line finds no room.
        for (QTextLine line = layout.createLine(); line.isValid() && !cut; line = layout.createLine()) {
            empty = false;
            line.setLineWidth(maxWidth);
            cut = lines.size() == maxLines;
            if (!cut)
                lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // A paragraph with no text, as between two "\n", still takes one empty line.
        if (empty && !cut) {
            cut = lines.size() == maxLines;
            if (!cut)
                lines.append(QString());
        }
        if (cut)
            break;
    }
    // A text cut short says so at the end of its last line.
    if (cut && !lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, maxWidth);
    return lines;
}

// A frameless tool-tip window that shows without being activated, so focus stays where it was.
TBalloon::TBalloon(const QString &text, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("LMDMessageHint1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    // Cut before anything is copied, split or laid out.
    FText = text.size() > MaxTextLength ? text.first(MaxTextLength) + QChar(0x2026) : text;
    // Turns CR LF into LF so WrapText's split on "\n" leaves no "\r" in the lines.
    FText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FLines = WrapText(FText, font(), MaxTextWidth, MaxLines);
    const QFontMetrics metrics = fontMetrics();
    int textWidth = 0;
    for (const QString &line : FLines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    const int textHeight = static_cast<int>(FLines.size()) * metrics.lineSpacing();
    resize(std::min(textWidth, MaxTextWidth) + 2 * Padding + ShadowDepth,
           textHeight + 2 * Padding + ShadowDepth);
    // Without a compositor a translucent corner would show black: the shape is cut out instead.
    QRegion shape(BodyRect());
    // The union of the body and its copy moved by ShadowDepth leaves out only the top-right and
    // bottom-left corners, each ShadowDepth square.
    shape += QRegion(BodyRect().translated(ShadowDepth, ShadowDepth));
    setMask(shape);
    // With this as the context object, the timer does nothing once the balloon is gone.
    QTimer::singleShot(CloseAfterMs, this, &QWidget::close);
}

QRect TBalloon::BodyRect() const {
    return QRect(0, 0, width() - ShadowDepth, height() - ShadowDepth);
}

// The shadow is painted first and the body over it, so the shadow shows only right of and below
// the body. The border rect is one pixel smaller because a 1 px pen draws past a rect's right and
// bottom edges.
void TBalloon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(BodyRect().translated(ShadowDepth, ShadowDepth), QColor(0, 0, 0, 90));
    painter.fillRect(BodyRect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(BodyRect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics = fontMetrics();
    const QRect text = BodyRect().adjusted(Padding, Padding, -Padding, -Padding);
    for (qsizetype i = 0; i < FLines.size(); ++i)
        painter.drawText(QRect(text.left(), text.top() + static_cast<int>(i) * metrics.lineSpacing(),
                               text.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FLines[i]);
}

// Accepted so the click goes no further than the balloon.
void TBalloon::mousePressEvent(QMouseEvent *event) {
    event->accept();
    close();
}

// x puts the body's right edge, without the shadow, at the anchor. Example: anchor (1000, 300) and
// width 270 give x = 1000 − 266 = 734. std::max keeps clamp's low bound at or below its high bound
// when the balloon is wider or taller than the area.
void TMessageHint::ShowMessage(const QString &text, const QPoint &anchor) {
    HideMessage();
    auto *balloon = new TBalloon(text, FOwner); // deletes itself when closed
    QPoint at(anchor.x() - (balloon->width() - TBalloon::ShadowDepth), anchor.y());
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen && FOwner)
        screen = FOwner->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - balloon->width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - balloon->height())));
    }
    balloon->move(at);
    // A QPointer, so it reads null once the closed balloon is deleted.
    FBalloon = balloon;
    balloon->show();
}

void TMessageHint::HideMessage() {
    if (FBalloon)
        FBalloon->close();
}
