/*
 * Checks the polyline geometry behind shape layers, working in pixel coordinates as QPointF.
 * SmoothCurve must return nothing for fewer than three points and halve curve pieces until they
 * are flat, with point counts fixed by that rule. EllipsePolygon must start at the right midpoint,
 * close on itself and run counter-clockwise on screen. TurnAbout must agree with RotatePoint to
 * the last bit. ArrowHead must place its barbs at 60 degrees from the backward direction, clamp
 * its size and skip repeated end points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layers/shape/ShapeGeometry.h"

namespace {

// Turns pixel coordinates into fixed-point points, which the geometry functions take as input.
std::vector<TFixedPoint> Pixels(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

// Uses QPointF's operator== through std::find.
bool Contains(const ShapePolyline& line, QPointF p) {
    return std::find(line.begin(), line.end(), p) != line.end();
}

}  // namespace

// Fewer than three points gives an empty result, not a straight line.
TEST(SmoothCurve, NeedsThreePoints) {
    EXPECT_TRUE(SmoothCurve({}).empty());
    EXPECT_TRUE(SmoothCurve(Pixels({{0, 0}})).empty());
    EXPECT_TRUE(SmoothCurve(Pixels({{0, 0}, {100, 50}})).empty());
}

// One quadratic piece: every halving quarters |x0 + x2 - 2 x1| + |y0 + y2 -
// 2 y1|, and halving stops only once it is below 1, so the number of
// emitted points follows from the first piece's value.
TEST(SmoothCurve, HalvesEachPieceUntilItIsFlat) {
    struct Case {
        double controlY;  // the curve (0, 0), (scale, controlY), (2 scale, 0)
        double scale;
        size_t points;
    };
    const Case cases[] = {
        {0.4999, 1, 2},  // 0.9998: flat at once
        {0.5, 1, 3},     // exactly 1 is not below 1
        {2, 1, 5},       // 4 -> 1 -> 0.25
        {100, 50, 17},   // (0,0) (50,100) (100,0): 200 -> 50 -> 12.5 -> 3.125 -> 0.78
    };
    for (const Case& c : cases) {
        const double s = c.scale;
        const double cy = c.controlY;
        const auto curve = SmoothCurve(Pixels({{0, 0}, {s, cy}, {2 * s, 0}}));
        ASSERT_EQ(curve.size(), c.points) << c.controlY;
        EXPECT_EQ(curve.front(), QPointF(0, 0));
        EXPECT_EQ(curve.back(), QPointF(2 * s, 0));
        if (c.points > 2) {
            // The first halving is at the parameter 1/2: (p0 + 2 p1 + p2) / 4.
            EXPECT_EQ(curve[c.points / 2], QPointF(s, FixedToFloat(FloatToFixed(cy)) / 2));
        }
    }
}

TEST(SmoothCurve, InnerPiecesEndHalfwayToTheNextPoint) {
    const auto curve = SmoothCurve(Pixels({{0, 0}, {100, 0}, {100, 100}, {200, 100}}));
    EXPECT_EQ(curve.front(), QPointF(0, 0));
    // With four points the inner pieces meet halfway between the middle control points: between
    // (100, 0) and (100, 100) that is (100, 50).
    EXPECT_TRUE(Contains(curve, QPointF(100, 50)));
    EXPECT_EQ(curve.back(), QPointF(200, 100));
    for (QPointF p : curve) {
        // Every point lies in the hull of the control polygon.
        EXPECT_GE(p.x(), 0);
        EXPECT_LE(p.x(), 200);
        EXPECT_GE(p.y(), 0);
        EXPECT_LE(p.y(), 100);
    }
}

TEST(EllipsePolygon, RunsCounterClockwiseFromTheRightMidpoint) {
    for (auto [a, b] : {std::pair{QPointF(10, 20), QPointF(110, 80)},
                        std::pair{QPointF(110, 80), QPointF(10, 20)}}) {
        // Either corner order gives the same ellipse, with centre (60, 50) and radii 50 and 30.
        const auto polygon = EllipsePolygon(a, b);
        ASSERT_GT(polygon.size(), 8u);
        EXPECT_EQ(polygon.front(), QPointF(110, 50));
        EXPECT_EQ(polygon.back(), polygon.front());
        // Screen y grows downwards, so a smaller y is up. Going up from the right midpoint, then
        // top, left and bottom, is counter-clockwise as seen.
        EXPECT_LT(polygon[1].y(), 50);  // upwards on the screen first
        const auto top = std::find(polygon.begin(), polygon.end(), QPointF(60, 20));
        const auto left = std::find(polygon.begin(), polygon.end(), QPointF(10, 50));
        const auto bottom = std::find(polygon.begin(), polygon.end(), QPointF(60, 80));
        ASSERT_NE(bottom, polygon.end());
        EXPECT_TRUE(top < left && left < bottom);
        for (QPointF p : polygon) {
            // Each point is checked against the ellipse equation after scaling by the radii.
            const double u = (p.x() - 60) / 50, v = (p.y() - 50) / 30;
            EXPECT_NEAR(u * u + v * v, 1.0, 1e-3);
        }
    }
}

TEST(TurnAbout, TurnsCounterClockwiseAndRoundsLikeRotatePoint) {
    auto corners = RectangleCorners({10, 10}, {110, 60});
    // A quarter turn of the 100 x 50 rectangle about its centre (60, 35) gives a 50 x 100 box
    // about the same centre.
    TurnAbout(corners, {60, 35}, 90);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (QPointF p : corners) {
        minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
    }
    EXPECT_EQ(minX, 35);
    EXPECT_EQ(maxX, 85);
    EXPECT_EQ(minY, -15);
    EXPECT_EQ(maxY, 85);
    // The only corner that lands on (35, -15) is (110, 10): 50 right of and 25 above the centre,
    // it ends 25 left of and 50 above.
    EXPECT_EQ(corners[1], QPointF(35, -15));  // the right-hand corner goes up

    const TFixedPoint p{FloatToFixed(123.456), FloatToFixed(-7.25)};
    const TFixedPoint o{FloatToFixed(40.5), FloatToFixed(60.125)};
    ShapePolyline turned{ToPixels(p)};
    // Fractional coordinates and an odd angle: turning in pixels must equal RotatePoint in fixed
    // point after conversion.
    TurnAbout(turned, ToPixels(o), 37);
    EXPECT_EQ(turned[0], ToPixels(RotatePoint(p, o, 37)));
}

TEST(ArrowHead, BarbsSixtyDegreesFromTheBackwardDirection) {
    for (double direction : {0.0, 90.0, 135.0, 200.0, 333.0}) {
        const double rad = direction * std::numbers::pi / 180;
        const QPointF tip(300, 300);
        const QPointF from = tip - 100 * QPointF(std::cos(rad), std::sin(rad));
        const auto head = ArrowHead({from, tip}, 30);
        ASSERT_TRUE(head);
        EXPECT_EQ((*head)[0], tip);
        const QPointF back = (from - tip) / 100;
        for (QPointF barb : {(*head)[1], (*head)[3]}) {
            const QPointF d = barb - tip;
            // A barb length of 30 / √3 with a backward component of half that puts each barb 60
            // degrees off the line. Its half width is then 30 / √3 x sin 60 = 15, half the size.
            EXPECT_NEAR(std::hypot(d.x(), d.y()), 30 / std::sqrt(3.0), 1e-9);
            EXPECT_NEAR(QPointF::dotProduct(d, back), 30 / std::sqrt(3.0) * 0.5, 1e-9);
        }
        // The barbs lie either side of the line; the notch on it, behind
        // the tip but short of the barbs.
        const QPointF n = (*head)[2] - tip;
        // A zero cross product with the backward direction puts the notch on the line.
        EXPECT_NEAR(n.x() * back.y() - n.y() * back.x(), 0, 1e-9);
        EXPECT_GT(QPointF::dotProduct(n, back), 0);
        EXPECT_LT(QPointF::dotProduct(n, back), QPointF::dotProduct((*head)[1] - tip, back));
        const QPointF b1 = (*head)[1] - tip, b3 = (*head)[3] - tip;
        // The barbs' cross products have opposite signs, so they lie on opposite sides of the
        // line.
        EXPECT_LT((b1.x() * back.y() - b1.y() * back.x()) * (b3.x() * back.y() - b3.y() * back.x()),
                  0);
    }
}

TEST(ArrowHead, SizeIsClampedAndDirectionSkipsRepeatedEnds) {
    const auto halfWidth = [](int size) {
        const auto head = ArrowHead({{0, 0}, {100, 0}}, size);
        // Half the head's width is half the size. So 25 means the size was clamped to 50, and 0.5
        // means a floor of 1.
        return std::fabs((*head)[1].y());
    };
    EXPECT_NEAR(halfWidth(200), 25, 1e-9);
    EXPECT_NEAR(halfWidth(50), 25, 1e-9);
    EXPECT_NEAR(halfWidth(0), 0.5, 1e-9);
    EXPECT_NEAR(halfWidth(-3), 0.5, 1e-9);

    // A repeated final point is skipped when finding the direction. With no distinct earlier
    // point, or only one point, there is no head at all.
    EXPECT_EQ(ArrowHead({{0, 0}, {100, 0}, {100, 0}}, 30), ArrowHead({{0, 0}, {100, 0}}, 30));
    EXPECT_FALSE(ArrowHead({{5, 5}, {5, 5}}, 30));
    EXPECT_FALSE(ArrowHead({{5, 5}}, 30));
}
