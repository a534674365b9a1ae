#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layers/text/Coverage.h"
#include "layers/text/TextInk.h"

using namespace text;

namespace {

Outline Square(double left, double top, double size, bool clockwise = true) {
    Outline o;
    o.points = {{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}};
    if (!clockwise) std::reverse(o.points.begin(), o.points.end());
    o.CloseContour();
    return o;
}

int At(const Coverage& c, int x, int y) {
    return c.At(x, y);
}

}  // namespace

TEST(Coverage, CountsEightByEightSamplesPerPixel) {
    const QRect clip(0, 0, 20, 20);
    const Coverage aligned = Rasterise(Square(2, 3, 4), FillRule::EvenOdd, clip);
    EXPECT_EQ(aligned.area, QRect(2, 3, 4, 4));
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 6; ++x) EXPECT_EQ(At(aligned, x, y), 255);

    // Half a pixel off: edge pixels hold 32 of 64 samples, corners 16.
    const Coverage half = Rasterise(Square(2.5, 3.5, 4), FillRule::EvenOdd, clip);
    EXPECT_EQ(At(half, 2, 5), 128);
    EXPECT_EQ(At(half, 4, 3), 128);
    EXPECT_EQ(At(half, 2, 3), 64);
    EXPECT_EQ(At(half, 4, 5), 255);
    EXPECT_EQ(At(half, 6, 7), 64);

    // A moved outline samples as the outline laid out there.
    const Coverage moved = Rasterise(Square(0, 0, 4), FillRule::EvenOdd, clip, QPointF(2.5, 3.5));
    EXPECT_EQ(moved.area, half.area);
    EXPECT_EQ(moved.values, half.values);
    ASSERT_EQ(moved.runs.size(), half.runs.size());
    for (size_t i = 0; i < half.runs.size(); ++i) {
        EXPECT_EQ(moved.runs[i].x, half.runs[i].x);
        EXPECT_EQ(moved.runs[i].y, half.runs[i].y);
    }
}

TEST(Coverage, FillRulesAndClipping) {
    // Even-odd makes a hole whatever the orientations; convex pieces unite.
    for (bool clockwise : {true, false}) {
        Outline nested = Square(0, 0, 10);
        nested.Append(Square(3, 3, 4, clockwise));
        const QRect clip(0, 0, 10, 10);
        EXPECT_EQ(At(Rasterise(nested, FillRule::EvenOdd, clip), 5, 5), 0);
        EXPECT_EQ(At(Rasterise(nested, FillRule::EvenOdd, clip), 1, 5), 255);
        EXPECT_EQ(At(Rasterise(nested, FillRule::ConvexPieces, clip), 5, 5), 255);
    }
    // Overlapping pieces count each sample once.
    Outline overlapping = Square(0.5, 0, 2);
    overlapping.Append(Square(1, 0, 2));
    const Coverage united = Rasterise(overlapping, FillRule::ConvexPieces, QRect(0, 0, 4, 4));
    EXPECT_EQ(At(united, 0, 1), 128);
    EXPECT_EQ(At(united, 1, 1), 255);
    EXPECT_EQ(At(united, 2, 1), 255);
    EXPECT_EQ(At(united, 3, 1), 0);

    // Clipping keeps the coverage of the pixels inside the clip, also where
    // the outline goes on past the clip's right edge many pixels after its
    // last crossing inside.
    Outline slanted;
    slanted.points = {{1.3, 0.2}, {47.7, 4.9}, {9.1, 18.6}};
    slanted.CloseContour();
    const Coverage whole = Rasterise(slanted, FillRule::EvenOdd, QRect(0, 0, 50, 20));
    for (const QRect part : {QRect(6, 5, 7, 6), QRect(0, 1, 30, 12), QRect(-9, 2, 33, 8)}) {
        const Coverage clipped = Rasterise(slanted, FillRule::EvenOdd, part);
        EXPECT_EQ(clipped.area, part.intersected(QRect(1, 0, 47, 19)));
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                EXPECT_EQ(At(clipped, x, y), At(whole, x, y)) << x << "," << y;
    }
    EXPECT_EQ(At(whole, 25, 6), 255);
}

