#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// One balloon on screen: tool-tip colours, a shadow, closes when clicked or after a while. Its text
// is wrapped at MaxTextWidth and cut after MaxLines, so a long title never makes it wider than a
// reader's line or taller than a note. Only the first MaxTextLength characters are kept and laid
// out: a title from a server may be megabytes long.
class TBalloon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShadowDepth = 4;
    static constexpr int Padding = 8; // around the text
    static constexpr int CloseAfterMs = 10000;
    static constexpr int MaxTextWidth = 400;
    static constexpr int MaxLines = 10;
    // More than MaxLines lines can hold: no character is narrower than a pixel.
    static constexpr int MaxTextLength = MaxLines * MaxTextWidth;

    TBalloon(const QString &text, QWidget *owner);
    // The text as given, lines separated by "\n"; a text longer than MaxTextLength is cut there
    // and ends with an ellipsis.
    const QString &Text() const { return FText; }
    // The lines as drawn.
    const QStringList &Lines() const { return FLines; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect BodyRect() const;

    QString FText;
    QStringList FLines;
};

// The lines text breaks into at maxWidth pixels in font: at word boundaries, inside a word only
// when it is wider than a line; "\n" starts a new line. At most maxLines; a text cut short ends
// its last line with an ellipsis.
QStringList WrapText(const QString &text, const QFont &font, int maxWidth, int maxLines);

// The balloon hint (LMDMessageHint1): shows a text below and to the left of an anchor point, one
// balloon at a time; a new one replaces the one showing.
class TMessageHint final : public QObject {
    Q_OBJECT
public:
    explicit TMessageHint(QWidget *owner) : QObject(owner), FOwner(owner) {}

    // anchor in screen coordinates; the balloon's top right corner touches it, unless that would
    // put part of it off the screen that holds the anchor: then it moves just as far as it must.
    void ShowMessage(const QString &text, const QPoint &anchor);
    void HideMessage();
    // The balloon showing now; null when none is.
    TBalloon *Balloon() const { return FBalloon.data(); }

private:
    QWidget *FOwner;
    QPointer<TBalloon> FBalloon;
};
