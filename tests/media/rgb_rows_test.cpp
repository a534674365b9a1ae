// The YUV -> RGB conversion: its vector row against the portable one for
// every colour, the portable row against the exact conversion, rows of
// every length with nothing written past them, parts of a picture against
// the whole picture for every chroma layout, and the way back to YUV.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "media/FrameConvert.h"
#include "media/RgbRows.h"
#include "media/RgbToYuv.h"
#include "media/YuvRows.h"
#include "media/YuvToRgb.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

using media::rgb_rows::Factors;
using media::rgb_rows::FactorsOf;
using media::rgb_rows::Row;
using media::rgb_rows::RowFor;

namespace {

const AVColorSpace kSpaces[] = {AVCOL_SPC_UNSPECIFIED, AVCOL_SPC_BT709,     AVCOL_SPC_FCC,
                                AVCOL_SPC_BT470BG,     AVCOL_SPC_SMPTE170M, AVCOL_SPC_SMPTE240M,
                                AVCOL_SPC_BT2020_NCL};

struct Case {
    AVColorSpace space;
    bool full;
    Factors factors;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const AVColorSpace space : kSpaces)
        for (const bool full : {false, true})
            cases.push_back({space, full, FactorsOf(space, full)});
    return cases;
}

// Every Y, U, V triple once: pixel i has Y = i & 255 and takes chroma sample
// i >> sx, which holds U = (i >> 8) & 255 and V = i >> 16.
struct AllColours {
    std::vector<uint8_t> y, u, v;
    explicit AllColours(int sx) : y(size_t{1} << 24), u(y.size() >> sx), v(y.size() >> sx) {
        for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i);
        for (size_t c = 0; c < u.size(); ++c) {
            u[c] = static_cast<uint8_t>((c << sx) >> 8);
            v[c] = static_cast<uint8_t>((c << sx) >> 16);
        }
    }
};

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

FramePtr NoisePicture(AVPixelFormat format, int width, int height, unsigned seed) {
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    std::mt19937 random(seed);
    int chromaWidth = 0, chromaHeight = 0;
    av_pix_fmt_get_chroma_sub_sample(format, &chromaWidth, &chromaHeight);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? AV_CEIL_RSHIFT(height, chromaHeight) : height); ++y)
            for (int x = 0; x < f->linesize[p]; ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(random());
    return f;
}

}  // namespace

TEST(RgbRows, VectorRowGivesThePortableBytesForEveryColour) {
    if (!media::rgb_rows::Avx2Row()) GTEST_SKIP() << "no vector row on this processor";
    // Every colour with a sample a pixel, in every colour space and range;
    // with a sample for two pixels, every colour in one of them.
    for (const int sx : {0, 1}) {
        const AllColours in(sx);
        const int n = static_cast<int>(in.y.size());
        for (const Case& c : Cases()) {
            if (sx && c.space != AVCOL_SPC_BT709) continue;
            std::vector<uint8_t> expected(in.y.size() * 4), got(in.y.size() * 4);
            RowFor(false)(in.y.data(), in.u.data(), in.v.data(), expected.data(), n, sx, c.factors);
            RowFor(true)(in.y.data(), in.u.data(), in.v.data(), got.data(), n, sx, c.factors);
            EXPECT_TRUE(got == expected)
                << "space " << c.space << ", full " << c.full << ", sx " << sx;
        }
    }
}

