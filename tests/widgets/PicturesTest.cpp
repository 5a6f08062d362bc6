// Banners and the window icon decoded with their bounds, as the window and vellmark-tool do.
#include "widgets/Pictures.h"
#include "branding/Promotions.h"
#include "tests/support/TempDir.h"
#include "tests/widgets/TestPictures.h"
#include "utils/TextLines.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QImage Filled(int width, int height, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct TBannerCase {
    const char *name;
    QByteArray bytes;
    TPictureFormat format;
    QSize shown; // invalid: not shown
    const char *problem = "";
};

TEST(Pictures, ABannerDecodesInItsFormatWithinTheFrameBound) {
    const TBannerCase cases[] = {
        {"bitmap", Encoded(Filled(300, 40), "BMP"), TPictureFormat::Bmp, {300, 40}},
        {"jpeg", Encoded(Filled(200, 31), "JPEG"), TPictureFormat::Jpeg, {200, 31}},
        {"icon", Encoded(Filled(48, 48), "ICO"), TPictureFormat::Ico, {48, 48}},
        {"at the frame bound", Encoded(MonoImage(4000, 4000), "BMP"), TPictureFormat::Bmp, {4000, 4000}},
        {"above the frame bound",
         Encoded(MonoImage(4100, 4000), "BMP"),
         TPictureFormat::Bmp,
         {},
         "a frame of 4100 x 4000 pixels is larger than 16 megapixels"},
        {"an icon whose first picture is above the bound",
         IconFile({{0, Encoded(MonoImage(4100, 4000), "PNG")}, {16, BitmapEntry(16, Qt::red)}}),
         TPictureFormat::Ico,
         {},
         "larger than 16 megapixels"},
        // The name's format and nothing else: a PNG named .bmp is not guessed at.
        {"another format inside", Encoded(Filled(30, 30), "PNG"), TPictureFormat::Bmp, {}, "no bmp picture"},
        {"no picture", "not a bitmap", TPictureFormat::Bmp, {}, "no bmp picture"},
        {"a metafile", "x", TPictureFormat::None, {}, "names no format"},
    };
    for (const TBannerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TDecodedBanner banner = DecodeBanner(c.bytes, c.format);
        EXPECT_EQ(banner.Shown(), c.shown.isValid()) << banner.Problem;
        EXPECT_EQ(banner.Still.isNull() ? QSize() : banner.Still.size(), c.shown);
        EXPECT_NE(banner.Problem.find(c.problem), std::string::npos) << banner.Problem;
    }
}

TEST(Pictures, AGifBannerAnimatesWithinTheBoundsOrShowsItsFirstFrameStill) {
    const QByteArray small = AnimatedGif(40, 12);
    TDecodedBanner banner = DecodeBanner(small, TPictureFormat::Gif);
    EXPECT_TRUE(banner.Shown()) << banner.Problem;
    EXPECT_EQ(banner.Animation, small);
    EXPECT_TRUE(banner.Still.isNull());
    EXPECT_EQ(GifProblem(small), "");
    // Two frames on 3000 x 3000: each within the frame bound, together past the animation bound.
    const QByteArray many = WithScreen(AnimatedGif(2, 2), 3000, 3000);
    banner = DecodeBanner(many, TPictureFormat::Gif);
    EXPECT_TRUE(banner.Shown()) << banner.Problem;
    EXPECT_TRUE(banner.Animation.isEmpty());
    EXPECT_EQ(banner.Still.size(), QSize(3000, 3000));
    EXPECT_EQ(AnimationProblem(many),
              "2 frames of 3000 x 3000 pixels are more than 16 megapixels to animate");
    // Four frames of 2 x 2 on a 5000 x 5000 screen: each one a 25-megapixel picture.
    banner = DecodeBanner(WithScreen(AnimatedGif(2, 2), 5000, 5000), TPictureFormat::Gif);
    EXPECT_FALSE(banner.Shown());
    EXPECT_EQ(banner.Problem, "a frame of 5000 x 5000 pixels is larger than 16 megapixels");
    EXPECT_TRUE(banner.Animation.isEmpty());
    EXPECT_FALSE(DecodeBanner(Encoded(Filled(8, 8), "PNG"), TPictureFormat::Gif).Shown());
    // An animation's first frame is decoded by the view that plays it; GifProblem tells beforehand.
    const QByteArray broken = small.left(small.indexOf('\x2c')) + ';'; // no frame at all
    EXPECT_TRUE(DecodeBanner(broken, TPictureFormat::Gif).Shown());
    EXPECT_NE(GifProblem(broken), "");
}

TEST(Pictures, ABannerFileIsReadWithinItsBound) {
    TTempDir dir;
    WriteFileBytes(dir.File("banner1.dat"), Encoded(Filled(30, 10), "BMP").toStdString());
    EXPECT_TRUE(LoadBanner(dir.File("banner1.dat"), TPictureFormat::Bmp).Shown());
    WriteFileBytes(dir.File("banner2.dat"),
                   Encoded(Filled(30, 10), "BMP").toStdString() + std::string(16u << 20, '\0'));
    EXPECT_EQ(LoadBanner(dir.File("banner2.dat"), TPictureFormat::Bmp).Problem,
              "it cannot be read or is larger than 16 MiB");
}

TEST(Pictures, TheWindowIconDecodesOnlyTheEntriesAWindowNeeds) {
    const QByteArray huge = Encoded(MonoImage(4100, 4000), "PNG");
    // A small picture beside large ones: the small one alone; the large ones are never decoded.
    QIcon icon = DecodeWindowIcon(IconFile({{0, huge}, {16, BitmapEntry(16, Qt::green)}, {0, huge}}));
    ASSERT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
    // Nothing but pictures above the frame bound: no icon.
    EXPECT_TRUE(DecodeWindowIcon(IconFile({{0, huge}, {0, huge}})).isNull());
    // Only a picture larger than an icon gets: decoded alone, and scaled down to 256.
    icon = DecodeWindowIcon(IconFile({{0, Encoded(Filled(1024, 512, Qt::blue), "PNG")}}));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(256, 128)});
    // Qt's own file, with several sizes.
    icon = DecodeWindowIcon(Encoded(Filled(32, 32, Qt::red), "ICO"));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    EXPECT_TRUE(DecodeWindowIcon("not an icon").isNull());
}

} // namespace
