// What a hostile PNG costs in memory where it reaches Qt's reader, measured over this process's
// whole heap: compressed text chunks are never unpacked, whatever they would unpack to.
#include "branding/Promotions.h"
#include "tests/support/AllocationMeter.h"
#include "tests/widgets/TestPictures.h"
#include "widgets/Pictures.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

QByteArray Be32(std::uint32_t v) {
    const char bytes[] = {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xff),
                          static_cast<char>((v >> 8) & 0xff), static_cast<char>(v & 0xff)};
    return QByteArray(bytes, 4);
}

QByteArray Chunk(const char *name, const QByteArray &data) {
    const QByteArray covered = name + data;
    const auto crc =
        crc32(0L, reinterpret_cast<const Bytef *>(covered.constData()), static_cast<uInt>(covered.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + covered + Be32(static_cast<std::uint32_t>(crc));
}

// A 1 x 1 grey PNG carrying chunks zTXt chunks, each unpacking to textBytes.
QByteArray TextBombPng(int chunks, std::size_t textBytes) {
    const std::string text(textBytes, 'A');
    QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(text.size()))), '\0');
    auto packedSize = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef *>(text.data()), static_cast<uLong>(text.size()), 9),
              Z_OK);
    packed.resize(static_cast<qsizetype>(packedSize));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += Chunk("IHDR", Be32(1) + Be32(1) + QByteArray("\x08\x00\x00\x00\x00", 5));
    for (int i = 0; i < chunks; ++i)
        png += Chunk("zTXt", "k" + QByteArray::number(i) + QByteArray("\0\0", 2) + packed);
    png += Chunk("IDAT", QByteArray("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10));
    png += Chunk("IEND", {});
    return png;
}

// Six chunks of 7 MiB each (below libpng's own limit for one chunk): a 50 KB file that Qt's
// reader alone would unpack into hundreds of megabytes. Its one pixel takes next to nothing; the
// bound leaves room for the copies of the file the readers make.
constexpr std::size_t Bound = 8u << 20;

TEST(PicturesMemory, CompressedTextInAPngIsNeverUnpacked) {
    const QByteArray bomb = TextBombPng(6, 7u << 20);
    ASSERT_LT(bomb.size(), 200 << 10);

    TDocumentPictures pictures;
    const QUrl address(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bomb.toBase64()));
    QImage image;
    EXPECT_LE(PeakBytesOf([&] { image = pictures.Decode(address); }), Bound) << "document picture";
    EXPECT_EQ(image.size(), QSize(1, 1)) << "the picture itself still shows";

    const QByteArray icon = IconFile({{1, bomb}});
    QIcon windowIcon;
    EXPECT_LE(PeakBytesOf([&] { windowIcon = DecodeWindowIcon(icon); }), Bound) << "window icon";
    EXPECT_EQ(windowIcon.availableSizes(), QList<QSize>{QSize(1, 1)});

    TDecodedBanner banner;
    EXPECT_LE(PeakBytesOf([&] { banner = DecodeBanner(icon, TPictureFormat::Ico); }), Bound) << "icon banner";
    EXPECT_EQ(banner.Still.size(), QSize(1, 1)) << banner.Problem;
}

} // namespace
