/*
 * Checks ShapeHitTest on sign layers built from pixel coordinates. Each test builds a layer with
 * the Shape helper and passes a list of probes to ExpectHits. Line and curve probes show that a
 * hit needs the point within 5 pixels of a segment and inside the segment's box grown by 5.
 * Rectangle and ellipse probes show that only the outline counts, turned about its centre by
 * State.Angle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "layers/SignLayer.h"

namespace {

// Probes and points are written in pixels and converted once with FloatToFixed, so the tests never
// handle fixed-point values directly.
std::vector<TFixedPoint> Pixels(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

// Only Points and Angle are set in State; every other field keeps whatever TSignLayer's
// constructor gives it.
std::unique_ptr<TSignLayer> Shape(TShapeKind kind, std::vector<TFixedPoint> points,
                                  int64_t angle = 0) {
    auto layer = std::make_unique<TSignLayer>(kind);
    layer->State.Points = std::move(points);
    layer->State.Angle = angle;
    return layer;
}

struct Probe {
    double x, y;
    bool hit;
};

// EXPECT rather than ASSERT lets every probe run, and the message names the coordinates that
// failed.
void ExpectHits(const std::unique_ptr<TSignLayer>& layer, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes)
        EXPECT_EQ(ShapeHitTest(*layer, p.x, p.y), p.hit) << "at (" << p.x << ", " << p.y << ")";
}

}  // namespace

TEST(ShapeHitTest, WithinFivePixelsOfASegment) {
    const auto line = Shape(TShapeKind::Line, Pixels({{100, 100}, {200, 100}}));
    ExpectHits(line, {
                         {150, 104.9, true},
                         {150, 105.1, false},
                         {150, 95.1, true},
                         {150, 94.9, false},
                         {204.9, 100, true},  // past the end, inside the 5-pixel box
                         {205, 100, false},   // the box is open
                         {206, 100, false},
                         {95.1, 100, true},
                         {94, 100, false},
                     });

    // r is cos 45°, so moving 4.9 r along each axis puts a probe 4.9 pixels from the diagonal.
    // Beyond the end, 6 r is about 4.24, inside the box edge at 105, while 8 r is about 5.66,
    // outside it.
    const double r = 1 / std::sqrt(2.0);
    const auto diagonal = Shape(TShapeKind::Line, Pixels({{0, 0}, {100, 100}}));
    ExpectHits(diagonal, {
                             {50 + 4.9 * r, 50 - 4.9 * r, true},
                             {50 + 5.1 * r, 50 - 5.1 * r, false},
                             // 6 pixels beyond the end along the line is
                             // still inside the axis-aligned box: a hit.
                             {100 + 6 * r, 100 + 6 * r, true},
                             {100 + 8 * r, 100 + 8 * r, false},
                         });
}

// A repeated point gives a segment with no length, which is skipped, but the segments after it
// still count: (50, 50) is hit through the segment to (80, 50). A single point has no segment at
// all.
TEST(ShapeHitTest, ZeroLengthSegmentsAreNeverHit) {
    ExpectHits(Shape(TShapeKind::Line, Pixels({{50, 50}, {50, 50}})), {{50, 50, false}});
    ExpectHits(Shape(TShapeKind::Line, Pixels({{50, 50}, {50, 50}, {80, 50}})),
               {{50, 50, true}, {70, 52, true}});
    ExpectHits(Shape(TShapeKind::Line, Pixels({{50, 50}})), {{50, 50, false}});
}

// (25, 40) lies on the edge from (50, 80) back to (0, 0), so the miss shows that Closed adds no
// segment for hit testing.
TEST(ShapeHitTest, ClosedLineHasNoClosingSegment) {
    auto triangle = Shape(TShapeKind::Line, Pixels({{0, 0}, {100, 0}, {50, 80}}));
    triangle->State.Closed = 1;
    ExpectHits(triangle, {{50, 0, true}, {75, 40, true}, {25, 40, false}});
}

TEST(ShapeHitTest, CurveFollowsTheSmoothCurve) {
    ExpectHits(Shape(TShapeKind::Curve, Pixels({{0, 0}, {100, 0}})), {{50, 0, false}});
    // The curve's middle is at (p0 + 2 p1 + p2) / 4 = (100, 50).
    ExpectHits(Shape(TShapeKind::Curve, Pixels({{0, 0}, {100, 100}, {200, 0}})),
               {{100, 50, true}, {100, 100, false}, {0, 0, true}, {200, 0, true}});
}

// The corners (10, 10) and (110, 60) give a 100 by 50 box centred on (60, 35); its middle is a
// miss because only the outline is hit.
TEST(ShapeHitTest, RectangleAndEllipseOutlinesTurnAboutTheirCentre) {
    const auto rectangle = Pixels({{10, 10}, {110, 60}});
    ExpectHits(Shape(TShapeKind::Rectangle, rectangle),
               {{10, 10, true}, {60, 10, true}, {10, 35, true}, {60, 35, false}});
    // Turned by 90 about (60, 35): x 35..85, y -15..85.
    ExpectHits(Shape(TShapeKind::Rectangle, rectangle, 90), {{35, 35, true},
                                                             {85, 60, true},
                                                             {60, -15, true},
                                                             {60, 85, true},
                                                             {10, 10, false},
                                                             {60, 35, false}});

    // The box is 100 by 60 around (60, 50), so the radii are 50 and 30. The box corner (10, 20) is
    // off the ellipse and is a miss.
    const auto ellipse = Pixels({{10, 20}, {110, 80}});
    ExpectHits(Shape(TShapeKind::Ellipse, ellipse),
               {{110, 50, true}, {60, 20, true}, {60, 50, false}, {10, 20, false}});
    // Turned by 90 about (60, 50): the right-hand end goes up to (60, 0).
    ExpectHits(Shape(TShapeKind::Ellipse, ellipse, 90),
               {{60, 0, true}, {30, 50, true}, {110, 50, false}});
    // The last arc closes the ellipse back to its start.
    ExpectHits(Shape(TShapeKind::Ellipse, ellipse), {{108, 60, true}});

    // With a single point there is no second corner, so neither kind is ever hit.
    for (TShapeKind kind : {TShapeKind::Rectangle, TShapeKind::Ellipse})
        ExpectHits(Shape(kind, Pixels({{10, 10}})), {{10, 10, false}});
}
