#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "layers/pixel/PixelOps.h"
#include "layers/pixel/SamplingPath.h"
#include "tests/layers/pixel/pixel_fixtures.h"

namespace {

// Every destination pixel mapped back into the picture, sampled and blended
// exactly as defined, with no shortcuts.
void ReferenceRotated(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                      BlendMode mode, Placement placement, double angle, int opacity, int x,
                      int y) {
    const int ws = colour.Width(), hs = colour.Height();
    const bool centred = placement == Placement::Centred;
    const int gx = centred ? (destination.Width() - ws) / 2 : x;
    const int gy = centred ? (destination.Height() - hs) / 2 : y;
    const double t = -angle * std::numbers::pi / 180;
    const double cosT = std::cos(t), sinT = std::sin(t);
    for (int Y = 0; Y < destination.Height(); ++Y) {
        for (int X = 0; X < destination.Width(); ++X) {
            const double u = 2 * (X - x) + 1, v = 2 * (Y - y) + 1;
            const double sx = (u * cosT - v * sinT - 1) / 2 + (x - gx);
            const double sy = (u * sinT + v * cosT - 1) / 2 + (y - gy);
            const double i = std::nearbyint(sx), j = std::nearbyint(sy);
            if (i < 0 || i >= ws || j < 0 || j >= hs) continue;
            const double fx = sx - i, fy = sy - j;
            const int i0 = static_cast<int>(i), j0 = static_cast<int>(j);
            const int i1 = std::min(i0 + 1, ws - 1), j1 = std::min(j0 + 1, hs - 1);
            auto sample = [&](const WorkBitmap& b, int k) {
                const double p00 = PixelAt(b, i0, j0)[k], p10 = PixelAt(b, i1, j0)[k];
                const double p01 = PixelAt(b, i0, j1)[k], p11 = PixelAt(b, i1, j1)[k];
                const double q0 = p00 + (p10 - p00) * fx;
                const double q1 = p01 + (p11 - p01) * fx;
                return std::clamp(static_cast<int>(std::nearbyint(q0 + (q1 - q0) * fy)), 0, 255);
            };
            Bgr out = PixelAt(destination, X, Y);
            for (int k = 0; k < 3; ++k) {
                const int c = BlendChannel(mode, sample(colour, k), out[k]);
                out[k] = BlendedChannel(out[k], c, sample(mask, k), opacity);
            }
            SetPixel(destination, X, Y, out);
        }
    }
}

// A 3 x 2 picture with a different value in every channel of every pixel.
WorkBitmap Asymmetric() {
    WorkBitmap b(3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) SetPixel(b, i, j, {11 + 40 * i + 120 * j, 5 + i + 3 * j, 250});
    return b;
}

TEST(RotatedMaskedBlend, ZeroDegreesOfAFullSizePictureIsThePlainBlend) {
    std::mt19937 rng(4);
    const WorkBitmap colour = RandomBitmap(23, 17, rng);
    const WorkBitmap mask = RandomMask(23, 17, rng);
    const WorkBitmap start = RandomBitmap(23, 17, rng);
    for (auto [cx, cy] : {std::pair{11, 8}, {0, 0}, {-40, 90}, {22, 16}}) {
        WorkBitmap turned = start, plain = start;
        RotatedMaskedBlend(colour, mask, turned, 0.0, 200, cx, cy);
        MaskedBlend(colour, mask, plain, 200, 0, 0);
        EXPECT_TRUE(turned == plain) << "centre " << cx << ", " << cy;
    }
}

TEST(RotatedMaskedBlend, QuarterTurnClockwiseLandsWhereTheMappingSays) {
    // 7 x 7 destination, picture centred at gx = 2, gy = 2, turned about
    // (3, 3): destination (X, Y) samples picture (Y - 2, 3 - X), so picture
    // pixel (i, j) lands on (3 - j, 2 + i): its top row becomes the right
    // column, read downwards.
    const WorkBitmap colour = Asymmetric();
    const WorkBitmap mask = Filled(3, 2, {255, 255, 255});
    WorkBitmap destination(7, 7);
    RotatedMaskedBlend(colour, mask, destination, 90.0, 255, 3, 3);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int i = y - 2, j = 3 - x;
            Bgr want{0, 0, 0};
            if (i >= 0 && i < 3 && j >= 0 && j < 2) {
                // Full coverage over black: floor(255 c / 256) = c - 1.
                for (int k = 0; k < 3; ++k) want[k] = PixelAt(colour, i, j)[k] - 1;
            }
            EXPECT_EQ(PixelAt(destination, x, y), want) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(RotatedMaskedBlend, ClampedNeighboursAndExtrapolationRoundAndClamp) {
    // cos t = 0.8, sin t = -0.6 on a 5 x 5 destination about (2, 2), 2 x 2
    // picture at gx = gy = 1: sx = 0.4 u + 0.3 v + 0.5, sy = -0.3 u + 0.4 v + 0.5.
    WorkBitmap colour(2, 2);
    SetPixel(colour, 0, 0, {100, 20, 200});
    SetPixel(colour, 1, 0, {250, 10, 100});
    SetPixel(colour, 0, 1, {50, 40, 0});
    SetPixel(colour, 1, 1, {0, 200, 150});
    const WorkBitmap mask = Filled(2, 2, {255, 255, 255});
    WorkBitmap destination = Filled(5, 5, {33, 33, 33});
    const double angle = std::asin(0.6) * 180 / std::numbers::pi;
    RotatedMaskedBlend(colour, mask, destination, angle, 255, 2, 2);
    struct Expected {
        int x, y;
        Bgr sampled, blended;  // blended = 33 + floor(255 (sampled - 33) / 256)
    };
    const Expected cases[] = {
        // (i, j) = (0, 0), fx = -0.2, fy = 0.4: extrapolates along x, e.g.
        // red 200 + (100 - 200)(-0.2) = 220 and 0 + 150 (-0.2) = -30, then 120.
        {1, 1, {66, 16, 120}, {65, 16, 119}},
        // (1, 0), fx = -0.4, fy = -0.2, column 2 clamped to 1: extrapolates
        // along y to 300 (clamped to 255), -28 (clamped to 0) and 90.
        {2, 1, {255, 0, 90}, {254, 0, 89}},
        // (0, 1), fx = 0.4, fy = 0.2, row 2 clamped to 1.
        {1, 2, {30, 104, 60}, {30, 103, 59}},
        // (1, 1), both neighbours clamped: the pixel itself.
        {2, 2, {0, 200, 150}, {0, 199, 149}},
    };
    for (const Expected& e : cases)
        EXPECT_EQ(PixelAt(destination, e.x, e.y), e.blended) << e.x << ", " << e.y;
    // (0, 0) maps to sx = -1.6: outside, left alone, as are all other pixels.
    int untouched = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) untouched += PixelAt(destination, x, y) == Bgr{33, 33, 33};
    EXPECT_EQ(untouched, 25 - 4);
}

TEST(RotatedModeBlend, CornerPlacementPutsTheCornerAtThePointAndTurnsAboutIt) {
    const WorkBitmap colour = Asymmetric();
    const WorkBitmap mask = Filled(3, 2, {255, 255, 255});
    const WorkBitmap start = Filled(9, 8, {1, 1, 1});

    WorkBitmap unturned = start, plain = start;
    RotatedModeBlend(colour, mask, unturned, BlendMode::Normal, Placement::Corner, 0.0, 255, 4, 1);
    WorkBitmap copy = colour;
    ModeBlend(copy, mask, plain, BlendMode::Normal, 255, 4, 1);
    EXPECT_TRUE(unturned == plain);

    // A quarter turn clockwise about the corner (4, 1): the top edge now
    // points down from the corner and the left edge points left, so picture
    // pixel (i, j) lands on (4 - 1 - j, 1 + i).
    WorkBitmap turned = start;
    RotatedModeBlend(colour, mask, turned, BlendMode::Normal, Placement::Corner, 90.0, 255, 4, 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            const int i = y - 1, j = 3 - x;
            Bgr want{1, 1, 1};
            if (i >= 0 && i < 3 && j >= 0 && j < 2) {
                for (int k = 0; k < 3; ++k)
                    want[k] = BlendedChannel(1, PixelAt(colour, i, j)[k], 255, 255);
            }
            EXPECT_EQ(PixelAt(turned, x, y), want) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST(RotatedModeBlend, ModeCombinesTheSampledColourWithTheDestination) {
    // Difference of a colour with itself is black, whatever the turn.
    const WorkBitmap colour = Filled(6, 6, {90, 40, 200});
    const WorkBitmap mask = Filled(6, 6, {255, 255, 255});
    WorkBitmap destination = Filled(6, 6, {90, 40, 200});
    RotatedModeBlend(colour, mask, destination, BlendMode::Difference, Placement::Centred, 30.0,
                     255, 3, 3);
    EXPECT_EQ(PixelAt(destination, 3, 3), (Bgr{0, 0, 0}));
    EXPECT_EQ(PixelAt(destination, 2, 2), (Bgr{0, 0, 0}));
}

using pixel_detail::SamplingPath;

// Every evaluation path this processor runs; each must give the reference's
// bytes.
class EverySamplingPath : public testing::TestWithParam<SamplingPath> {
  protected:
    void SetUp() override {
        if (!pixel_detail::IsAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
    }
};

// Many angles, sizes, centres, modes and both placements. Smooth pictures put
// many samples close to a half, where a cheaper evaluation would round
// differently.
TEST_P(EverySamplingPath, MatchesReferenceOverManyTurns) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> size(1, 48), mode(0, 8), opacity(0, 255);
    std::uniform_real_distribution<double> anyAngle(-400.0, 400.0);
    const double angles[] = {0.0,  90.0,  180.0, 270.0, -90.0, 45.0,   30.0,   60.0,
                             1e-9, -1e-7, 359.9, 720.0, 7.5,   -135.0, 3600.5, 12.25};
    for (int round = 0; round < 400; ++round) {
        const int ws = size(rng), hs = size(rng), wd = size(rng) + 8, hd = size(rng) + 8;
        const WorkBitmap colour = RandomBitmap(ws, hs, rng, round % 2 == 0);
        const WorkBitmap mask =
            round % 3 == 0 ? RandomBitmap(ws, hs, rng, true) : RandomMask(ws, hs, rng);
        const WorkBitmap start = RandomBitmap(wd, hd, rng);
        const double angle = round < 160 ? angles[round % 16] : anyAngle(rng);
        const auto placement = round % 4 == 1 ? Placement::Corner : Placement::Centred;
        std::uniform_int_distribution<int> px(-ws - 4, wd + 4), py(-hs - 4, hd + 4);
        const int x = px(rng), y = py(rng);
        const int o = round % 5 == 0 ? 255 : opacity(rng);
        const auto m = round % 3 == 2 ? static_cast<BlendMode>(mode(rng)) : BlendMode::Normal;

        WorkBitmap actual = start, expected = start;
        ReferenceRotated(colour, mask, expected, m, placement, angle, o, x, y);
        pixel_detail::RotatedModeBlendUsing(GetParam(), colour, mask, actual, m, placement, angle,
                                            o, x, y);
        ASSERT_TRUE(actual == expected)
            << "round " << round << ": " << ws << "x" << hs << " onto " << wd << "x" << hd
            << ", angle " << angle << ", at " << x << ", " << y << ", mode " << static_cast<int>(m);
    }
}

TEST_P(EverySamplingPath, LargeSmoothPictureMatchesReference) {
    // Many samples per turn, so that float-versus-double rounding near
    // halves would show.
    std::mt19937 rng(21);
    const WorkBitmap colour = RandomBitmap(150, 110, rng, true);
    const WorkBitmap mask = RandomBitmap(150, 110, rng, true);
    const WorkBitmap start = RandomBitmap(160, 120, rng);
    for (double angle : {17.0, 30.0, 45.0, 61.3, 123.4, -33.3}) {
        WorkBitmap actual = start, expected = start;
        ReferenceRotated(colour, mask, expected, BlendMode::Normal, Placement::Centred, angle, 255,
                         80, 60);
        pixel_detail::RotatedModeBlendUsing(GetParam(), colour, mask, actual, BlendMode::Normal,
                                            Placement::Centred, angle, 255, 80, 60);
        ASSERT_TRUE(actual == expected) << "angle " << angle;
    }
}

// The general route onto a frame: a 24-bit copy of the whole frame is
// blended and copied back.
QImage ThroughWorkingCopy(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
                          const QImage& frame, BlendMode mode, Placement placement, double angle,
                          int opacity, int x, int y) {
    WorkBitmap copy(frame);
    pixel_detail::RotatedModeBlendUsing(path, colour, mask, copy, mode, placement, angle, opacity,
                                        x, y);
    QImage out = frame.copy();
    copy.CopyTo(out);
    return out;
}

// Byte for byte, including the fourth byte of 32-bit pixels.
bool SameBytes(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    const size_t bytes = static_cast<size_t>(a.width()) * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0) return false;
    return true;
}

QImage RandomFrame(int width, int height, std::mt19937& rng) {
    return RandomBitmap(width, height, rng).ToImage();
}

// A tiled plane as the tiled layers lay it: `side` x `side`, tiles of the
// picture every (size + gap) pixels.
std::pair<WorkBitmap, WorkBitmap> Plane(const WorkBitmap& colour, const WorkBitmap& mask, int side,
                                        int gap) {
    std::pair<WorkBitmap, WorkBitmap> plane{WorkBitmap(side, side), WorkBitmap(side, side)};
    TileFill(colour, plane.first, gap);
    TileFill(mask, plane.second, gap);
    return plane;
}

// An RGB32 frame is blended in place; the result must be the general
// route's, byte for byte, for the tiled planes of both tiled layers (twice
// the frame width, and the frame's diagonal) and for a picture turned about
// its corner.
TEST_P(EverySamplingPath, OntoAFrameInPlaceMatchesTheWorkingCopy) {
    std::mt19937 rng(31);
    const WorkBitmap tile = RandomBitmap(13, 7, rng, true);
    const WorkBitmap tileMask = RandomMask(13, 7, rng);
    const QImage frame = RandomFrame(90, 50, rng);
    struct Case {
        int side, gap;  // side 0: the tile itself, not a plane
        double angle;
        int opacity;
        BlendMode mode;
        Placement placement;
        int x, y;
    };
    const Case cases[] = {
        {180, 0, 30, 160, BlendMode::Normal, Placement::Centred, 45, 25},
        {180, 9, 45, 255, BlendMode::Normal, Placement::Centred, 45, 25},
        {180, 40, 400, 90, BlendMode::Normal, Placement::Centred, 45, 25},
        {103, 4, -30, 230, BlendMode::Multiply, Placement::Centred, 45, 25},
        {103, 0, -7.5, 255, BlendMode::Screen, Placement::Centred, 45, 25},
        {103, 2, -200, 128, BlendMode::Difference, Placement::Centred, 10, 40},
        {0, 0, -30, 200, BlendMode::Exclusion, Placement::Corner, 80, 20},
        {0, 0, 123.4, 255, BlendMode::LinearBurn, Placement::Corner, -5, 10},
        {0, 0, 90, 0, BlendMode::LinearDodge, Placement::Corner, 30, 30},
    };
    for (const Case& c : cases) {
        const auto [colour, mask] =
            c.side > 0 ? Plane(tile, tileMask, c.side, c.gap) : std::pair{tile, tileMask};
        const QImage expected = ThroughWorkingCopy(GetParam(), colour, mask, frame, c.mode,
                                                   c.placement, c.angle, c.opacity, c.x, c.y);
        QImage actual = frame.copy();
        pixel_detail::RotatedModeBlendUsing(GetParam(), colour, mask, actual, c.mode, c.placement,
                                            c.angle, c.opacity, c.x, c.y);
        EXPECT_TRUE(SameBytes(actual, expected))
            << "side " << c.side << ", gap " << c.gap << ", angle " << c.angle << ", opacity "
            << c.opacity << ", mode " << static_cast<int>(c.mode);
    }

    // Rows longer than the pixels: the blend keeps to the row stride and
    // leaves the padding alone.
    const auto [colour, mask] = Plane(tile, tileMask, 180, 5);
    constexpr int kStride = 90 * 4 + 12;
    std::vector<uchar> padded(static_cast<size_t>(kStride) * 50, 0xa5);
    QImage actual(padded.data(), 90, 50, kStride, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y) std::memcpy(actual.scanLine(y), frame.constScanLine(y), 90 * 4);
    pixel_detail::RotatedModeBlendUsing(GetParam(), colour, mask, actual, BlendMode::Normal,
                                        Placement::Centred, 30, 200, 45, 25);
    EXPECT_TRUE(
        SameBytes(actual, ThroughWorkingCopy(GetParam(), colour, mask, frame, BlendMode::Normal,
                                             Placement::Centred, 30, 200, 45, 25)));
    for (int y = 0; y < 50; ++y)
        for (int k = 90 * 4; k < kStride; ++k) ASSERT_EQ(padded[y * kStride + k], 0xa5) << y;
}

TEST(RotatedModeBlend, FramesOfOtherFormatsGoThroughTheWorkingCopy) {
    // The working copy's write-back makes every 32-bit pixel opaque, turned
    // picture or not; these formats keep that.
    std::mt19937 rng(5);
    const WorkBitmap colour = RandomBitmap(40, 30, rng, true);
    const WorkBitmap mask = RandomMask(40, 30, rng);
    QImage translucent(50, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            translucent.setPixel(x, y,
                                 qRgba(rng() & 0xff, rng() & 0xff, rng() & 0xff, rng() & 0xff));
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        const QImage frame = translucent.convertToFormat(format);
        WorkBitmap copy(frame);
        RotatedModeBlend(colour, mask, copy, BlendMode::Darken, Placement::Centred, 30, 210, 25,
                         20);
        QImage expected = frame.copy();
        copy.CopyTo(expected);
        QImage actual = frame.copy();
        RotatedModeBlend(colour, mask, actual, BlendMode::Darken, Placement::Centred, 30, 210, 25,
                         20);
        EXPECT_TRUE(SameBytes(actual, expected)) << "format " << format;
    }
}

INSTANTIATE_TEST_SUITE_P(RotatedModeBlend, EverySamplingPath,
                         testing::Values(SamplingPath::Exact, SamplingPath::Sse2,
                                         SamplingPath::Avx2, SamplingPath::Avx512),
                         [](const testing::TestParamInfo<SamplingPath>& info) {
                             switch (info.param) {
                                 case SamplingPath::Exact:
                                     return "Exact";
                                 case SamplingPath::Sse2:
                                     return "Sse2";
                                 case SamplingPath::Avx2:
                                     return "Avx2";
                                 case SamplingPath::Avx512:
                                     return "Avx512";
                             }
                             return "Unknown";
                         });

}  // namespace
