/*
 * Decodes pictures from bytes within pixel bounds: banners (GIF, ICO, BMP, JPEG), window icons
 * from icon files, and data: pictures in HTML documents. Each decode goes through DecodeStill. It
 * reads with one fixed format and checks the header's size against a pixel bound before decoding,
 * then checks the decoded size again. What keeps a picture from being shown comes back as an
 * English sentence. TDocumentPictures adds each decoded picture to FPixels, so all pictures of one
 * document share MaxDocumentPixels.
 */
#include "widgets/Pictures.h"

#include "branding/PictureFiles.h"
#include "branding/PngChunks.h"
#include "branding/Promotions.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>
#include <QUrl>

#include <string_view>

namespace {

// Views and copies between Qt byte arrays and the std strings the branding helpers take and give.
std::string_view View(const QByteArray &bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray Bytes(const std::string &bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// For messages, for example "640 x 480".
std::string Pixels(const QSize &size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// The bound is written in whole megapixels by integer division: a bound of 2,500,000 would read as
// 2.
std::string TooLarge(const QSize &size) {
    return "a frame of " + Pixels(size) + " pixels is larger than " +
           std::to_string(MaxFramePixels / 1000000) + " megapixels";
}

// The product is taken in 64 bits, so 65535 × 65535 cannot overflow; a negative side fails.
bool WithinPixels(const QSize &size, std::uint64_t maxPixels) {
    return size.isValid() && std::uint64_t(size.width()) * std::uint64_t(size.height()) <= maxPixels;
}

// Decodes the first picture of bytes as exactly format (no guessing from the content: a file
// named .bmp that holds some other format is not shown), when its header promises no more than
// maxPixels. Sets problem and answers a null image otherwise.
QImage DecodeStill(const QByteArray &bytes, const char *format, std::uint64_t maxPixels,
                   std::string &problem) {
    QBuffer buffer;
    if (qstrcmp(format, "png") == 0) {
        // Qt's reader unpacks every compressed chunk already when asked for the size: it gets
        // the chunks that draw the picture and nothing else.
        const std::optional<std::string> png = PngForDrawing(View(bytes));
        if (!png) {
            problem = "it is no png picture that can be read";
            return {};
        }
        buffer.setData(Bytes(*png));
    } else {
        buffer.setData(bytes);
    }
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Auto-detection is off, so the bytes decode only as format.
    reader.setAutoDetectImageFormat(false);
    // The size comes from the header, before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid()) {
        problem = "it is no " + std::string(format) + " picture that can be read";
        return {};
    }
    if (!WithinPixels(size, maxPixels)) {
        problem = TooLarge(size);
        return {};
    }
    QImage image = reader.read();
    // The decoded image is checked again: its size can differ from what the header promised.
    if (image.isNull() || !WithinPixels(image.size(), maxPixels)) {
        problem =
            "it does not decode as " + std::string(format) + " (" + reader.errorString().toStdString() + ")";
        return {};
    }
    return image;
}

// An icon file as a still picture shows its first entry.
QImage DecodeFirstIconEntry(const QByteArray &bytes, std::string &problem) {
    const auto entries = ReadIconDirectory(View(bytes));
    // The first entry listed must carry Index 0; otherwise the file counts as unreadable.
    if (!entries || entries->empty() || (*entries)[0].Index != 0) {
        problem = "it is no icon file that can be read";
        return {};
    }
    const TIconEntry &first = entries->front();
    // Checked against the directory's size before the entry is cut out and decoded; the entry then
    // decodes as png or ico, as its Png flag says.
    if (first.Size.Pixels() > MaxFramePixels) {
        problem = TooLarge(QSize(static_cast<int>(first.Size.Width), static_cast<int>(first.Size.Height)));
        return {};
    }
    return DecodeStill(Bytes(IconEntryFile(View(bytes), first)), first.Png ? "png" : "ico", MaxFramePixels,
                       problem);
}

QSize CanvasSize(const TGifLayout &layout) {
    // Each side is clamped to 2^30 so the cast to int stays positive; the size is used only in
    // messages.
    return QSize(static_cast<int>(std::min<std::uint32_t>(layout.Canvas.Width, 1u << 30)),
                 static_cast<int>(std::min<std::uint32_t>(layout.Canvas.Height, 1u << 30)));
}

// Why a GIF's structure alone keeps it from being shown; empty when nothing does.
std::string GifLayoutProblem(const std::optional<TGifLayout> &layout) {
    if (!layout)
        return "it is no GIF";
    if (layout->Canvas.Pixels() > MaxFramePixels)
        return TooLarge(CanvasSize(*layout));
    return {};
}

// Only BMP and JPEG have a still format name here; null for the others, which DecodeBanner then
// reports.
const char *StillFormatName(TPictureFormat format) {
    switch (format) {
    case TPictureFormat::Bmp:
        return "bmp";
    case TPictureFormat::Jpeg:
        return "jpeg";
    default:
        return nullptr;
    }
}

} // namespace

// The layout check comes first; only a GIF that passes it has its first picture decoded. The
// answer is empty when it would show.
std::string GifProblem(const QByteArray &bytes) {
    std::string problem = GifLayoutProblem(ReadGifLayout(View(bytes)));
    if (problem.empty())
        DecodeStill(bytes, "gif", MaxFramePixels, problem);
    return problem;
}

// Looks at the structure only, without decoding; AnimationFits decides whether all frames fit.
std::string AnimationProblem(const QByteArray &bytes) {
    const std::optional<TGifLayout> layout = ReadGifLayout(View(bytes));
    std::string problem = GifLayoutProblem(layout);
    if (problem.empty() && !AnimationFits(*layout))
        problem = std::to_string(layout->Frames) + " frames of " + Pixels(CanvasSize(*layout)) +
                  " pixels are more than " + std::to_string(MaxAnimationPixels / 1000000) +
                  " megapixels to animate";
    return problem;
}

// A GIF whose frames fit keeps its bytes for the animated view; one too large to animate shows its
// first frame still. Once the layout check has left the banner unshown, it returns at once.
TDecodedBanner DecodeBanner(const QByteArray &bytes, TPictureFormat format) {
    TDecodedBanner banner;
    if (format == TPictureFormat::Gif) {
        const std::optional<TGifLayout> layout = ReadGifLayout(View(bytes));
        banner.Problem = GifLayoutProblem(layout);
        if (!banner.Shown())
            return banner;
        // The view that animates decodes the first frame as it starts: it is decoded once.
        if (AnimationFits(*layout))
            banner.Animation = bytes;
        else
            banner.Still = DecodeStill(bytes, "gif", MaxFramePixels, banner.Problem);
    } else if (format == TPictureFormat::Ico) {
        banner.Still = DecodeFirstIconEntry(bytes, banner.Problem);
    } else if (const char *name = StillFormatName(format)) {
        banner.Still = DecodeStill(bytes, name, MaxFramePixels, banner.Problem);
    } else {
        banner.Problem = "its extension names no format the banner band can show";
    }
    return banner;
}

TDecodedBanner LoadBanner(const std::string &path, TPictureFormat format) {
    const std::optional<std::string> bytes = ReadPictureFile(path);
    if (!bytes) {
        TDecodedBanner banner;
        // The bound is written in whole MiB: MaxPictureFileBytes shifted right by 20.
        banner.Problem =
            "it cannot be read or is larger than " + std::to_string(MaxPictureFileBytes >> 20) + " MiB";
        return banner;
    }
    return DecodeBanner(Bytes(*bytes), format);
}

// IconEntriesToDecode picks the entries. An entry that fails to decode is skipped silently, and
// one with a side over MaxIconSide is scaled down, keeping its aspect ratio: with a limit of 256,
// 512 × 256 becomes 256 × 128.
std::vector<QImage> DecodeIconPictures(const QByteArray &bytes) {
    const auto entries = ReadIconDirectory(View(bytes));
    std::vector<QImage> pictures;
    if (!entries)
        return pictures;
    for (const std::size_t index : IconEntriesToDecode(*entries)) {
        const TIconEntry &entry = (*entries)[index];
        std::string problem;
        QImage image = DecodeStill(Bytes(IconEntryFile(View(bytes), entry)), entry.Png ? "png" : "ico",
                                   MaxFramePixels, problem);
        if (image.isNull())
            continue;
        if (image.width() > int(MaxIconSide) || image.height() > int(MaxIconSide))
            image = image.scaled(int(MaxIconSide), int(MaxIconSide), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        pictures.push_back(std::move(image));
    }
    return pictures;
}

QIcon DecodeWindowIcon(const QByteArray &bytes) {
    QIcon icon;
    // Every decoded picture becomes one size of the icon; with none, the icon stays empty.
    for (QImage &picture : DecodeIconPictures(bytes))
        icon.addPixmap(QPixmap::fromImage(std::move(picture)));
    return icon;
}

QIcon LoadWindowIcon(const std::string &path) {
    const std::optional<std::string> bytes = ReadPictureFile(path);
    // An unreadable or oversized file gives a null icon.
    return bytes ? DecodeWindowIcon(Bytes(*bytes)) : QIcon();
}

QImage TDocumentPictures::Decode(const QUrl &address) {
    // Only data: addresses are answered; any other scheme gives a null image, so nothing is read
    // from files or the network.
    if (address.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return {};
    // data:[<type>][;base64],<data>; the payload comes percent-encoded within the address.
    const QByteArray encoded = address.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = encoded.indexOf(',');
    // The limit on encoded length allows three characters per byte, as percent-encoding takes,
    // plus 16. Example: a MaxBytes of 1000 allows up to 3016 characters from the comma on. The
    // decoded length is checked against MaxBytes again below.
    if (comma < 0 || encoded.size() - comma > qsizetype(FBounds.MaxBytes) * 3 + 16)
        return {};
    // Lowercased so ";BASE64" matches as well.
    const QByteArray header = encoded.left(comma).toLower();
    QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (header.endsWith(";base64"))
        payload = QByteArray::fromBase64(payload);
    if (payload.isEmpty() || std::size_t(payload.size()) > FBounds.MaxBytes)
        return {};
    // Formats that decode pixels only; no reader that could follow a reference out of the bytes.
    QBuffer buffer(&payload);
    buffer.open(QIODevice::ReadOnly);
    // The format is found from the content. Only the five names below go on to DecodeStill, which
    // reads with that one format.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    buffer.close();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "bmp")
        return {};
    // The pixel budget left for this document, 0 once spent; the bound is the smaller of that and
    // MaxPixels. Example: a MaxDocumentPixels of 10,000,000 with 9,500,000 used and a MaxPixels of
    // 4,000,000 leaves 500,000, so a 1000 × 1000 picture is refused.
    const std::uint64_t left = FBounds.MaxDocumentPixels > FPixels ? FBounds.MaxDocumentPixels - FPixels : 0;
    std::string problem;
    QImage image = DecodeStill(payload, format.constData(), std::min(FBounds.MaxPixels, left), problem);
    // Only pictures that decoded count against the document's budget.
    if (!image.isNull())
        FPixels += std::uint64_t(image.width()) * std::uint64_t(image.height());
    return image;
}
