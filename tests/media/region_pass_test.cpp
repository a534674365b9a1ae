// Drawing part by part gives, inside every part it draws back, the pixels a
// whole-picture pass gives (to RGB, drawn, back to YUV), and leaves the rest
// of the picture as decoded: for layers that stay, creep, jump a little
// beyond the room kept for motion, or leap across the picture.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <random>

#include "media/FrameConvert.h"
#include "media/RegionPass.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

constexpr int kWidth = 320, kHeight = 240;

// A picture of noise, so every filter tap of the colour conversions shows in
// the result.
FramePtr Noise(AVPixelFormat format, uint32_t seed) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    f->colorspace = AVCOL_SPC_BT709;
    f->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(16, 235);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? kHeight >> d->log2_chroma_h : kHeight); ++y)
            for (int x = 0; x < (p ? kWidth >> d->log2_chroma_w : kWidth); ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(level(random));
    return f;
}

uint8_t Sample(const AVFrame* f, int plane, int x, int y) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const int sx = plane ? d->log2_chroma_w : 0, sy = plane ? d->log2_chroma_h : 0;
    return f->data[plane][(y >> sy) * f->linesize[plane] + (x >> sx)];
}

void Draw(QImage& image, const QRect& r) {
    QPainter(&image).fillRect(r, QColor(250, 40, 90, 160));
}

}  // namespace

TEST(RegionPass, PartsMatchTheWholePictureAndTheRestStaysAsDecoded) {
    // The layer's place in successive pictures, staying, moving down and
    // across, and leaping.
    const std::vector<QRect> places = {
        {100, 100, 64, 40}, {100, 100, 64, 40}, {100, 100, 64, 40},  // staying
        {100, 102, 64, 40}, {100, 104, 64, 40}, {103, 104, 64, 40},  // creeping
        {103, 104, 64, 40}, {125, 104, 64, 40}, {155, 104, 64, 40},  // 22 and 30 across
        {100, 126, 64, 40}, {100, 148, 64, 40},                      // 22 pixels a picture
        {100, 178, 64, 40}, {100, 150, 64, 40},                      // 30
        {10, 10, 64, 40},   {10, 10, 64, 40},   {230, 190, 90, 50},  // leaps, to the corner
    };
    for (const AVPixelFormat format :
         {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV411P}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        media::RegionPass region;
        media::RgbConverter toRgb;
        media::YuvConverter toYuv;
        for (size_t i = 0; i < places.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect place = places[i];
            const FramePtr source = Noise(format, static_cast<uint32_t>(i));
            ASSERT_TRUE(source);

            // The whole-picture pass.
            QImage rgb;
            ASSERT_TRUE(toRgb.Convert(source.get(), rgb));
            Draw(rgb, place);
            FramePtr whole(av_frame_clone(source.get()));
            ASSERT_EQ(av_frame_make_writable(whole.get()), 0);
            ASSERT_TRUE(toYuv.Convert(rgb, whole.get(), AVCOL_SPC_BT709, AVCOL_RANGE_MPEG));

            // Part by part, on a picture shared with the "decoder" as it would be.
            FramePtr parts(av_frame_clone(source.get()));
            ASSERT_TRUE(region.Apply(
                parts.get(), static_cast<int64_t>(i) * 40000,
                [&](QImage& frame, int64_t) { Draw(frame, place); },
                [&] { return std::optional<std::vector<QRect>>(std::vector<QRect>{place}); }));
            EXPECT_NE(parts->data[0], source->data[0]) << "the shared picture was drawn on";

            // Where the layer is, every sample is the whole pass's, up to the
            // part's edge; well away from it, the decoded one.
            const QRect near = place.intersected(QRect(0, 0, kWidth, kHeight));
            const QRect far = place.adjusted(-40, -40, 40, 40);
            int differing = 0, touched = 0;
            for (int p = 0; p < 3; ++p)
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        if (near.contains(x, y))
                            differing +=
                                Sample(parts.get(), p, x, y) != Sample(whole.get(), p, x, y);
                        else if (!far.contains(x, y))
                            touched +=
                                Sample(parts.get(), p, x, y) != Sample(source.get(), p, x, y);
                    }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(touched, 0);
        }
    }
}
