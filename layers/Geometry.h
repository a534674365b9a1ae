#pragma once
// Geometry shared by the layer renderers and the editors.

#include <cstdint>
#include <vector>

// A shape point: x and y in signed 16.16 fixed-point frame pixels.
struct TFixedPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TFixedPoint&) const = default;
};

inline constexpr double kFixedOne = 65536.0;
inline double FixedToFloat(int32_t v) {
    return v / kFixedOne;
}
// Nearest 16.16 unit, halves to even.
int32_t FloatToFixed(double v);

// Nearest integer with halves to even, the rounding used throughout.
double RoundHalfEven(double v);
int64_t RoundToInt(double v);

// Euclidean distance.
double PointDistance(double x1, double y1, double x2, double y2);

// Direction of (to - from) in degrees, 0 up to 360, measured from the
// positive y axis (down on the screen) towards the positive x axis. Zero
// differences are nudged by 1e-4 so the direction is always defined.
double PointAngle(double fromX, double fromY, double toX, double toY);

// True when (px, py) lies strictly inside the box spanned by the two
// corners, widened by 1e-9 on every side.
bool PointInBox(double x1, double y1, double x2, double y2, double px, double py);

// Smallest x or y of the points, in pixels (0 for none).
double MinX(const std::vector<TFixedPoint>& points);
double MinY(const std::vector<TFixedPoint>& points);

// Turns p about origin o by `degrees` (positive: counter-clockwise on the
// screen), rounded to the nearest 16.16 unit.
TFixedPoint RotatePoint(TFixedPoint p, TFixedPoint origin, double degrees);

// Turns every point about the first point.
void RotateAboutFirst(std::vector<TFixedPoint>& points, double degrees);
