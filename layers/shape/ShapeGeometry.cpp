#include "layers/shape/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Halving stops here even if a piece is not yet flat: 4^16 shrinks any
// 16.16 coordinate range far below a pixel, so only non-finite input gets
// this deep.
constexpr int kMaxHalvings = 16;

QPointF Mid(QPointF a, QPointF b) {
    return (a + b) / 2.0;
}

double SecondDifference(QPointF a, QPointF b, QPointF c) {
    return std::fabs(a.x() + c.x() - 2 * b.x()) + std::fabs(a.y() + c.y() - 2 * b.y());
}

void FlattenQuadratic(QPointF p0, QPointF p1, QPointF p2, int depth, ShapePolyline& out) {
    if (depth >= kMaxHalvings || SecondDifference(p0, p1, p2) < 1.0) {
        out.push_back(p2);
        return;
    }
    const QPointF a = Mid(p0, p1);
    const QPointF b = Mid(p1, p2);
    const QPointF m = Mid(a, b);
    FlattenQuadratic(p0, a, m, depth + 1, out);
    FlattenQuadratic(m, b, p2, depth + 1, out);
}

// A quarter of an ellipse bends gently, so a flatness of half a pixel keeps
// even a frame-sized ellipse smooth with a few dozen points per quarter.
void FlattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int depth, ShapePolyline& out) {
    if (depth >= kMaxHalvings ||
        SecondDifference(p0, p1, p2) + SecondDifference(p1, p2, p3) < 0.5) {
        out.push_back(p3);
        return;
    }
    const QPointF a = Mid(p0, p1);
    const QPointF b = Mid(p1, p2);
    const QPointF c = Mid(p2, p3);
    const QPointF ab = Mid(a, b);
    const QPointF bc = Mid(b, c);
    const QPointF m = Mid(ab, bc);
    FlattenCubic(p0, a, ab, m, depth + 1, out);
    FlattenCubic(m, bc, c, p3, depth + 1, out);
}

double RoundToFixedUnit(double v) {
    return FixedToFloat(FloatToFixed(v));
}

}  // namespace

QPointF ToPixels(TFixedPoint p) {
    return {FixedToFloat(p.X), FixedToFloat(p.Y)};
}

ShapePolyline ToPixels(const std::vector<TFixedPoint>& points) {
    ShapePolyline out;
    out.reserve(points.size());
    for (const TFixedPoint& p : points) out.push_back(ToPixels(p));
    return out;
}

ShapePolyline SmoothCurve(const std::vector<TFixedPoint>& points) {
    const size_t n = points.size();
    if (n < 3) return {};
    const ShapePolyline p = ToPixels(points);
    ShapePolyline out{p[0]};
    QPointF current = p[0];
    for (size_t i = 1; i + 1 < n; ++i) {
        const QPointF end = i + 2 == n ? p[n - 1] : Mid(p[i], p[i + 1]);
        FlattenQuadratic(current, p[i], end, 0, out);
        current = end;
    }
    return out;
}

ShapePolyline EllipsePolygon(QPointF a, QPointF b) {
    constexpr double kArc = 0.5522848;
    const double cx = (a.x() + b.x()) / 2;
    const double cy = (a.y() + b.y()) / 2;
    const double rx = std::fabs(b.x() - a.x()) / 2;
    const double ry = std::fabs(b.y() - a.y()) / 2;
    const double kx = rx * kArc;
    const double ky = ry * kArc;
    // Right, top, left and bottom midpoints: counter-clockwise on a screen
    // whose y axis points down.
    const QPointF right(cx + rx, cy), top(cx, cy - ry), left(cx - rx, cy), bottom(cx, cy + ry);
    ShapePolyline out{right};
    FlattenCubic(right, {right.x(), cy - ky}, {cx + kx, top.y()}, top, 0, out);
    FlattenCubic(top, {cx - kx, top.y()}, {left.x(), cy - ky}, left, 0, out);
    FlattenCubic(left, {left.x(), cy + ky}, {cx - kx, bottom.y()}, bottom, 0, out);
    FlattenCubic(bottom, {cx + kx, bottom.y()}, {right.x(), cy + ky}, right, 0, out);
    return out;
}

ShapePolyline RectangleCorners(QPointF a, QPointF b) {
    return {a, {b.x(), a.y()}, b, {a.x(), b.y()}};
}

void TurnAbout(ShapePolyline& points, QPointF centre, double degrees) {
    const double angle = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (QPointF& p : points) {
        const double dx = p.x() - centre.x();
        const double dy = p.y() - centre.y();
        p = {RoundToFixedUnit(centre.x() + dx * c + dy * s),
             RoundToFixedUnit(centre.y() + dy * c - dx * s)};
    }
}

std::optional<std::array<QPointF, 4>> ArrowHead(const ShapePolyline& line, int size) {
    if (line.size() < 2) return std::nullopt;
    const QPointF tip = line.back();
    // The backward direction comes from the last point that differs from the
    // tip: repeated end points carry no direction.
    auto previous =
        std::find_if(line.rbegin() + 1, line.rend(), [&](QPointF p) { return p != tip; });
    if (previous == line.rend()) return std::nullopt;
    const QPointF back = *previous - tip;
    const double length = std::hypot(back.x(), back.y());
    const QPointF unit = back / length;

    const double reach = std::clamp(size, 1, 50) / std::numbers::sqrt3;
    const double c = 0.5;                        // cos 60
    const double s = std::numbers::sqrt3 / 2.0;  // sin 60
    const QPointF barb1 =
        tip + reach * QPointF(unit.x() * c - unit.y() * s, unit.x() * s + unit.y() * c);
    const QPointF barb2 =
        tip + reach * QPointF(unit.x() * c + unit.y() * s, -unit.x() * s + unit.y() * c);
    // The notch sits halfway between the tip and the barbs' base, which
    // gives the head its swept-back look.
    const QPointF notch = tip + unit * (reach * c / 2.0);
    return std::array<QPointF, 4>{tip, barb1, notch, barb2};
}
