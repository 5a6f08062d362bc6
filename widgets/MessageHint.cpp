#include "widgets/MessageHint.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QToolTip>

namespace {
constexpr int Padding = 8;
} // namespace

TBalloon::TBalloon(const QString &text, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), FText(text) {
    setObjectName(QStringLiteral("LMDMessageHint1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    const QSize textSize = fontMetrics().size(0, FText);
    resize(textSize.width() + 2 * Padding + ShadowDepth, textSize.height() + 2 * Padding + ShadowDepth);
    // Without a compositor a translucent corner would show black: the shape is cut out instead.
    QRegion shape(BodyRect());
    shape += QRegion(BodyRect().translated(ShadowDepth, ShadowDepth));
    setMask(shape);
    QTimer::singleShot(CloseAfterMs, this, &QWidget::close);
}

QRect TBalloon::BodyRect() const {
    return QRect(0, 0, width() - ShadowDepth, height() - ShadowDepth);
}

void TBalloon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(BodyRect().translated(ShadowDepth, ShadowDepth), QColor(0, 0, 0, 90));
    painter.fillRect(BodyRect(), palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(BodyRect().adjusted(0, 0, -1, -1));
    painter.drawText(BodyRect().adjusted(Padding, Padding, -Padding, -Padding), Qt::AlignLeft | Qt::AlignTop,
                     FText);
}

void TBalloon::mousePressEvent(QMouseEvent *event) {
    event->accept();
    close();
}

void TMessageHint::ShowMessage(const QString &text, const QPoint &anchor) {
    HideMessage();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto *balloon = new TBalloon(lines, FOwner); // deletes itself when closed
    balloon->move(anchor.x() - (balloon->width() - TBalloon::ShadowDepth), anchor.y());
    FBalloon = balloon;
    balloon->show();
}

void TMessageHint::HideMessage() {
    if (FBalloon)
        FBalloon->close();
}
