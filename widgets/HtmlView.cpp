#include "widgets/HtmlView.h"

#include "platform/ProgramStarter.h"
#include "utils/UUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>

#include <algorithm>

// Draws a document's pictures from its resources alone. Qt's own handler, given no picture by
// the view, loads the picture's name as a file by itself: a page naming /dev/zero, a FIFO or a
// private file would make the view read it.
class TDocumentPictureHandler final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override {
        const QTextImageFormat image = format.toImageFormat();
        const QPixmap picture = Picture(document, image);
        const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
        const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
        QSizeF size(hasWidth ? image.width() : 0, hasHeight ? image.height() : 0);
        if (picture.isNull())
            return size; // not shown: the room the page asked for, if any
        const QSizeF own = picture.deviceIndependentSize();
        if (!hasWidth)
            size.setWidth(hasHeight && own.height() > 0 ? size.height() * own.width() / own.height()
                                                        : own.width());
        if (!hasHeight)
            size.setHeight(hasWidth && own.width() > 0 ? size.width() * own.height() / own.width()
                                                       : own.height());
        // As Qt's handler: pictures follow the screen's logical resolution.
        if (const QPaintDevice *device = document->documentLayout()->paintDevice())
            size *= device->logicalDpiY() / 96.0;
        return size;
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                    const QTextFormat &format) override {
        const QPixmap picture = Picture(document, format.toImageFormat());
        if (!picture.isNull())
            painter->drawPixmap(rect, picture, QRectF(picture.rect()));
    }

private:
    static QPixmap Picture(QTextDocument *document, const QTextImageFormat &format) {
        const QVariant data = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        return data.userType() == QMetaType::QPixmap ? data.value<QPixmap>() : QPixmap();
    }
};

namespace {

// "<img" at position at (which holds "<"), any letter case, spaces after the "<" allowed: Qt's
// parser skips them and reads the word that follows as the tag's name.
bool IsPictureTag(QStringView html, qsizetype at) {
    qsizetype name = at + 1;
    while (name < html.size() && html[name].isSpace() && html[name] != QChar::ParagraphSeparator)
        ++name;
    return html.sliced(name).startsWith(u"img", Qt::CaseInsensitive);
}

} // namespace

qsizetype BoundedDocumentLength(QStringView html, const THtmlDocumentBounds &bounds) {
    const qsizetype end = std::min(html.size(), bounds.Chars);
    qsizetype text = 0;
    int tags = 0;
    int pictures = 0;
    bool inTag = false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = html[i];
        // Qt's parser reads every "<" as a tag, "a < b" and "<1>" included, and one inside another
        // tag as well: each counts.
        if (c == u'<') {
            if (++tags > bounds.Tags || (IsPictureTag(html, i) && ++pictures > bounds.Pictures))
                return i;
            inTag = true;
        } else if (inTag) {
            inTag = c != u'>';
        } else if (++text > bounds.TextChars) {
            return i;
        }
    }
    return end;
}

THtmlView::THtmlView(IShellOpener &opener, QWidget *parent)
    : QTextBrowser(parent), FOpener(opener), FPictureHandler(new TDocumentPictureHandler(this)) {
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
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
    // A new document: its pictures start a new budget, and the old ones go with the old text.
    document()->clear();
    FPictures.Start();
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, FPictureHandler);
    setHtml(html.left(BoundedDocumentLength(html)));
}

QVariant THtmlView::loadResource(int type, const QUrl &name) {
    if (type == QTextDocument::ImageResource) {
        QImage picture = FPictures.Decode(name);
        if (!picture.isNull())
            return QPixmap::fromImage(std::move(picture));
    }
    // Anything else the document would try to read by itself when we answered nothing: an empty
    // answer loads nothing, and is kept, so it is not asked for again.
    return QByteArray();
}

#include "HtmlView.moc"
