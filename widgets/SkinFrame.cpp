#include "widgets/SkinFrame.h"

#include "widgets/WindowTitle.h"

#include <algorithm>

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

namespace {

// The caption's close button: a cross in the caption's text colour, which the skin sets.
class TCaptionCloseButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override {
        QToolButton::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.6));
        const QRectF cross = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

} // namespace

TSkinDialogFrame::TSkinDialogFrame(QDialog &dialog, QWidget *client, bool closeButton, TPlacement placement)
    : QFrame(&dialog), FDialog(dialog), FPlacement(placement) {
    setObjectName(QStringLiteral("SkinFrame"));
    // Dialog keeps its type, so it stays modal over its owner and on top of it.
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    auto *outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The client decides the size, and the user cannot change it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(this);

    // The border: a plain line, or whatever border the skin gives the frame, of the same width.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(BorderWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    FCaptionBar = new QWidget(this);
    FCaptionBar->setObjectName(QStringLiteral("SkinCaption"));
    FCaptionBar->setAttribute(Qt::WA_StyledBackground);
    FCaptionBar->setFixedHeight(CaptionHeight);
    auto *row = new QHBoxLayout(FCaptionBar);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(2);
    FCaption = new QLabel(FCaptionBar);
    FCaption->setObjectName(QStringLiteral("SkinCaptionText"));
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FCaption->setMinimumWidth(1); // a long title is cut, never widens the dialog
    FCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = FCaption->font();
    bold.setBold(true);
    FCaption->setFont(bold);
    row->addWidget(FCaption, 1);
    if (closeButton) {
        FCloseButton = new TCaptionCloseButton(FCaptionBar);
        FCloseButton->setObjectName(QStringLiteral("SkinCaptionClose"));
        FCloseButton->setToolTip(QStringLiteral("Close"));
        FCloseButton->setFixedSize(CaptionHeight - 4, CaptionHeight - 4);
        // The keyboard closes a dialog with Escape; the button is for the mouse.
        FCloseButton->setFocusPolicy(Qt::NoFocus);
        row->addWidget(FCloseButton);
        connect(FCloseButton, &QToolButton::clicked, &dialog, &QDialog::reject);
    }
    column->addWidget(FCaptionBar);
    column->addWidget(client);

    FCaptionBar->installEventFilter(this);
    FCaption->installEventFilter(this);
    dialog.installEventFilter(this);
    if (placement == TPlacement::OverOwner && dialog.parentWidget()) {
        FOwnerWindow = dialog.parentWidget()->window();
        FOwnerWindow->installEventFilter(this);
    }
    UpdateCaption();
}

void TSkinDialogFrame::UpdateCaption() {
    FCaption->setText(ShownWindowTitle(FDialog.windowTitle()));
}

void TSkinDialogFrame::Centre() {
    const QWidget *owner = FDialog.parentWidget() ? FDialog.parentWidget()->window() : nullptr;
    const QScreen *screen = owner ? owner->screen() : FDialog.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect around =
        FPlacement == TPlacement::OverOwner && owner && owner->isVisible() ? owner->geometry() : area;
    QPoint at = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, FDialog.size(), around).topLeft();
    // An owner partly off its screen: the dialog stays on it, as far as it fits.
    if (area.isValid()) {
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - FDialog.width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - FDialog.height())));
    }
    FDialog.move(at);
}

bool TSkinDialogFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FOwnerWindow.data()) {
        if (event->type() == QEvent::Move && FDialog.isVisible() && !FMovedByUser)
            Centre();
        return QFrame::eventFilter(watched, event);
    }
    if (watched == &FDialog) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            UpdateCaption();
            break;
        case QEvent::Show:
            // The client has worked out its size as it was shown (a message box does): take the
            // size it ends up with before placing the dialog. Placed here, the dialog is not
            // placed again by Qt, which would subtract a window manager's frame it does not have.
            if (!FMovedByUser) {
                if (QLayout *layout = FDialog.layout())
                    layout->activate();
                Centre();
            }
            break;
        case QEvent::Resize:
            if (!FMovedByUser && FDialog.isVisible())
                Centre();
            break;
        default:
            break;
        }
        return QFrame::eventFilter(watched, event);
    }
    // The caption bar and its text: a left-button drag moves the dialog.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        FMovedByUser = true;
        // The window manager moves it when it can, as it would move a window by its own title bar.
        if (QWindow *window = FDialog.windowHandle(); window && window->startSystemMove())
            return true;
        FDragging = true;
        FDragOffset = mouse->globalPosition().toPoint() - FDialog.pos();
        return true;
    }
    case QEvent::MouseMove:
        if (FDragging) {
            FDialog.move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - FDragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging) {
            FDragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
