#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QUrl;
enum class TPictureFormat;

// Every picture the program decodes from outside bytes goes through here, with its bounds: the
// banner, the window icon and the pictures carried in an HTML document. Qt Gui only, so the
// window and vellmark-tool decode alike. A PNG reaches Qt's reader with only the chunks that draw
// it (PngForDrawing); one whose chunks are malformed is not decoded.

// A banner as the window shows it: a still picture, or the bytes of a GIF to animate.
struct TDecodedBanner {
    QImage Still;         // Bmp, Jpeg, Ico, and a GIF past MaxAnimationPixels: its first frame
    QByteArray Animation; // Gif within the bounds: the file's bytes; the view that plays it decodes
                          // its first frame (GifProblem tells beforehand whether it will)
    std::string Problem;  // why it cannot be shown; empty when it can
    bool Shown() const { return Problem.empty(); }
};
// The banner file at path (read with MaxPictureFileBytes), decoded in format and nothing else,
// with no frame above MaxFramePixels.
TDecodedBanner LoadBanner(const std::string &path, TPictureFormat format);
TDecodedBanner DecodeBanner(const QByteArray &bytes, TPictureFormat format);
// Empty when a GIF's every frame stays within MaxFramePixels and its first frame decodes.
std::string GifProblem(const QByteArray &bytes);
// Empty when bytes are a GIF to animate: every frame within MaxFramePixels, all of them together
// within MaxAnimationPixels. Nothing is decoded.
std::string AnimationProblem(const QByteArray &bytes);

// The pictures a window icon takes from main.ico's bytes: only the entries a window needs are
// decoded (see IconEntriesToDecode), an entry larger than MaxIconSide scaled down. Empty when
// none decodes.
std::vector<QImage> DecodeIconPictures(const QByteArray &bytes);
// Those pictures as the window's icon. Null when none decodes.
QIcon DecodeWindowIcon(const QByteArray &bytes);
QIcon LoadWindowIcon(const std::string &path);

// The pictures of one HTML document: only data: addresses, each at most MaxBytes of picture and
// MaxPixels once decoded, all of them together at most MaxDocumentPixels. A picture past a bound
// is not shown. Start() begins a new document.
struct TDocumentPictureBounds {
    std::size_t MaxBytes = 4u << 20;
    std::uint64_t MaxPixels = 16'000'000;
    std::uint64_t MaxDocumentPixels = 64'000'000;
};

class TDocumentPictures final {
public:
    explicit TDocumentPictures(TDocumentPictureBounds bounds = {}) : FBounds(bounds) {}
    void Start() { FPixels = 0; }
    void SetBounds(TDocumentPictureBounds bounds) { FBounds = bounds; }
    // The picture a data: address carries, decoded; null for any other address, for bytes that are
    // no PNG, JPEG, GIF or BMP, and past a bound.
    QImage Decode(const QUrl &address);

private:
    TDocumentPictureBounds FBounds;
    std::uint64_t FPixels = 0;
};
