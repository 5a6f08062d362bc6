#pragma once

#include <QLabel>

// A panel of the status bar: its text in one line, with a small inner margin, cut with an
// ellipsis when it is longer than the panel. text() keeps the whole text.
class TStatusPanel final : public QLabel {
    Q_OBJECT
public:
    static constexpr int InnerMargin = 3;

    explicit TStatusPanel(QWidget *parent = nullptr);
    // The text as drawn: whole, or cut at a character boundary and ended with an ellipsis.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect TextRect() const;
};
