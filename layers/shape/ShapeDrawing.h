#pragma once
// The shape renderer's drawing primitives. They draw anti-aliased with
// source-over blending, colours carrying their alpha, onto the frame seen as
// a premultiplied 32-bit surface.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QRgb>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "layers/shape/ShapeGeometry.h"

// The frame's pixels as a premultiplied 32-bit surface. An opaque RGB32
// pixel is the same word in both formats and blending onto an opaque pixel
// keeps it opaque, so drawing in place equals drawing on a copy that is
// copied back, without copying a whole frame twice. Frames of other formats
// are drawn through such a copy, written back when the surface goes.
class FrameSurface {
  public:
    explicit FrameSurface(QImage& frame);
    ~FrameSurface();
    FrameSurface(const FrameSurface&) = delete;
    FrameSurface& operator=(const FrameSurface&) = delete;

    QImage& Image() { return surface_; }

  private:
    QImage& frame_;
    QImage surface_;
    bool copied_ = false;
};

// Runs `paint` so that Qt's raster engine blends on one thread. Qt hands
// every batch of more than about a hundred spans to the global thread pool
// and waits for it, unless the painting already runs on a pool thread; a
// large shape makes dozens of such hand-offs a frame, costing more than the
// blending they move. So the painting runs as one pool task, first in the
// queue, while the caller waits (directly when the caller is a pool thread).
// Like Qt's own hand-offs it needs a pool thread to come free.
void PaintInOnePoolTask(const std::function<void()>& paint);

// The outlines a shape is filled with, in drawing order, each with its
// colour (alpha included): what the primitives below paint, kept instead.
struct FilledOutline {
    QPainterPath path;
    QRgb colour = 0;
};
using FilledOutlines = std::vector<FilledOutline>;

// Outlines rasterised once over `box` of the frame, each into a coverage
// picture of its own, so that they can be blended onto many frames with
// the raster engine's arithmetic for a solid colour: each channel d becomes
// s + d (255 - sa) / 255 with s the colour times the coverage, rounded as
// the engine rounds. The result is the frame the outlines would have been
// painted onto.
struct RasterisedOutlines {
    struct Layer {
        QImage coverage;  // Alpha8 over the box
        QRgb colour = 0;  // premultiplied
        // Runs of covered pixels: row, first and last column in the box, and
        // whether every pixel of the run is fully covered (an opaque colour
        // then simply replaces the frame's pixels there).
        std::vector<std::array<int, 4>> runs;
    };
    QRect box;
    std::vector<Layer> layers;
};
RasterisedOutlines Rasterise(const FilledOutlines& outlines, const QRect& box);
// Onto an RGB32 frame; other formats are left alone.
void BlendRasterised(const RasterisedOutlines& outlines, QImage& frame);

// The pen: the stroke outline of the polyline at `width` pixels (at least
// one), filled with the non-zero rule; mitred joins with a mitre limit of 2
// (bevelled beyond it); square caps when open, or closed back to the first
// point. An open line may end in an arrow head, filled and edged with a
// 1-pixel pen in the same colour.
void DrawPen(QPainter& painter, const ShapePolyline& points, int width, QRgb colour, bool closed,
             const std::optional<std::array<QPointF, 4>>& arrowHead = std::nullopt);
void DrawPen(FilledOutlines& outlines, const ShapePolyline& points, int width, QRgb colour,
             bool closed, const std::optional<std::array<QPointF, 4>>& arrowHead = std::nullopt);

// The polygon filled (non-zero rule) with `fill` and edged with a 1-pixel
// pen in `edge`.
void FillPolygon(QPainter& painter, const ShapePolyline& points, QRgb fill, QRgb edge);
void FillPolygon(FilledOutlines& outlines, const ShapePolyline& points, QRgb fill, QRgb edge);

// Half-size of the editor's point handles and pen width of the drawing-mode
// marker on a frame this wide: round(width / 320) + 7.
int EditorAidSize(int frameWidth);

// The marker framing the frame while the editor draws a new shape: a closed
// rectangle through (0, 0) and (width - 2, height - 2), repeating 4 pen
// widths of opaque red and 3 of opaque black.
void DrawDrawingMarker(QPainter& painter, QSize frame);

// A square handle of half-size k on every point: opaque red for the
// selected index, opaque white for the others, edged in opaque black.
void DrawHandles(QPainter& painter, const ShapePolyline& points, int k, int selected);
