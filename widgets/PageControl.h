#pragma once

#include <QTabWidget>

// A page control whose tab headers can be hidden one by one while their pages stay usable: a page
// with a hidden tab can still be made the active page. With every tab hidden no header band is
// drawn at all. (QTabWidget::setTabVisible hides the page itself, which is not what we want.)
// The keyboard never changes the page: only the program does, so Ctrl+Tab cannot bypass the
// buttons that lead from one page to the next.
class TSkinPageControl final : public QTabWidget {
    Q_OBJECT
public:
    explicit TSkinPageControl(QWidget *parent = nullptr);

    void SetTabHeaderVisible(int index, bool visible);
    bool TabHeaderVisible(int index) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
