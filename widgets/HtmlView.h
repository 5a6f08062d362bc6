#pragma once

#include "widgets/Pictures.h"

#include <QTextBrowser>

class IShellOpener;
class TDocumentPictureHandler;

// What one document may hold before the view lays it out. Qt's cost grows with the elements (some
// 750 bytes each) and with the text, and pictures cost it time that grows faster than their
// number; a welcome page or a news item that goes past a bound is shown cut where it does.
struct THtmlDocumentBounds {
    qsizetype Chars = qsizetype(8) << 20;     // in all, markup and data: addresses included
    qsizetype TextChars = qsizetype(1) << 20; // outside markup
    int Tags = 16384;
    int Pictures = 256; // <img> tags
};

// How many characters at the start of html stay within bounds: one linear pass that counts "<"
// followed by a letter, "/", "!" or "?" as a tag and everything outside tags as text, and stops
// before the tag, picture or character that would go past a bound. A cut never falls inside a
// tag unless the bound in all does.
qsizetype BoundedDocumentLength(QStringView html, const THtmlDocumentBounds &bounds = {});

// An HTML view in browse mode: shows a complete HTML text read-only. The text comes from the
// settings file or a server, so the view loads nothing by itself: no file, no relative name, no
// network. Pictures come only from data: addresses, within the bounds of TDocumentPictures.
// A click on an http, https or mailto link hands its address to the desktop's "open" action;
// links of any other scheme, and relative ones, do nothing.
class THtmlView final : public QTextBrowser {
    Q_OBJECT
public:
    THtmlView(IShellOpener &opener, QWidget *parent = nullptr);

    // Replaces the whole document with html, cut to the document bounds: the beginning of a page
    // too large shows as its author wrote it, the rest does not show.
    void WriteHtml(const QString &html);
    // For tests: smaller bounds show the same rules with small pictures.
    void SetPictureBounds(TDocumentPictureBounds bounds) { FPictures.SetBounds(bounds); }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    IShellOpener &FOpener;
    TDocumentPictures FPictures;
    TDocumentPictureHandler *FPictureHandler;
};
