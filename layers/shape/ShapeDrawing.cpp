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

void FillOutline(FilledOutlines& outlines, const QPainterPath& outline, QRgb colour) {
    outlines.push_back({WithShortEdges(outline), colour});
}

template <class Target>
void StrokePolyline(Target& target, const ShapePolyline& points, double width, QRgb colour,
                    bool closed) {
    QPainterPathStroker stroker;
    SetUpMitred(stroker, width, closed ? Qt::FlatCap : Qt::SquareCap);
    FillOutline(target, stroker.createStroke(PolylinePath(points, closed)), colour);
}

// x a / 255 for each byte of x, rounded as the raster engine rounds.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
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

RasterisedOutlines Rasterise(const FilledOutlines& outlines, const QRect& box) {
    RasterisedOutlines out;
    out.box = box;
    if (box.isEmpty()) return out;
    for (const FilledOutline& outline : outlines) {
        // Coverage alone: opaque white over nothing leaves the coverage.
        QImage coverage(box.size(), QImage::Format_Alpha8);
        coverage.fill(0);
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-box.left(), -box.top());
        painter.fillPath(outline.path, QColor(255, 255, 255, 255));
        painter.end();
        // Only runs of covered pixels are blended; fully covered and partly
        // covered pixels make runs of their own.
        std::vector<std::array<int, 4>> runs;
        for (int y = 0; y < box.height(); ++y) {
            const uint8_t* row = coverage.constScanLine(y);
            for (int x = 0; x < box.width();) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                const int first = x;
                const bool full = row[x] == 255;
                while (x < box.width() && row[x] != 0 && (row[x] == 255) == full) ++x;
                runs.push_back({y, first, x - 1, full ? 1 : 0});
            }
        }
        out.layers.push_back({std::move(coverage), qPremultiply(outline.colour), std::move(runs)});
    }
    return out;
}

void BlendRasterised(const RasterisedOutlines& outlines, QImage& frame) {
    // The box lies inside frames of the size it was made for.
    if (!frame.rect().contains(outlines.box) || frame.format() != QImage::Format_RGB32) return;
    for (const RasterisedOutlines::Layer& layer : outlines.layers) {
        const uint32_t colour = layer.colour;
        const bool opaque = qAlpha(colour) == 255;
        for (const auto& [row, first, last, full] : layer.runs) {
            const uint8_t* c = layer.coverage.constScanLine(row);
            auto* d = reinterpret_cast<uint32_t*>(frame.scanLine(outlines.box.top() + row)) +
                      outlines.box.left();
            if (full && opaque) {
                // What the blend below gives there, without the arithmetic.
                std::fill(d + first, d + last + 1, colour);
                continue;
            }
            // A solid colour's source-over through the coverage, without
            // branches so that the loop vectorises; full coverage gives the
            // colour itself.
            for (int x = first; x <= last; ++x) {
                const uint32_t source = ByteMul(colour, c[x]);
                d[x] = source + ByteMul(d[x], 255 - (source >> 24));
            }
        }
    }
}

template <class Target>
void DrawPenOnto(Target& target, const ShapePolyline& points, int width, QRgb colour, bool closed,
                 const std::optional<std::array<QPointF, 4>>& arrowHead) {
    if (points.size() < 2) return;
    StrokePolyline(target, points, std::max(width, 1), colour, closed);
    if (closed || !arrowHead) return;
    const ShapePolyline head(arrowHead->begin(), arrowHead->end());
    FillPolygon(target, head, colour, colour);
}

template <class Target>
void FillPolygonOnto(Target& target, const ShapePolyline& points, QRgb fill, QRgb edge) {
    if (points.size() < 2) return;
    FillOutline(target, PolylinePath(points, true), fill);
    StrokePolyline(target, points, 1.0, edge, true);
}

void DrawPen(QPainter& painter, const ShapePolyline& points, int width, QRgb colour, bool closed,
             const std::optional<std::array<QPointF, 4>>& arrowHead) {
    DrawPenOnto(painter, points, width, colour, closed, arrowHead);
}

void DrawPen(FilledOutlines& outlines, const ShapePolyline& points, int width, QRgb colour,
             bool closed, const std::optional<std::array<QPointF, 4>>& arrowHead) {
    DrawPenOnto(outlines, points, width, colour, closed, arrowHead);
}

void FillPolygon(QPainter& painter, const ShapePolyline& points, QRgb fill, QRgb edge) {
    FillPolygonOnto(painter, points, fill, edge);
}

void FillPolygon(FilledOutlines& outlines, const ShapePolyline& points, QRgb fill, QRgb edge) {
    FillPolygonOnto(outlines, points, fill, edge);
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
