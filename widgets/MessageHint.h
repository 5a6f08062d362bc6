#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// One balloon on screen: tool-tip colours, a shadow, closes when clicked or after a while.
class TBalloon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShadowDepth = 4;
    static constexpr int CloseAfterMs = 10000;

    TBalloon(const QString &text, QWidget *owner);
    const QString &Text() const { return FText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect BodyRect() const;

    QString FText;
};

// The balloon hint (LMDMessageHint1): shows a text below and to the left of an anchor point, one
// balloon at a time; a new one replaces the one showing.
class TMessageHint final : public QObject {
    Q_OBJECT
public:
    explicit TMessageHint(QWidget *owner) : QObject(owner), FOwner(owner) {}

    // anchor in screen coordinates; the balloon's top right corner touches it.
    void ShowMessage(const QString &text, const QPoint &anchor);
    void HideMessage();
    // The balloon showing now; null when none is.
    TBalloon *Balloon() const { return FBalloon.data(); }

private:
    QWidget *FOwner;
    QPointer<TBalloon> FBalloon;
};
