/*
 * Draws Fusion's controls, except a push button's focus rectangle. That becomes a one-pixel dotted
 * cosmetic rectangle in the button's text colour, just inside the option rectangle, with the
 * painter's state restored afterwards. Every other primitive, and the focus rectangle of other
 * widgets, goes to Fusion.
 */
#include "widgets/SkinStyle.h"

#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStyleOption>

TSkinStyle::TSkinStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void TSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const {
    if (element == PE_FrameFocusRect && qobject_cast<const QPushButton *>(widget)) {
        painter->save();
        QPen dotted(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine);
        dotted.setCosmetic(true);
        painter->setPen(dotted);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
