#include "tools/IconPng.h"

#include "branding/PictureFiles.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

// The entry to draw size x size from: the smallest at least that large, else the largest; only
// entries within the frame bound count.
const TIconEntry *EntryFor(const std::vector<TIconEntry> &entries, std::uint32_t size) {
    const TIconEntry *best = nullptr;
    for (const TIconEntry &entry : entries) {
        if (entry.Size.Width == 0 || entry.Size.Height == 0 || entry.Size.Pixels() > MaxFramePixels)
            continue;
        const bool large = std::min(entry.Size.Width, entry.Size.Height) >= size;
        const bool bestLarge = best && std::min(best->Size.Width, best->Size.Height) >= size;
        if (!best || (large && (!bestLarge || entry.Size.Pixels() < best->Size.Pixels())) ||
            (!large && !bestLarge && entry.Size.Pixels() > best->Size.Pixels()))
            best = &entry;
    }
    return best;
}

} // namespace

bool IconConversionAvailable() {
    return true;
}

std::optional<std::string> WriteIconPng(const std::string &icoPath, int size, const std::string &pngPath) {
    // Read and looked into with the bounds the window keeps: the file's size, the entries' real
    // sizes from their own headers; only the entry used is decoded.
    const std::optional<std::string> bytes = ReadPictureFile(icoPath);
    if (!bytes)
        return icoPath + " cannot be read, is not a plain file or is larger than 16 MiB";
    const std::optional<std::vector<TIconEntry>> entries = ReadIconDirectory(*bytes);
    if (!entries)
        return icoPath + " is no icon file";
    const TIconEntry *entry = EntryFor(*entries, static_cast<std::uint32_t>(size));
    if (!entry)
        return icoPath + " holds no icon picture within 16 megapixels";
    const std::string one = IconEntryFile(*bytes, *entry);
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar *>(one.data()), static_cast<int>(one.size()),
                              entry->Png ? "PNG" : "ICO"))
        return "cannot decode the " + std::to_string(entry->Size.Width) + "x" +
               std::to_string(entry->Size.Height) + " picture of " + icoPath;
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
    QImageWriter writer(QFile::decodeName(QByteArray::fromStdString(pngPath)), "png");
    if (!writer.write(square))
        return "cannot write " + pngPath + ": " + writer.errorString().toStdString();
    return std::nullopt;
}
