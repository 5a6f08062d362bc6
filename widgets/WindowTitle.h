#pragma once

#include <QString>

// Qt reads "[*]" in a window title as the place of its modified-marker and drops it. A title from
// the settings ("Shop [*] Pro") is shown as written when set as LiteralWindowTitle(text).
QString LiteralWindowTitle(const QString &text);
// What a title set on an unmodified window shows: the inverse of LiteralWindowTitle.
QString ShownWindowTitle(const QString &title);
