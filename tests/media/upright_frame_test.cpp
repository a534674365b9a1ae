#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>
#include <random>

#include "media/FrameConvert.h"
#include "media/UprightFrame.h"

namespace {

// Every pixel different, so a pixel landing in the wrong place shows.
QImage NoisePicture(int w, int h, QImage::Format format) {
    QImage picture(w, h, format);
    std::mt19937 random(static_cast<unsigned>(w * 1000 + h));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = random() | 0xff000000u;
    }
    return picture;
}

struct Turn {
    int rotation;   // the decoder's display rotation
    int qtDegrees;  // QTransform::rotate turns clockwise on screen
};

}  // namespace

TEST(UprightFrame, MatchesQtsTurnForEveryQuarter) {
    const Turn turns[] = {{0, 0},    {90, -90}, {180, 180}, {-90, 90},   {-180, 180}, {270, 90},
                          {89, -90}, {-91, 90}, {44, 0},    {-136, 180}, {450, -90},  {-360, 0}};
    // Sizes below, at and across the block size of the turn, odd ones included.
    const QSize sizes[] = {{1, 1}, {7, 1}, {1, 5}, {32, 32}, {67, 45}, {130, 97}};
    for (const QSize size : sizes) {
        const QImage decoded = NoisePicture(size.width(), size.height(), QImage::Format_RGB32);
        for (const Turn& turn : turns) {
            const QImage upright = UprightFrame(decoded, turn.rotation);
            const QImage expected = decoded.transformed(QTransform().rotate(turn.qtDegrees));
            EXPECT_EQ(upright.format(), QImage::Format_RGB32);
            // Turned pictures go to the encoder's colour conversion as they are.
            if (turn.qtDegrees != 0) {
                EXPECT_TRUE(media::HasRgbFramePadding(upright));
            }
            EXPECT_TRUE(upright == expected)
                << size.width() << "x" << size.height() << " rotation " << turn.rotation;
        }
    }
}

TEST(UprightFrame, KeepsThirtyTwoBitFormatsAndSharesAnUnturnedPicture) {
    const QImage argb = NoisePicture(40, 33, QImage::Format_ARGB32);
    const QImage turned = UprightFrame(argb, -90);
    EXPECT_EQ(turned.format(), QImage::Format_ARGB32);
    EXPECT_EQ(turned.size(), QSize(33, 40));
    EXPECT_EQ(turned.pixel(32, 0), argb.pixel(0, 0));  // top-left goes to top-right

    const QImage same = UprightFrame(argb, 0);
    EXPECT_EQ(same.constBits(), argb.constBits());

    const QImage rgb888 = argb.convertToFormat(QImage::Format_RGB888);
    const QImage converted = UprightFrame(rgb888, 90);
    EXPECT_EQ(converted.format(), QImage::Format_RGB32);
    EXPECT_EQ(converted.pixel(0, 39), rgb888.pixel(0, 0));  // top-left goes to bottom-left

    EXPECT_TRUE(UprightFrame(QImage(), 90).isNull());
}
