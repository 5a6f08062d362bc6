#pragma once

#include <QString>

class QWidget;

// The skin every window of the program draws from: a Qt style sheet. The built-in one is
// compiled in; a skin loaded at start-up may replace it. Windows apply it over the program's own
// rules (RulesBeneathSkin), so a skin written without them keeps the program's look.
class TSkinData final {
public:
    TSkinData();

    // The skin as given.
    const QString &StyleSheet() const { return FStyleSheet; }
    // What a window applies: the program's own rules, then the skin.
    const QString &WindowStyleSheet() const { return FWindowStyleSheet; }
    // An empty skin leaves the current one in force.
    void Replace(const QString &styleSheet);
    // Dialogs owned by the window inherit the skin from it.
    void Apply(QWidget &window) const;

private:
    QString FStyleSheet;
    QString FWindowStyleSheet;
};

QString BuiltInSkin();
// The rules laid beneath skin: the scroll bar's arrows beside its handle, and the lists' selection
// and the dialog frames' caption in the colours skin selects the results list's rows with. A rule
// of the skin's own restyles any of them.
QString RulesBeneathSkin(const QString &skin);
