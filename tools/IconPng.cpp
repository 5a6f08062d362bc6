#include "tools/IconPng.h"

#include "branding/PictureFiles.h"
#include "widgets/Pictures.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

// The picture to draw size x size from: the smallest at least that large, else the largest.
const QImage *PictureFor(const std::vector<QImage> &pictures, int size) {
    const QImage *best = nullptr;
    const auto pixels = [](const QImage &image) { return qint64(image.width()) * image.height(); };
    for (const QImage &picture : pictures) {
        const bool large = std::min(picture.width(), picture.height()) >= size;
        const bool bestLarge = best && std::min(best->width(), best->height()) >= size;
        if (!best || (large && (!bestLarge || pixels(picture) < pixels(*best))) ||
            (!large && !bestLarge && pixels(picture) > pixels(*best)))
            best = &picture;
    }
    return best;
}

} // namespace

bool IconConversionAvailable() {
    return true;
}

std::optional<std::string> WriteIconPng(const std::string &icoPath, int size, const std::string &pngPath) {
    // Read and decoded as the window does: the file's bound, the entries a window takes, each
    // within the frame bound, a PNG entry with only the chunks that draw it.
    const std::optional<std::string> bytes = ReadPictureFile(icoPath);
    if (!bytes)
        return icoPath + " cannot be read, is not a plain file or is larger than 16 MiB";
    if (!ReadIconDirectory(*bytes))
        return icoPath + " is no icon file";
    const std::vector<QImage> pictures =
        DecodeIconPictures(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    const QImage *picture = PictureFor(pictures, size);
    if (!picture)
        return icoPath + " holds no icon picture that decodes within 16 megapixels";
    const QImage scaled = picture->size() == QSize(size, size)
                              ? *picture
                              : picture->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A picture that is not square is centred on a transparent square, as icon themes want.
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    }
    QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(pngPath)), "png");
    if (!writer.write(square))
        return "cannot write " + pngPath + ": " + writer.errorString().toStdString();
    return std::nullopt;
}
