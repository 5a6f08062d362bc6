#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Pictures made for the widget tests.

// A two-frame, endlessly looping GIF of one colour per frame. The LZW stream restarts after every
// two pixels, so all codes stay three bits wide: plain to write, valid for every decoder.
inline QByteArray AnimatedGif(int width, int height) {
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

// The GIF with its logical screen set to width x height: its frames stay small, the canvas a
// decoder draws them on does not.
inline QByteArray WithScreen(QByteArray gif, int width, int height) {
    gif[6] = static_cast<char>(width & 0xff);
    gif[7] = static_cast<char>((width >> 8) & 0xff);
    gif[8] = static_cast<char>(height & 0xff);
    gif[9] = static_cast<char>((height >> 8) & 0xff);
    return gif;
}

inline QByteArray Encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// One colour, one bit a pixel: a large picture that stays a small file and a small image.
inline QImage MonoImage(int width, int height) {
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    return image;
}

// An icon file of the entries' data (PNG files, or bitmap entries as an icon file holds them),
// each listed with the given side (0 stands for 256).
struct TIconEntryData {
    int listedSide;
    QByteArray data;
};
inline QByteArray IconFile(const std::vector<TIconEntryData> &entries) {
    QByteArray icon;
    const auto put16 = [&icon](std::uint32_t v) {
        icon.append(static_cast<char>(v & 0xff));
        icon.append(static_cast<char>((v >> 8) & 0xff));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0);
    put16(1);
    put16(static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const TIconEntryData &entry : entries) {
        icon.append(static_cast<char>(entry.listedSide));
        icon.append(static_cast<char>(entry.listedSide));
        put16(0);
        put16(1);
        put16(32);
        put32(static_cast<std::uint32_t>(entry.data.size()));
        put32(offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    for (const TIconEntryData &entry : entries)
        icon.append(entry.data);
    return icon;
}
// The bitmap entry Qt's own icon writer makes of a small picture.
inline QByteArray BitmapEntry(int side, QColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return Encoded(image, "ICO").mid(22);
}
