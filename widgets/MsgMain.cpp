#include "widgets/MsgMain.h"

#include "widgets/SkinFrame.h"
#include "widgets/TextCodec.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QWidget>

bool TMsgMain::Show(TMsgKind kind, const std::string &text, TMsgButtons buttons) {
    QWidget *owner = FOwner ? FOwner->window() : nullptr;
    const QString title = owner && !owner->windowTitle().isEmpty() ? owner->windowTitle()
                                                                   : QApplication::applicationDisplayName();
    // The box inside a skinned frame with a caption and a close button only, as the layout has it.
    QDialog window(owner);
    window.setObjectName(QStringLiteral("msgMain"));
    window.setWindowTitle(title);
    auto *box = new QMessageBox(kind == TMsgKind::Warning ? QMessageBox::Warning : QMessageBox::Information,
                                title, Cp1252ToQString(text),
                                buttons == TMsgButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                                 : QMessageBox::Ok);
    box->setWindowFlags(Qt::Widget);
    // Placed by the frame, not centred over its parent as a window would be.
    box->setAttribute(Qt::WA_Moved);
    // Texts come from servers and files: never let them be taken as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    const QMessageBox::StandardButton escape =
        buttons == TMsgButtons::OkCancel ? QMessageBox::Cancel : QMessageBox::Ok;
    box->setEscapeButton(escape);
    new TSkinDialogFrame(window, box, true);
    QObject::connect(box, &QMessageBox::finished, &window, &QDialog::done);
    const int answer = window.exec();
    // Closed from its caption or by the window manager: the answer Escape gives.
    return answer == QMessageBox::Ok || (answer == QDialog::Rejected && escape == QMessageBox::Ok);
}
