#include "layers/SignLayer.h"

#include <algorithm>
#include <cmath>

#include "layers/shape/ShapeDrawing.h"
#include "layers/shape/ShapeGeometry.h"

namespace {

bool IsPointShape(TShapeKind kind) {
    return kind == TShapeKind::Line || kind == TShapeKind::Curve;
}

// The outline of a rectangle or ellipse from its first two points, turned
// about the box's centre; empty with fewer than two points.
ShapePolyline TurnedBoxOutline(TShapeKind kind, const std::vector<TFixedPoint>& points,
                               int64_t angle) {
    if (points.size() < 2) return {};
    const QPointF a = ToPixels(points[0]);
    const QPointF b = ToPixels(points[1]);
    ShapePolyline outline =
        kind == TShapeKind::Rectangle ? RectangleCorners(a, b) : EllipsePolygon(a, b);
    TurnAbout(outline, (a + b) / 2.0, static_cast<double>(angle));
    return outline;
}

}  // namespace

TSignLayer::TSignLayer(TShapeKind shapeKind)
    : KeyframedLayer(LayerKind::Sign), ShapeKind(shapeKind) {
    State.Points.assign(1, TFixedPoint{});
}

std::unique_ptr<TLayer> TSignLayer::Clone() const {
    return std::unique_ptr<TSignLayer>(new TSignLayer(*this));
}

void TSignLayer::AddKeyframe() {
    auto key = std::make_unique<TMySign_LAYER>(State);
    if (IsPointShape(ShapeKind) && key->Angle != 0)
        RotateAboutFirst(key->Points, -static_cast<double>(key->Angle));
    AppendKeyframe(std::move(key));
}

void TSignLayer::RemoveKey(size_t key) {
    KeyframedLayer::RemoveKey(key);
    if (Keyframes.empty()) State.AppliedAngle = State.Angle;
}

void TSignLayer::Render(QImage& frame, uint8_t forOutput, int64_t time) {
    if (!BringToTime(time)) return;
    if (State.Opacity <= 0 || frame.isNull()) return;
    const int alpha = std::min(State.Opacity, 255);
    const QRgb lineColour = ResolveColor(State.LineColor, alpha);
    const QRgb fillColour = ResolveColor(State.FillColor, alpha);

    ShapePolyline pen;
    bool closed = false;
    bool filled = false;
    std::optional<std::array<QPointF, 4>> arrowHead;
    if (IsPointShape(ShapeKind)) {
        if (Keyframes.empty()) {
            // The live points keep the rotation drawn so far; turn them on by
            // what the editor has added since.
            if (State.Angle != State.AppliedAngle)
                RotateAboutFirst(State.Points,
                                 static_cast<double>(State.Angle - State.AppliedAngle));
            State.AppliedAngle = State.Angle;
        } else if (State.Angle != 0) {
            RotateAboutFirst(State.Points, static_cast<double>(State.Angle));
        }
        if (ShapeKind == TShapeKind::Line) {
            pen = ToPixels(State.Points);
            closed = State.Closed != 0;
            filled = closed && State.Filled != 0;
        } else {
            pen = SmoothCurve(State.Points);
        }
        if (!closed && State.ArrowHead) arrowHead = ArrowHead(pen, State.ArrowSize);
    } else {
        pen = TurnedBoxOutline(ShapeKind, State.Points, State.Angle);
        closed = true;
        filled = State.Filled != 0;
    }

    const bool handles = ShowHandles && State.Angle == 0 && forOutput == 0;
    FrameSurface surface(frame);
    PaintInOnePoolTask([&] {
        QPainter painter(&surface.Image());
        painter.setRenderHint(QPainter::Antialiasing);
        if (filled) FillPolygon(painter, pen, fillColour, lineColour);
        DrawPen(painter, pen, State.LineWidth, lineColour, closed, arrowHead);
        if (DrawingMode) DrawDrawingMarker(painter, frame.size());
        if (handles)
            DrawHandles(painter, ToPixels(State.Points), EditorAidSize(frame.width()),
                        SelectedPoint);
    });
}

bool ShapeHitTest(const TSignLayer& layer, double x, double y) {
    constexpr double kReach = 5.0;
    const TMySign_LAYER& state = layer.State;
    ShapePolyline segments;
    switch (layer.ShapeKind) {
        case TShapeKind::Line:
            segments = ToPixels(state.Points);
            break;
        case TShapeKind::Curve:
            segments = SmoothCurve(state.Points);
            break;
        case TShapeKind::Rectangle:
            segments = TurnedBoxOutline(layer.ShapeKind, state.Points, state.Angle);
            if (!segments.empty()) segments.push_back(segments.front());
            break;
        case TShapeKind::Ellipse:
            segments = TurnedBoxOutline(layer.ShapeKind, state.Points, state.Angle);
            break;
    }
    for (size_t i = 1; i < segments.size(); ++i) {
        const double x1 = segments[i - 1].x(), y1 = segments[i - 1].y();
        const double x2 = segments[i].x(), y2 = segments[i].y();
        const double length = std::sqrt((y2 - y1) * (y2 - y1) + (x2 - x1) * (x2 - x1));
        if (length == 0) continue;
        if (x <= std::min(x1, x2) - kReach || x >= std::max(x1, x2) + kReach) continue;
        if (y <= std::min(y1, y2) - kReach || y >= std::max(y1, y2) + kReach) continue;
        if (std::fabs((y1 - y2) * (x - x1) - (x1 - x2) * (y - y1)) / length <= kReach) return true;
    }
    return false;
}
