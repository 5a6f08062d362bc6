#include "widgets/WindowTitle.h"

namespace {
const QLatin1String Marker("[*]");
} // namespace

QString LiteralWindowTitle(const QString &text) {
    // Every marker doubled: a run of markers always comes out even, and an even run shows as half
    // as many markers.
    QString title = text;
    return title.replace(Marker, QStringLiteral("[*][*]"));
}

QString ShownWindowTitle(const QString &title) {
    // Qt's rule: in each run of markers, an odd one out is the modified-marker, shown only on a
    // modified window; then each pair shows as one marker.
    QString shown;
    qsizetype at = 0;
    while (at < title.size()) {
        const qsizetype next = title.indexOf(Marker, at);
        if (next < 0) {
            shown += QStringView(title).mid(at);
            break;
        }
        shown += QStringView(title).mid(at, next - at);
        qsizetype run = 0;
        at = next;
        while (QStringView(title).mid(at).startsWith(Marker)) {
            ++run;
            at += Marker.size();
        }
        for (qsizetype pair = 0; pair < run / 2; ++pair)
            shown += Marker;
    }
    return shown;
}
