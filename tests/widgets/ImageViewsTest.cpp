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
#include <map>
#include <set>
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

// Small frames on a large screen: every frame is drawn on the whole screen. Past the frame bound
// the GIF is refused; past the animation bound (frames times screen) too, as it is shown still.
TEST(ImageViews, AnAnimationPastItsBoundsIsRefused) {
    TGifView view;
    EXPECT_TRUE(view.LoadFromData(WithScreen(AnimatedGif(2, 2), 2828, 2828)));
    EXPECT_FALSE(view.LoadFromData(WithScreen(AnimatedGif(2, 2), 2829, 2829)));
    EXPECT_FALSE(view.LoadFromData(WithScreen(AnimatedGif(2, 2), 5000, 5000)));
    EXPECT_EQ(view.size(), QSize(2828, 2828));
    EXPECT_TRUE(view.Animating());
}

// Every frame is decoded once: later loops show the very pictures of the first one.
TEST(ImageViews, AnAnimationDecodesEachFrameOnce) {
    TGifView view;
    ASSERT_TRUE(view.LoadFromData(AnimatedGif(40, 12)));
    QMovie *movie = view.movie();
    ASSERT_NE(movie, nullptr);
    std::map<int, std::set<qint64>> pictures; // frame number: the pictures it was shown with
    int shown = 0;
    QObject::connect(movie, &QMovie::frameChanged, [&](int frame) {
        pictures[frame].insert(movie->currentPixmap().cacheKey());
        ++shown;
    });
    // Two frames of 100 ms: three loops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown >= 7; }, 10000)) << shown << " frames shown";
    ASSERT_EQ(pictures.size(), 2u);
    for (const auto &[frame, keys] : pictures)
        EXPECT_EQ(keys.size(), 1u) << "frame " << frame << " decoded " << keys.size() << " times";
}

} // namespace
