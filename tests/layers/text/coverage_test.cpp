#include <gtest/gtest.h>

#include "layers/text/Coverage.h"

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

    // Clipping keeps the coverage of the pixels inside the clip.
    Outline slanted;
    slanted.points = {{1.3, 0.2}, {17.7, 4.9}, {9.1, 18.6}};
    slanted.CloseContour();
    const Coverage whole = Rasterise(slanted, FillRule::EvenOdd, QRect(0, 0, 20, 20));
    const QRect part(6, 5, 7, 6);
    const Coverage clipped = Rasterise(slanted, FillRule::EvenOdd, part);
    EXPECT_EQ(clipped.area, part);
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            EXPECT_EQ(At(clipped, x, y), At(whole, x, y)) << x << "," << y;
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
