#pragma once

#include <QValidator>

// Keeps an edit box to the characters Windows-1252 can hold, as the original platform's edit box
// did, so what the user sees is what the program's text holds: a typed character without a byte
// there is refused, a paste keeps the characters that convert. CharactersLeftOut tells the user's
// window whenever something was dropped.
class TCp1252Validator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;

signals:
    void CharactersLeftOut();
};
