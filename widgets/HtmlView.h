#pragma once

#include "widgets/Pictures.h"

#include <QTextBrowser>

class IShellOpener;
class TDocumentPictureHandler;

// An HTML view in browse mode: shows a complete HTML text read-only. The text comes from the
// settings file or a server, so the view loads nothing by itself: no file, no relative name, no
// network. Pictures come only from data: addresses, within the bounds of TDocumentPictures.
// A click on an http, https or mailto link hands its address to the desktop's "open" action;
// links of any other scheme, and relative ones, do nothing.
class THtmlView final : public QTextBrowser {
    Q_OBJECT
public:
    THtmlView(IShellOpener &opener, QWidget *parent = nullptr);

    // Replaces the whole document with html.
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
