#include "tools/IconPng.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

constexpr qint64 MaxIconFileBytes = 16 << 20;
constexpr qint64 MaxEntryPixels = 16'000'000;
// An icon holds a handful of sizes; a file claiming more is not read further.
constexpr int MaxEntries = 64;

QString Name(const std::string &path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

bool IconConversionAvailable() {
    return true;
}

std::optional<std::string> WriteIconPng(const std::string &icoPath, int size, const std::string &pngPath) {
    QFile file(Name(icoPath));
    if (!file.open(QIODevice::ReadOnly))
        return "cannot open " + icoPath;
    if (file.size() > MaxIconFileBytes)
        return icoPath + " is larger than 16 MiB";
    QImageReader reader(&file, "ico");
    // The entries' sizes come from the icon's directory; none is decoded to find the one to use.
    int chosen = -1;
    QSize chosenSize;
    const int count = std::min(reader.imageCount(), MaxEntries);
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize entry = reader.size();
        if (entry.isEmpty() || qint64(entry.width()) * entry.height() > MaxEntryPixels)
            continue;
        const bool largeEnough = entry.width() >= size && entry.height() >= size;
        const bool chosenLargeEnough =
            chosen >= 0 && chosenSize.width() >= size && chosenSize.height() >= size;
        const bool better = chosen < 0 ||
                            (largeEnough && (!chosenLargeEnough || entry.width() < chosenSize.width())) ||
                            (!largeEnough && !chosenLargeEnough && entry.width() > chosenSize.width());
        if (better) {
            chosen = i;
            chosenSize = entry;
        }
    }
    if (chosen < 0)
        return icoPath + " holds no icon picture that can be used";
    if (!reader.jumpToImage(chosen))
        return "cannot read the icon picture of " + icoPath;
    const QImage picture = reader.read();
    if (picture.isNull())
        return "cannot decode " + icoPath + ": " + reader.errorString().toStdString();
    const QImage scaled = picture.size() == QSize(size, size)
                              ? picture
                              : picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A picture that is not square is centred on a transparent square, as icon themes want.
    QImage square(size, size, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    }
    QImageWriter writer(Name(pngPath), "png");
    if (!writer.write(square))
        return "cannot write " + pngPath + ": " + writer.errorString().toStdString();
    return std::nullopt;
}
