/*
 * Draws a shape layer and tests whether a point lies near it. A shape is either a line or smooth
 * curve through all its points, or a rectangle or ellipse spanned by its first two. Render brings
 * the state to the frame time, turns the points and builds the pen outline. It then reuses or
 * rebuilds the rasterisation kept in drawn_, or otherwise paints directly. Without keys, the live
 * points of a line or curve carry their turn and AppliedAngle records it. With keys, the points
 * are stored unturned and each render turns them by the interpolated Angle.
 */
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
    // A new shape starts with one point at the origin.
    State.Points.assign(1, TFixedPoint{});
}

std::unique_ptr<TLayer> TSignLayer::Clone() const {
    auto copy = std::unique_ptr<TSignLayer>(new TSignLayer(*this));
    // The copy rasterises afresh instead of sharing this layer's drawing.
    copy->drawn_.reset();
    return copy;
}

bool TSignLayer::DrawingInputs::operator==(const DrawingInputs& other) const {
    // Exactly: QPointF's own comparison is fuzzy.
    auto same = [](const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); };
    // A head on one side only is a difference. When both sides have one, the fixed four points are
    // compared element by element.
    if (arrowHead.has_value() != other.arrowHead.has_value()) return false;
    if (arrowHead &&
        !std::equal(arrowHead->begin(), arrowHead->end(), other.arrowHead->begin(), same))
        return false;
    return std::equal(pen.begin(), pen.end(), other.pen.begin(), other.pen.end(), same) &&
           closed == other.closed && filled == other.filled && width == other.width &&
           line == other.line && fill == other.fill && frame == other.frame;
}

void TSignLayer::AddKeyframe() {
    auto key = std::make_unique<TMySign_LAYER>(State);
    // The key is turned back by Angle because Render turns key points forward by the interpolated
    // Angle, so the key reproduces the live points.
    if (IsPointShape(ShapeKind) && key->Angle != 0)
        RotateAboutFirst(key->Points, -static_cast<double>(key->Angle));
    AppendKeyframe(std::move(key));
}

void TSignLayer::RemoveKey(size_t key) {
    KeyframedLayer::RemoveKey(key);
    // With no keys left, the live points count as already turned by Angle. The keyless path in
    // Render then adds no turn until Angle changes.
    if (Keyframes.empty()) State.AppliedAngle = State.Angle;
}

void TSignLayer::Render(QImage& frame, uint8_t forOutput, int64_t time) {
    if (!BringToTime(time)) return;
    if (State.Opacity <= 0 || frame.isNull()) return;
    // Opacity above 255 is drawn fully opaque.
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
            // BringToTime has just rewritten the points unturned from the keys, so the whole
            // interpolated angle is applied.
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
        // Boxes take their turn here instead of through the points, so their stored points stay
        // unturned.
        pen = TurnedBoxOutline(ShapeKind, State.Points, State.Angle);
        closed = true;
        filled = State.Filled != 0;
    }

    // Handles appear only in an editor preview of an unturned shape.
    const bool handles = ShowHandles && State.Angle == 0 && forOutput == 0;
    if (ReuseRenders && !handles && !DrawingMode && frame.format() == QImage::Format_RGB32) {
        // Without editing aids the shape's outlines are rasterised once over
        // the part of the frame they cover and blended again while what they
        // were made from stays the same.
        DrawingInputs inputs{std::move(pen),  arrowHead,  closed,     filled,
                             State.LineWidth, lineColour, fillColour, frame.size()};
        // The drawing is rebuilt whenever any input differs under the exact comparison of
        // DrawingInputs.
        if (!drawn_ || !(drawn_->inputs == inputs)) {
            FilledOutlines outlines;
            if (filled) FillPolygon(outlines, inputs.pen, fillColour, lineColour);
            DrawPen(outlines, inputs.pen, State.LineWidth, lineColour, closed, arrowHead);
            // The outlines' control points hold all they cover; a pixel more
            // each way for the anti-aliased edges. Far-off corners are held
            // to a range that still holds the frame.
            QRectF bounds;
            for (const FilledOutline& outline : outlines)
                bounds = bounds.united(outline.path.controlPointRect());
            // Clamping keeps the cast to int defined for huge coordinates.
            auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
            QRect box;
            // A non-finite edge, or having no outlines, leaves box empty.
            if (!outlines.empty() &&
                std::isfinite(bounds.left() + bounds.right() + bounds.top() + bounds.bottom()))
                box = QRect(QPoint(pixel(std::floor(bounds.left()) - 2),
                                   pixel(std::floor(bounds.top()) - 2)),
                            QPoint(pixel(std::ceil(bounds.right()) + 2),
                                   pixel(std::ceil(bounds.bottom()) + 2)))
                          .intersected(frame.rect());
            auto drawn = std::make_shared<DrawnShape>();
            PaintInOnePoolTask([&] { drawn->outlines = Rasterise(outlines, box); });
            drawn->inputs = std::move(inputs);
            // drawn_ is replaced only once the new drawing is complete.
            drawn_ = std::move(drawn);
        }
        BlendRasterised(drawn_->outlines, frame);
        return;
    }
    // Dropped so that the next reusing render rasterises afresh.
    drawn_.reset();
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
            // The first corner is repeated so that the closing edge is tested too.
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
        // A zero-length segment would divide by zero below.
        if (length == 0) continue;
        // Points more than kReach beyond the segment's box are rejected, which limits the line
        // test below to the segment's neighbourhood.
        if (x <= std::min(x1, x2) - kReach || x >= std::max(x1, x2) + kReach) continue;
        if (y <= std::min(y1, y2) - kReach || y >= std::max(y1, y2) + kReach) continue;
        // This is the distance to the segment's line. For (0, 0) to (10, 0) and the point (5, 3),
        // it is |0 - (-10) * 3| / 10 = 3, within 5, so it is a hit.
        if (std::fabs((y1 - y2) * (x - x1) - (x1 - x2) * (y - y1)) / length <= kReach) return true;
    }
    return false;
}
