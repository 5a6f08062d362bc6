#include "widgets/ImageViews.h"
#include "tests/widgets/TestPictures.h"

#include <QBuffer>
#include <QImage>
#include <QMovie>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(ImageViews, StillPictureSizesItselfAndReportsClicks) {
    TImageView view;
    view.SetPicture(QPixmap(468, 60));
    EXPECT_EQ(view.size(), QSize(468, 60));
    view.show();
    QSignalSpy clicks(&view, &TImageView::Clicked);
    QTest::mouseClick(&view, Qt::RightButton);
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ImageViews, AnimationSizesItselfAndBadBytesChangeNothing) {
    TGifView view;
    ASSERT_TRUE(view.LoadFromData(AnimatedGif(40, 12)));
    EXPECT_EQ(view.size(), QSize(40, 12));
    ASSERT_NE(view.movie(), nullptr);
    EXPECT_EQ(view.movie()->state(), QMovie::Running);

    QByteArray jpeg;
    QBuffer jpegBuffer(&jpeg);
    jpegBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImage(30, 30, QImage::Format_RGB32).save(&jpegBuffer, "JPG"));
    // A broken GIF, no bytes, and a picture that is no GIF at all (the view animates GIFs only).
    for (const QByteArray &bad : {QByteArray("GIF89a\x01"), QByteArray(), jpeg})
        EXPECT_FALSE(view.LoadFromData(bad));
    EXPECT_EQ(view.size(), QSize(40, 12));
    EXPECT_EQ(view.movie()->state(), QMovie::Running);

    view.show();
    QSignalSpy clicks(&view, &TGifView::Clicked);
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

// Small frames on a 5000 x 5000 screen: every frame would be drawn on 25 megapixels, at every loop.
TEST(ImageViews, AnAnimationLargerThanTheFrameBoundIsRefused) {
    TGifView view;
    EXPECT_TRUE(view.LoadFromData(WithScreen(AnimatedGif(2, 2), 4000, 4000)));
    EXPECT_FALSE(view.LoadFromData(WithScreen(AnimatedGif(2, 2), 5000, 5000)));
    EXPECT_EQ(view.size(), QSize(4000, 4000));
}

} // namespace
