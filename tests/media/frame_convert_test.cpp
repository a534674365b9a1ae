#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <vector>

#include "media/FrameConvert.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A mid-grey 4:2:0 picture with a ramp, so the conversion has work to do.
FramePtr GreyPicture(int width, int height) {
    FramePtr f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    for (int p = 0; p < 3; ++p) {
        const int w = p ? (width + 1) / 2 : width, h = p ? (height + 1) / 2 : height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f->data[p][y * f->linesize[p] + x] = p ? 128 : 16 + x % 200;
    }
    return f;
}

constexpr unsigned char kGuard = 0xAB;

}  // namespace

// swscale writes whole blocks of pixels: a picture whose width is not a
// multiple of the block must never be converted into a tightly packed image,
// or the bytes after its last row are overwritten (heap corruption, seen
// with 854-pixel-wide videos).
TEST(RgbConverter, NeverWritesPastTheImageItWasGiven) {
    for (const int width : {854, 426, 170, 2, 30, 1278}) {
        SCOPED_TRACE(width);
        const int height = 6;
        FramePtr picture = GreyPicture(width, height);
        ASSERT_TRUE(picture);
        // An unshared, correctly sized RGB32 image, rows packed, guard after.
        const qsizetype rowBytes = qsizetype(width) * 4;
        std::vector<unsigned char> memory(rowBytes * height + 256, kGuard);
        QImage packed(memory.data(), width, height, rowBytes, QImage::Format_RGB32);
        media::RgbConverter converter;
        ASSERT_TRUE(converter.Convert(picture.get(), packed));
        for (size_t i = rowBytes * height; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kGuard) << "byte " << i - rowBytes * height << " after the image";
        EXPECT_TRUE(media::HasRgbFramePadding(packed));
        EXPECT_EQ(packed.size(), QSize(width, height));
        // The picture itself: grey ramp, opaque.
        const QRgb first = packed.pixel(0, 0), last = packed.pixel(width - 1, height - 1);
        EXPECT_EQ(qAlpha(first), 255);
        EXPECT_EQ(qRed(first), qGreen(first));
        EXPECT_EQ(qRed(last), qBlue(last));
    }
}

TEST(RgbConverter, ReusesItsOwnPaddedImage) {
    FramePtr picture = GreyPicture(854, 4);
    ASSERT_TRUE(picture);
    media::RgbConverter converter;
    QImage image;
    ASSERT_TRUE(converter.Convert(picture.get(), image));
    const uchar* buffer = image.constBits();
    ASSERT_TRUE(converter.Convert(picture.get(), image));
    EXPECT_EQ(image.constBits(), buffer);
    // Drawing code sees an ordinary image: copies are equal, rows padded.
    EXPECT_EQ(image.copy(), image);
    EXPECT_EQ(image.bytesPerLine() % 64, 0);
}