TEST(RgbRows, PortableRowIsWithinOneOfTheExactConversion) {
    // Every luma with chroma on a grid through the plane, edges included.
    std::vector<uint8_t> ys, us, vs;
    for (int u = 0; u <= 255; u += 5)
        for (int v = 0; v <= 255; v += 5)
            for (int y = 0; y <= 255; ++y) {
                ys.push_back(static_cast<uint8_t>(y));
                us.push_back(static_cast<uint8_t>(u));
                vs.push_back(static_cast<uint8_t>(v));
            }
    const int n = static_cast<int>(ys.size());
    for (const Case& c : Cases()) {
        const media::yuv_rows::LumaShares s = media::yuv_rows::LumaSharesOf(c.space);
        const double kg = 1.0 - s.kr - s.kb;
        const double yScale = c.full ? 1.0 : 255.0 / 219.0, cScale = c.full ? 1.0 : 255.0 / 224.0;
        std::vector<uint8_t> got(ys.size() * 4);
        RowFor(false)(ys.data(), us.data(), vs.data(), got.data(), n, 0, c.factors);
        int worst = 0;
        for (size_t i = 0; i < ys.size(); ++i) {
            const double y = (ys[i] - (c.full ? 0 : 16)) * yScale;
            const double u = (us[i] - 128) * cScale, v = (vs[i] - 128) * cScale;
            const double r = y + 2 * (1 - s.kr) * v, b = y + 2 * (1 - s.kb) * u;
            const double g = (y - s.kr * r - s.kb * b) / kg;
            const double exact[3] = {b, g, r};
            for (int k = 0; k < 3; ++k) {
                const int want = static_cast<int>(std::lround(std::clamp(exact[k], 0.0, 255.0)));
                worst = std::max(worst, std::abs(got[4 * i + k] - want));
            }
            ASSERT_EQ(got[4 * i + 3], 255);
        }
        EXPECT_LE(worst, 1) << "space " << c.space << ", full " << c.full;
    }
    // Black, white and greys stay exact and neutral.
    const Factors limited = FactorsOf(AVCOL_SPC_BT709, false);
    const uint8_t y[3] = {16, 126, 235}, chroma[3] = {128, 128, 128};
    uint8_t out[12];
    RowFor(true)(y, chroma, chroma, out, 3, 0, limited);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12),
              std::vector<uint8_t>({0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}));
}

TEST(RgbRows, RowsOfEveryLengthStopAtTheirEnd) {
    std::mt19937 random(5);
    const Factors f = FactorsOf(AVCOL_SPC_BT709, false);
    constexpr uint8_t kGuard = 0xa5;
    for (const int sx : {0, 1, 2})
        for (int n = 0; n <= 72; ++n) {
            std::vector<uint8_t> y(n), u((n >> sx) + 1), v(u.size());
            for (uint8_t& b : y) b = static_cast<uint8_t>(random());
            for (uint8_t& b : u) b = static_cast<uint8_t>(random());
            for (uint8_t& b : v) b = static_cast<uint8_t>(random());
            std::vector<uint8_t> expected(4 * n + 64, kGuard), got(expected);
            RowFor(false)(y.data(), u.data(), v.data(), expected.data(), n, sx, f);
            RowFor(true)(y.data(), u.data(), v.data(), got.data(), n, sx, f);
            EXPECT_TRUE(got == expected) << n << " pixels, sx " << sx;
            for (size_t k = 4 * n; k < got.size(); ++k) ASSERT_EQ(got[k], kGuard);
        }
}

// A part converted alone gives the pixels the whole picture gives there,
// and nothing outside it is written.
TEST(YuvToRgb, PartsAgreeWithTheWholePicture) {
    struct Layout {
        AVPixelFormat format;
        int width, height;
        QRect part;
    };
    const Layout layouts[] = {
        {AV_PIX_FMT_YUV420P, 101, 37, QRect(16, 5, 47, 21)},
        {AV_PIX_FMT_YUVJ420P, 64, 32, QRect(2, 1, 60, 30)},
        {AV_PIX_FMT_YUV422P, 70, 9, QRect(6, 3, 40, 6)},
        {AV_PIX_FMT_YUV444P, 33, 17, QRect(5, 2, 27, 14)},
        {AV_PIX_FMT_YUV411P, 48, 8, QRect(4, 0, 37, 8)},
        {AV_PIX_FMT_YUV440P, 40, 12, QRect(3, 3, 31, 7)},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.format);
        FramePtr f = NoisePicture(l.format, l.width, l.height, 3);
        ASSERT_TRUE(f);
        f->colorspace = AVCOL_SPC_BT709;
        media::RgbConverter whole;
        QImage all;
        ASSERT_TRUE(whole.Convert(f.get(), all));
        QImage part = media::NewRgbFrame(l.width, l.height);
        part.fill(qRgb(0x34, 0x56, 0x78));
        ASSERT_TRUE(media::YuvToRgb(f.get(), l.part, part, AVCOL_SPC_BT709, false));
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x)
                ASSERT_EQ(part.pixel(x, y),
                          l.part.contains(x, y) ? all.pixel(x, y) : qRgb(0x34, 0x56, 0x78))
                    << x << ", " << y;
    }
    // A part must start on a whole chroma sample across.
    FramePtr f = NoisePicture(AV_PIX_FMT_YUV420P, 32, 8, 4);
    QImage image = media::NewRgbFrame(32, 8);
    EXPECT_FALSE(media::YuvToRgb(f.get(), QRect(1, 0, 8, 8), image, AVCOL_SPC_BT709, false));
}

