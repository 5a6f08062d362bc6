#include "widgets/HtmlView.h"

#include "platform/ProgramStarter.h"
#include "utils/UUtils.h"

#include <QTextDocument>

THtmlView::THtmlView(IShellOpener &opener, QWidget *parent) : QTextBrowser(parent), FOpener(opener) {
    setReadOnly(true);
    setOpenLinks(false);
    document()->setDocumentMargin(8); // a browser's page margin
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // The page comes from a settings file or a server: it may send the user to a web page or
        // a mail form, never make us open a file or hand some other scheme to the desktop.
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"))
            // Percent-encoded ASCII, as every address reaches the desktop: decoded, a link would
            // lose what Windows-1252 cannot hold on its way there.
            FOpener.Open(PercentEncodeNonAscii(
                url.toString(QUrl::EncodeSpaces | QUrl::EncodeDelimiters | QUrl::EncodeReserved)
                    .toStdString()));
    });
}

void THtmlView::WriteHtml(const QString &html) {
    setHtml(html);
}

QVariant THtmlView::loadResource(int, const QUrl &name) {
    // A data: address carries its bytes in the page itself; the document decodes it.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {};
    // Anything else would be read from disk by the document when we answer null: a page naming
    // /dev/zero or a private file must not make us read it. An empty answer loads nothing.
    return QByteArray();
}
