#include "widgets/PageControl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTabBar>

TSkinPageControl::TSkinPageControl(QWidget *parent) : QTabWidget(parent) {
    // The user never changes the page, so the control takes no focus: Tab passes it by for the
    // controls on the page (its hidden tab bar would otherwise hold the focus where Tab stops).
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

void TSkinPageControl::SetTabHeaderVisible(int index, bool visible) {
    // Hiding the active page's tab makes the bar pick another page; the active page stays.
    const int active = currentIndex();
    tabBar()->setTabVisible(index, visible);
    setCurrentIndex(active);
    bool anyVisible = false;
    for (int i = 0; i < count(); ++i)
        anyVisible = anyVisible || tabBar()->isTabVisible(i);
    tabBar()->setVisible(anyVisible);
    // The header band's height changed: have the pages laid out again now.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
}

bool TSkinPageControl::TabHeaderVisible(int index) const {
    return tabBar()->isVisibleTo(this) && tabBar()->isTabVisible(index);
}

void TSkinPageControl::keyPressEvent(QKeyEvent *event) {
    const bool pageSwitch = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
                            (event->modifiers() & Qt::ControlModifier);
    if (pageSwitch) {
        event->ignore();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