TEST(Coverage, StrokeIsABandAlongEveryContour) {
    // A 2-pixel pen along a square through pixel boundaries covers one pixel
    // each side of the line; mixed orientations still unite.
    Outline both = Square(5, 5, 10);
    both.Append(Square(25, 5, 10, false));
    const Coverage band =
        Rasterise(StrokeOutline(both, 2), FillRule::ConvexPieces, QRect(0, 0, 40, 20));
    for (int offset : {0, 20}) {
        EXPECT_EQ(At(band, offset + 4, 10), 255);
        EXPECT_EQ(At(band, offset + 5, 10), 255);
        EXPECT_EQ(At(band, offset + 3, 10), 0);
        EXPECT_EQ(At(band, offset + 6, 10), 0);
        EXPECT_EQ(At(band, offset + 10, 10), 0);
        // Outside the corner a quarter disc of the pen: about 79 % of the
        // pixel (a bevel would give half of it, a mitre all).
        EXPECT_GT(At(band, offset + 4, 4), 180);
        EXPECT_LT(At(band, offset + 4, 4), 220);
        EXPECT_EQ(At(band, offset + 3, 3), 0);
    }
}

namespace {

// The pen's coverage the plain way: every sample line of the clip against
// every piece, the span of each piece set sample by sample.
std::vector<int> EveryPieceSampled(const Outline& band, const QRect& clip, QPointF offset) {
    std::vector<int> counts(static_cast<size_t>(clip.width() * clip.height()), 0);
    const int64_t firstColumn = int64_t{clip.left()} * 8, endColumn = (clip.right() + 1) * 8LL;
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        for (int s = 0; s < 8; ++s) {
            const double sy = y + (s + 0.5) / 8;
            std::vector<bool> covered(static_cast<size_t>(endColumn - firstColumn), false);
            uint32_t begin = 0;
            for (uint32_t end : band.ends) {
                double top = 1e300, bottom = -1e300, left = 1e300, right = -1e300;
                for (uint32_t i = begin; i < end; ++i) {
                    const QPointF a = band.points[i] + offset;
                    const QPointF b = band.points[i + 1 < end ? i + 1 : begin] + offset;
                    if (a.y() == b.y()) continue;
                    top = std::min({top, a.y(), b.y()});
                    bottom = std::max({bottom, a.y(), b.y()});
                }
                const int firstSub = std::max(0, static_cast<int>(std::ceil((top - y) * 8 - 0.5)));
                const int lastSub =
                    std::min(8, static_cast<int>(std::ceil((bottom - y) * 8 - 0.5)));
                for (uint32_t i = begin; i < end && s >= firstSub && s < lastSub; ++i) {
                    const QPointF a = band.points[i] + offset;
                    const QPointF b = band.points[i + 1 < end ? i + 1 : begin] + offset;
                    if (a.y() == b.y()) continue;
                    const QPointF& t = a.y() < b.y() ? a : b;
                    const QPointF& u = a.y() < b.y() ? b : a;
                    if (sy < t.y() || sy >= u.y()) continue;
                    const double x = t.x() + (sy - t.y()) * ((u.x() - t.x()) / (u.y() - t.y()));
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                begin = end;
                if (!(left < right)) continue;
                const auto k0 = static_cast<int64_t>(std::ceil(left * 8 - 0.5));
                const auto k1 = static_cast<int64_t>(std::ceil(right * 8 - 0.5));
                for (int64_t k = std::max(k0, firstColumn); k < std::min(k1, endColumn); ++k)
                    covered[static_cast<size_t>(k - firstColumn)] = true;
            }
            for (size_t k = 0; k < covered.size(); ++k)
                if (covered[k])
                    ++counts[static_cast<size_t>(y - clip.top()) * clip.width() + k / 8];
        }
    }
    for (int& c : counts) c = (c * 255 + 32) / 64;
    return counts;
}

// Text-like contours: a star with sharp points, a polygonal ring and a
// two-point contour, partly left of and below x = 0.
Outline Glyphs() {
    Outline o;
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 ? 7 : 20, a = k * std::numbers::pi / 5;
        o.points.push_back({-4 + r * std::sin(a), 22 - r * std::cos(a)});
    }
    o.CloseContour();
    for (int k = 0; k < 40; ++k) {
        const double a = k * std::numbers::pi / 20;
        o.points.push_back({40.3 + 11.7 * std::cos(a), 43.1 + 9.2 * std::sin(a)});
    }
    o.CloseContour();
    o.points.insert(o.points.end(), {{20.5, 3.25}, {33, 9.75}});
    o.CloseContour();
    return o;
}

}  // namespace

