#include "widgets/Cp1252Validator.h"

#include "utils/Cp1252.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

QString KeepCp1252(QStringView text, bool *leftOut) {
    QString kept;
    kept.reserve(text.size());
    bool dropped = false;
    for (qsizetype at = 0; at < text.size();) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t character =
            pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : static_cast<char32_t>(text[at].unicode());
        if ((pair || !text[at].isSurrogate()) && UnicodeToCp1252(character).has_value())
            kept += text.mid(at, length);
        else
            dropped = true;
        at += length;
    }
    if (leftOut)
        *leftOut = dropped;
    return kept;
}

QValidator::State TCp1252Validator::validate(QString &input, int &) const {
    bool leftOut = false;
    (void)KeepCp1252(input, &leftOut);
    if (!leftOut)
        return Acceptable;
    emit CharactersRefused();
    return Invalid;
}

TCp1252Edit::TCp1252Edit(QWidget *parent) : QLineEdit(parent) {
    auto *validator = new TCp1252Validator(this);
    setValidator(validator);
    connect(validator, &TCp1252Validator::CharactersRefused, this, &TCp1252Edit::CharactersLeftOut);
}

QString TCp1252Edit::Kept(const QString &text) {
    bool leftOut = false;
    QString kept = KeepCp1252(text, &leftOut);
    if (leftOut)
        emit CharactersLeftOut();
    return kept;
}

// Qt's line edit starts a new undo step when its cursor moves, and offers no other way to: a
// step aside and back marks the boundary its own paste marks, so Undo takes back the paste alone,
// not the typing before or after it. An empty box has nothing to keep apart.
void TCp1252Edit::SeparateUndoStep() {
    if (text().isEmpty())
        return;
    const int at = cursorPosition();
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    setCursorPosition(at > 0 ? at - 1 : at + 1);
    setCursorPosition(at);
    if (length > 0)
        setSelection(at == start ? start + length : start, at == start ? -length : length);
}

void TCp1252Edit::Paste(QClipboard::Mode mode) {
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (text.isEmpty() && !hasSelectedText())
        return;
    SeparateUndoStep();
    insert(Kept(text));
    SeparateUndoStep();
}

void TCp1252Edit::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Paste)) {
        Paste(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCp1252Edit::mouseReleaseEvent(QMouseEvent *event) {
    // A middle click pastes the selection on desktops that have one.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        Paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TCp1252Edit::dropEvent(QDropEvent *event) {
    if (!event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The same drop with the text that converts; the box inserts it as it would the original.
    QMimeData kept;
    kept.setText(Kept(event->mimeData()->text()));
    QDropEvent filtered(event->position(), event->possibleActions(), &kept, event->buttons(),
                        event->modifiers());
    filtered.setDropAction(event->proposedAction());
    SeparateUndoStep();
    QLineEdit::dropEvent(&filtered);
    SeparateUndoStep();
    event->setDropAction(filtered.dropAction());
    event->setAccepted(filtered.isAccepted());
}

void TCp1252Edit::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's Paste goes through the filter too.
    if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { Paste(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}
