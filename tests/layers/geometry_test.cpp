#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layers/Geometry.h"

TEST(Rounding, NearestWithHalvesToEven) {
    const struct {
        double in;
        double out;
    } cases[] = {{0.5, 0},   {1.5, 2},   {2.5, 2},    {127.5, 128}, {-0.5, 0},
                 {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},  {-7.6, -8}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    EXPECT_EQ(FloatToFixed(0.5 / 65536.0), 0);
    EXPECT_EQ(FloatToFixed(1.5 / 65536.0), 2);
    EXPECT_EQ(FloatToFixed(-1.0), -65536);
}

TEST(PointAngle, MeasuredFromDownwardsTowardsRight) {
    const struct {
        double dx, dy, degrees;
    } cases[] = {
        {0, 1, 0.0057},     // straight down: x difference nudged to +1e-4
        {1, 0, 89.9943},    // right
        {0, -1, 180.0057},  // up: x nudged to -1e-4
        {-1, 0, 269.9943},  // left: y difference nudged to -1e-4
        {1, 1, 45},        {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PointAngle(10, 20, 10 + c.dx, 20 + c.dy), c.degrees, 1e-3)
            << c.dx << "," << c.dy;
}

TEST(PointInBox, StrictInsideWithTinyMargin) {
    EXPECT_TRUE(PointInBox(0, 0, 10, 10, 5, 5));
    EXPECT_TRUE(PointInBox(10, 10, 0, 0, 0, 10));  // corners in either order; edge within 1e-9
    EXPECT_FALSE(PointInBox(0, 0, 10, 10, 10.001, 5));
    EXPECT_FALSE(PointInBox(0, 0, 10, 10, 5, -0.001));
    EXPECT_NEAR(PointDistance(1, 2, 4, 6), 5.0, 1e-12);
}

TEST(Geometry, MinXAndMinYOfFixedPoints) {
    const std::vector<TFixedPoint> points{{FloatToFixed(3.5), FloatToFixed(-2)},
                                          {FloatToFixed(-1.25), FloatToFixed(7)}};
    EXPECT_DOUBLE_EQ(MinX(points), -1.25);
    EXPECT_DOUBLE_EQ(MinY(points), -2);
}

TEST(RotatePoint, PositiveAnglesTurnCounterClockwiseOnTheScreen) {
    const TFixedPoint origin{FloatToFixed(10), FloatToFixed(10)};
    // A point to the right of the origin goes up the screen (smaller y).
    const TFixedPoint p = RotatePoint({FloatToFixed(20), FloatToFixed(10)}, origin, 90);
    EXPECT_EQ(p.X, FloatToFixed(10));
    EXPECT_EQ(p.Y, FloatToFixed(0));
    // 30 degrees: (10 + 10 cos 30, 10 - 10 sin 30), to the nearest 16.16 unit.
    const TFixedPoint q = RotatePoint({FloatToFixed(20), FloatToFixed(10)}, origin, 30);
    EXPECT_EQ(q.X, FloatToFixed(10 + 10 * std::cos(std::numbers::pi / 6)));
    EXPECT_EQ(q.Y, FloatToFixed(5));
}
