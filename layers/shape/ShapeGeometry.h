#pragma once
// The outlines along which a shape is drawn and hit-tested, in frame pixels.
// Drawing and `ShapeHitTest` build them with the same functions, so what the
// editor picks is what the viewer sees.

#include <QPointF>
#include <array>
#include <optional>
#include <vector>

#include "layers/Geometry.h"

using ShapePolyline = std::vector<QPointF>;

QPointF ToPixels(TFixedPoint p);
ShapePolyline ToPixels(const std::vector<TFixedPoint>& points);

// The smooth curve through the points: from the first point, one quadratic
// piece per inner point p(i) used as its control, ending halfway to p(i + 1)
// (the last piece ends on the last point). Each piece is halved until
// |x0 + x2 - 2 x1| + |y0 + y2 - 2 y1| < 1 and the end of every final part is
// emitted. Fewer than three points give no curve (an empty polyline).
ShapePolyline SmoothCurve(const std::vector<TFixedPoint>& points);

// The ellipse through the side midpoints of the box with corners a and b:
// four cubic arcs (control points 0.5522848 of the radius along the
// tangents) from the right-hand midpoint counter-clockwise on the screen,
// flattened; the last point repeats the first.
ShapePolyline EllipsePolygon(QPointF a, QPointF b);

// The four corners of the box from a to b: (a.x, a.y), (b.x, a.y),
// (b.x, b.y), (a.x, b.y).
ShapePolyline RectangleCorners(QPointF a, QPointF b);

// Turns every point about `centre` by `degrees` (positive: counter-clockwise
// on the screen), each coordinate rounded to the nearest 16.16 unit as
// `RotatePoint` does.
void TurnAbout(ShapePolyline& points, QPointF centre, double degrees);

// The arrow head at the end of an open polyline: tip on the last point,
// barbs 60 degrees either side of the backward direction at size / sqrt(3)
// from the tip, and a notch on the line behind the tip. The size is clamped
// to 1..50. None when the polyline has no direction at its end.
std::optional<std::array<QPointF, 4>> ArrowHead(const ShapePolyline& line, int size);
