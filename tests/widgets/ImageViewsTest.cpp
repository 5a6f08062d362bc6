#include "widgets/ImageViews.h"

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

// A two-frame, endlessly looping GIF of one colour per frame. The LZW stream restarts after every
// two pixels, so all codes stay three bits wide: plain to write, valid for every decoder.
QByteArray AnimatedGif(int width, int height) {
    const auto word = [](QByteArray &out, int value) {
        out.append(static_cast<char>(value & 0xff));
        out.append(static_cast<char>((value >> 8) & 0xff));
    };
    QByteArray gif("GIF89a");
    word(gif, width);
    word(gif, height);
    gif.append("\x80\x00\x00", 3);                                 // a global table of two colours
    gif.append("\x00\x00\x00\xff\xff\xff", 6);                     // black, white
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop forever
    for (const int colour : {0, 1}) {
        gif.append("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8); // 100 ms per frame
        gif.append('\x2c');
        word(gif, 0);
        word(gif, 0);
        word(gif, width);
        word(gif, height);
        gif.append('\x00');
        std::vector<int> codes;
        for (int i = 0; i < width * height; i += 2) {
            codes.push_back(4); // clear
            codes.push_back(colour);
            if (i + 1 < width * height)
                codes.push_back(colour);
        }
        codes.push_back(5); // end
        QByteArray packed;
        std::uint32_t bits = 0;
        int count = 0;
        for (const int code : codes) {
            bits |= static_cast<std::uint32_t>(code) << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8)
                packed.append(static_cast<char>(bits & 0xff));
        }
        if (count > 0)
            packed.append(static_cast<char>(bits & 0xff));
        gif.append('\x02'); // minimum code size
        for (qsizetype i = 0; i < packed.size(); i += 255) {
            const QByteArray block = packed.mid(i, 255);
            gif.append(static_cast<char>(block.size()));
            gif.append(block);
        }
        gif.append('\x00');
    }
    gif.append('\x3b');
    return gif;
}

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

} // namespace
