#include "widgets/StatusPanel.h"

#include <QPainter>
#include <QStyle>

TStatusPanel::TStatusPanel(QWidget *parent) : QLabel(parent) {
    // Status texts come from servers and files: plain text, one line.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRect TStatusPanel::TextRect() const {
    return contentsRect().adjusted(InnerMargin, 0, -InnerMargin, 0);
}

QString TStatusPanel::ShownText() const {
    // A line break in a status text would hide the rest of the line.
    QString line = text();
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, std::max(TextRect().width(), 0));
}

void TStatusPanel::paintEvent(QPaintEvent *) {
    // The skin's background is drawn before this; the frame, then the text inside it.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, TextRect(), alignment(), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}
