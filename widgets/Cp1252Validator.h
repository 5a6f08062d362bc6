#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QStringView>
#include <QValidator>

// The characters of text that Windows-1252 can hold, in their order. A character outside the
// basic plane goes whole; a lone surrogate, no character at all, goes too.
QString KeepCp1252(QStringView text, bool *leftOut = nullptr);

// Refuses an edit that would bring a character without a Windows-1252 byte, as the original
// platform's edit box refused a typed one: Qt then drops the keystroke and keeps the undo
// history. CharactersRefused tells the user's window.
class TCp1252Validator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;

signals:
    void CharactersRefused() const;
};

// An edit box that holds only what Windows-1252 can hold, so what the user sees is what the
// program's text holds: a typed character without a byte there is refused (TCp1252Validator);
// pasted and dropped text keeps the characters that convert, filtered before it is inserted, so
// it is one edit that Undo takes back. CharactersLeftOut tells the user's window whenever
// something was refused or dropped.
class TCp1252Edit final : public QLineEdit {
    Q_OBJECT
public:
    explicit TCp1252Edit(QWidget *parent = nullptr);

signals:
    void CharactersLeftOut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Paste(QClipboard::Mode mode);
    void SeparateUndoStep();
    // The part of text that converts; says so when something was left out.
    QString Kept(const QString &text);
};
