#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>

class QDialog;
class QLabel;
class QToolButton;

// A dialog's frame drawn from the skin, as the skinned original draws its dialogs: a caption bar
// with the window's title, and a close button only where the layout has one, over the dialog's
// client area, inside a thin border. The window manager draws no frame around it, so it cannot
// add minimise or maximise buttons the layout does not have. Dragging the caption moves the
// dialog. The dialog keeps its size fixed to the client's, and is placed by the frame: centred
// with the size it has once shown, and again when its owner moves (a window manager places a
// window just shown a moment later), until the user moves it.
class TSkinDialogFrame final : public QFrame {
    Q_OBJECT
public:
    // The frame's caption bar height and border width, in pixels.
    static constexpr int CaptionHeight = 20;
    static constexpr int BorderWidth = 1;

    // Where the dialog is centred: over its owner's window (on the screen when it has none), or
    // on the screen of its owner.
    enum class TPlacement { OverOwner, OnScreen };

    // Takes over dialog's frame: dialog becomes frameless, and this frame fills it with client
    // below the caption. closeButton: the caption has one, and it rejects the dialog.
    TSkinDialogFrame(QDialog &dialog, QWidget *client, bool closeButton,
                     TPlacement placement = TPlacement::OverOwner);

    QLabel *Caption() const { return FCaption; }
    // Null when the layout has no close button.
    QToolButton *CloseButton() const { return FCloseButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateCaption();
    void Centre();

    QDialog &FDialog;
    TPlacement FPlacement;
    QPointer<QWidget> FOwnerWindow; // watched for moves when centred over it
    bool FMovedByUser = false;
    QWidget *FCaptionBar = nullptr;
    QLabel *FCaption = nullptr;
    QToolButton *FCloseButton = nullptr;
    bool FDragging = false;
    QPoint FDragOffset;
};
