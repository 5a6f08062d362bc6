#include "widgets/Cp1252Validator.h"

#include "utils/Cp1252.h"

QValidator::State TCp1252Validator::validate(QString &input, int &position) const {
    QString kept;
    kept.reserve(input.size());
    int keptPosition = 0;
    bool leftOut = false;
    // By code point: a character outside the basic plane is two units and goes as a whole.
    for (qsizetype at = 0; at < input.size();) {
        const bool pair =
            input[at].isHighSurrogate() && at + 1 < input.size() && input[at + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const char32_t character = pair ? QChar::surrogateToUcs4(input[at], input[at + 1])
                                        : static_cast<char32_t>(input[at].unicode());
        // A lone surrogate is no character at all.
        const bool fits = (pair || !input[at].isSurrogate()) && UnicodeToCp1252(character).has_value();
        if (fits)
            kept += QStringView(input).mid(at, length);
        else
            leftOut = true;
        if (at < position)
            keptPosition = static_cast<int>(kept.size());
        at += length;
    }
    if (leftOut) {
        input = kept;
        position = std::min(keptPosition, static_cast<int>(kept.size()));
        emit const_cast<TCp1252Validator *>(this)->CharactersLeftOut();
    }
    return Acceptable;
}
