/*
 * Numeric helpers on doubles and 16.16 fixed points: rounding with halves to even, saturating
 * conversion to fixed point, distance, a screen direction in degrees, a widened box test, minimum
 * coordinates and turning points. Turned points go through FixedToFloat and back through
 * FloatToFixed, so each lands on a 16.16 unit.
 */
#include "layers/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double RoundHalfEven(double v) {
    const double r = std::round(v);  // halves away from zero
    // Only an exact half goes to the even neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
    // round(1.75) = 4 and -2.5 gives -2; every other value keeps r.
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return r;
}

int64_t RoundToInt(double v) {
    return static_cast<int64_t>(RoundHalfEven(v));
}

int32_t FloatToFixed(double v) {
    // Clamped so that a runaway coordinate saturates instead of wrapping.
    const double f = std::clamp(RoundHalfEven(v * kFixedOne), -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(f);
}

double PointDistance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double PointAngle(double fromX, double fromY, double toX, double toY) {
    // The renderers' placement rounding was tuned with pi to seven places.
    constexpr double kPi = 3.1415926;
    double dx = toX - fromX;
    double dy = toY - fromY;
    // Nudging both differences keeps dx / dy finite and still gives the axis directions: from (0,
    // 0) towards (1, 0), dy becomes 1e-4, a is nearly pi/2 and the result is about 90.
    if (dx == 0) dx = toY >= fromY ? 0.0001 : -0.0001;
    if (dy == 0) dy = toX >= fromX ? 0.0001 : -0.0001;
    const double a = std::atan(std::fabs(dx / dy));
    double q;
    if (dx > 0 && dy > 0)
        q = a;
    else if (dx > 0)
        q = kPi - a;
    else if (dy < 0)
        q = kPi + a;
    else
        q = 6.2831852 - a;
    return q * 180.0 / kPi;
}

bool PointInBox(double x1, double y1, double x2, double y2, double px, double py) {
    constexpr double kEps = 1e-9;
    return px > std::min(x1, x2) - kEps && px < std::max(x1, x2) + kEps &&
           py > std::min(y1, y2) - kEps && py < std::max(y1, y2) + kEps;
}

double MinX(const std::vector<TFixedPoint>& points) {
    if (points.empty()) return 0;
    const auto it =
        std::min_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.X < b.X; });
    return FixedToFloat(it->X);
}

double MinY(const std::vector<TFixedPoint>& points) {
    if (points.empty()) return 0;
    const auto it =
        std::min_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.Y < b.Y; });
    return FixedToFloat(it->Y);
}

TFixedPoint RotatePoint(TFixedPoint p, TFixedPoint origin, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double ox = FixedToFloat(origin.X);
    const double oy = FixedToFloat(origin.Y);
    const double dx = FixedToFloat(p.X) - ox;
    const double dy = FixedToFloat(p.Y) - oy;
    // With y pointing down, 90 degrees takes dx = 1, dy = 0 to x = ox, y = oy - 1, a turn from
    // right to up on the screen.
    return {FloatToFixed(ox + dx * c + dy * s), FloatToFixed(oy + dy * c - dx * s)};
}

void RotateAboutFirst(std::vector<TFixedPoint>& points, double degrees) {
    if (points.empty()) return;
    // Copied first because the loop overwrites the front point, which turns onto itself.
    const TFixedPoint origin = points.front();
    for (auto& p : points) p = RotatePoint(p, origin, degrees);
}