// Full-range pictures, marked either way, use the full range.
TEST(YuvToRgb, FullRangeByFormatOrMark) {
    FramePtr plain = NoisePicture(AV_PIX_FMT_YUV420P, 16, 2, 1);
    for (int p = 0; p < 3; ++p) std::memset(plain->data[p], p ? 128 : 255, plain->linesize[p]);
    FramePtr jpeg = NoisePicture(AV_PIX_FMT_YUVJ420P, 16, 2, 1);
    for (int p = 0; p < 3; ++p) std::memset(jpeg->data[p], p ? 128 : 8, jpeg->linesize[p]);
    QImage a = media::NewRgbFrame(16, 2), b = media::NewRgbFrame(16, 2);
    ASSERT_TRUE(media::YuvToRgb(plain.get(), QRect(0, 0, 16, 2), a, AVCOL_SPC_BT709, true));
    ASSERT_TRUE(media::YuvToRgb(jpeg.get(), QRect(0, 0, 16, 2), b, AVCOL_SPC_BT709, false));
    EXPECT_EQ(a.pixel(3, 0), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(3, 0), qRgb(8, 8, 8));
}

// A picture of colours inside the RGB cube comes back from RGB as it was
// decoded, give or take a level in a few samples: the parts the watermark
// converts show no edge against the rest of the picture.
TEST(YuvToRgb, RoundTripKeepsTheDecodedPicture) {
    constexpr int kWidth = 256, kHeight = 128;
    // Flat 2 x 2 blocks of random colours, a little luma texture inside.
    QImage source = media::NewRgbFrame(kWidth, kHeight);
    std::mt19937 random(8);
    std::vector<QRgb> blocks(kWidth / 2 * kHeight / 2);
    for (QRgb& b : blocks) b = random();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb b = blocks[y / 2 * (kWidth / 2) + x / 2];
            const int t = static_cast<int>(random() % 9) - 4;
            const auto c = [t](int v) { return std::clamp(v + t, 0, 255); };
            reinterpret_cast<QRgb*>(source.scanLine(y))[x] =
                qRgb(c(qRed(b)), c(qGreen(b)), c(qBlue(b)));
        }
    for (const AVColorSpace space : {AVCOL_SPC_BT709, AVCOL_SPC_BT470BG})
        for (const bool full : {false, true}) {
            SCOPED_TRACE(space);
            SCOPED_TRACE(full);
            FramePtr decoded = NoisePicture(AV_PIX_FMT_YUV420P, kWidth, kHeight, 1);
            FramePtr back = NoisePicture(AV_PIX_FMT_YUV420P, kWidth, kHeight, 2);
            const QRect all(0, 0, kWidth, kHeight);
            ASSERT_TRUE(media::RgbToYuv(source, all, decoded.get(), space, full));
            QImage rgb = media::NewRgbFrame(kWidth, kHeight);
            ASSERT_TRUE(media::YuvToRgb(decoded.get(), all, rgb, space, full));
            ASSERT_TRUE(media::RgbToYuv(rgb, all, back.get(), space, full));
            for (int p = 0; p < 3; ++p) {
                const int w = p ? kWidth / 2 : kWidth, h = p ? kHeight / 2 : kHeight;
                int changed = 0, worst = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const int d = std::abs(decoded->data[p][y * decoded->linesize[p] + x] -
                                               back->data[p][y * back->linesize[p] + x]);
                        changed += d != 0;
                        worst = std::max(worst, d);
                    }
                EXPECT_LE(worst, 1) << "plane " << p;
                EXPECT_LE(changed, w * h / 100) << "plane " << p;
            }
        }
}
