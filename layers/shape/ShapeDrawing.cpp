#include "layers/shape/ShapeDrawing.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <limits>

#include "layers/Geometry.h"

namespace {

QPainterPath PolylinePath(const ShapePolyline& points, bool closed) {
    QPainterPath path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (closed) path.closeSubpath();
    return path;
}

void SetUpMitred(QPainterPathStroker& stroker, double width, Qt::PenCapStyle cap) {
    stroker.setWidth(width);
    // Beyond the limit the join is bevelled rather than cut off at the limit.
    stroker.setJoinStyle(Qt::SvgMiterJoin);
    stroker.setMiterLimit(2.0);
    stroker.setCapStyle(cap);
}

// Qt's anti-aliasing rasteriser renders a large outline band by band and
// walks each edge in full for every band it reaches into, so the cost of a
// long outline grows with the square of its length. Cut into pieces of a
// few rows, each edge is walked about once. The cuts lie on the edges, so
// the covered area stays the same up to the rasteriser's 1/256-pixel grid.
QPainterPath WithShortEdges(const QPainterPath& outline) {
    constexpr double kMaxRows = 16;
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    QPointF current;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element e = outline.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isMoveTo()) {
            out.moveTo(p);
        } else if (e.isLineTo()) {
            const int pieces =
                std::max(1, static_cast<int>(std::ceil(std::fabs(p.y() - current.y()) / kMaxRows)));
            for (int k = 1; k < pieces; ++k)
                out.lineTo(current + (p - current) * (double(k) / pieces));
            out.lineTo(p);
        } else {
            // Our outlines hold only straight edges; a curve passes unchanged.
            const QPainterPath::Element c2 = outline.elementAt(i + 1);
            const QPainterPath::Element end = outline.elementAt(i + 2);
            out.cubicTo(p, QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            i += 2;
            current = QPointF(end.x, end.y);
            continue;
        }
        current = p;
    }
    return out;
}

void FillOutline(QPainter& painter, const QPainterPath& outline, QRgb colour) {
    painter.fillPath(WithShortEdges(outline), QColor::fromRgba(colour));
}

void StrokePolyline(QPainter& painter, const ShapePolyline& points, double width, QRgb colour,
                    bool closed) {
    QPainterPathStroker stroker;
    SetUpMitred(stroker, width, closed ? Qt::FlatCap : Qt::SquareCap);
    FillOutline(painter, stroker.createStroke(PolylinePath(points, closed)), colour);
}

}  // namespace

FrameSurface::FrameSurface(QImage& frame) : frame_(frame) {
    const QImage::Format format = frame.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        surface_ = QImage(frame.bits(), frame.width(), frame.height(), frame.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
    } else {
        surface_ = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        copied_ = true;
    }
}

FrameSurface::~FrameSurface() {
    if (copied_) frame_ = surface_.convertToFormat(frame_.format());
}

void PaintInOnePoolTask(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    // Ahead of any queued work: a frame is waiting for it.
    QSemaphore done;
    pool->start(
        [&] {
            paint();
            done.release();
        },
        std::numeric_limits<int>::max());
    done.acquire();
}

void DrawPen(QPainter& painter, const ShapePolyline& points, int width, QRgb colour, bool closed,
             const std::optional<std::array<QPointF, 4>>& arrowHead) {
    if (points.size() < 2) return;
    StrokePolyline(painter, points, std::max(width, 1), colour, closed);
    if (closed || !arrowHead) return;
    const ShapePolyline head(arrowHead->begin(), arrowHead->end());
    FillPolygon(painter, head, colour, colour);
}

void FillPolygon(QPainter& painter, const ShapePolyline& points, QRgb fill, QRgb edge) {
    if (points.size() < 2) return;
    FillOutline(painter, PolylinePath(points, true), fill);
    StrokePolyline(painter, points, 1.0, edge, true);
}

int EditorAidSize(int frameWidth) {
    return static_cast<int>(RoundToInt(frameWidth / 320.0)) + 7;
}

void DrawDrawingMarker(QPainter& painter, QSize frame) {
    const double right = frame.width() - 2;
    const double bottom = frame.height() - 2;
    const ShapePolyline box{{0, 0}, {right, 0}, {right, bottom}, {0, bottom}};
    const QPainterPath path = PolylinePath(box, true);
    QPainterPathStroker stroker;
    SetUpMitred(stroker, EditorAidSize(frame.width()), Qt::FlatCap);
    // Black all round, then the red steps over it: the gaps of the dash
    // pattern show the black.
    FillOutline(painter, stroker.createStroke(path), qRgb(0, 0, 0));
    stroker.setDashPattern(QList<qreal>{4, 3});
    FillOutline(painter, stroker.createStroke(path), qRgb(255, 0, 0));
}

void DrawHandles(QPainter& painter, const ShapePolyline& points, int k, int selected) {
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = points[i];
        const ShapePolyline square{{p.x() - k, p.y() - k},
                                   {p.x() + k, p.y() - k},
                                   {p.x() + k, p.y() + k},
                                   {p.x() - k, p.y() + k}};
        const QRgb fill = static_cast<int>(i) == selected ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
        FillPolygon(painter, square, fill, qRgb(0, 0, 0));
    }
}