TEST(Coverage, ThickPensCoverTheClipAsSamplingEveryPieceDoes) {
    // The pen's coverage, whether sampled span by span or known to cover
    // the whole clip, is the same as that of every piece sampled alone: at
    // the frame, and at a clip far off where a wide pen's edge crosses it.
    const Outline glyphs = Glyphs();
    for (const QRect clip : {QRect(0, 0, 64, 48), QRect(1520, -20, 72, 40)}) {
        for (int width : {1, 40, 3000, 10000}) {
            for (QPointF offset : {QPointF(), QPointF(0.3, -0.45)}) {
                SCOPED_TRACE(testing::Message() << "clip x " << clip.x() << ", width " << width
                                                << ", offset " << offset.x());
                const Shape shape = MakeShape(glyphs, width, {{0, qRgb(255, 0, 0)}});
                const Coverage band = RasteriseShape(shape, clip, offset).band;
                const std::vector<int> expected = EveryPieceSampled(shape.band, clip, offset);
                int differing = 0, covered = 0;
                for (int y = clip.top(); y <= clip.bottom(); ++y)
                    for (int x = clip.left(); x <= clip.right(); ++x) {
                        const int e = expected[static_cast<size_t>((y - clip.top()) * clip.width() +
                                                                   (x - clip.left()))];
                        differing += band.At(x, y) != e;
                        covered += e == 255;
                    }
                EXPECT_EQ(differing, 0);
                EXPECT_TRUE(clip.contains(band.area) || band.IsEmpty());
                // The wide pens cover the frame, and the edge of the
                // 3000-pixel one crosses the far clip.
                const int all = clip.width() * clip.height();
                if (width >= 3000 && clip.x() == 0) {
                    EXPECT_EQ(covered, all);
                }
                if (width == 3000 && clip.x() != 0) {
                    EXPECT_GT(covered, 0);
                    EXPECT_LT(covered, all);
                }
            }
        }
    }
}

TEST(Coverage, BlendsByAlphaTimesCoverage) {
    Coverage c;
    c.area = QRect(1, 0, 3, 1);
    c.runs = {{0, 1, 3, 0}};
    c.values = {255, 128, 0};
    QImage image(5, 1, QImage::Format_RGB32);
    image.fill(qRgb(0, 100, 255));
    BlendCoverage(c, qRgba(200, 200, 200, 128), image, QPoint(0, 0));
    // a = 128 at full coverage, round(128 x 128 / 255) = 64 at half.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 100, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(100, 150, 227));
    EXPECT_EQ(image.pixel(2, 0), qRgb(50, 125, 241));
    EXPECT_EQ(image.pixel(3, 0), qRgb(0, 100, 255));

    // The same blend onto a 24-bit bitmap whose pixel (0, 0) is at (1, 0).
    WorkBitmap bitmap(4, 1);
    BlendCoverage(c, qRgba(200, 200, 200, 255), bitmap, QPoint(1, 0));
    EXPECT_EQ(bitmap.Row(0)[0], 200);
    EXPECT_EQ(bitmap.Row(0)[3], 100);
    EXPECT_EQ(bitmap.Row(0)[6], 0);
}
