#pragma once
// Anti-aliased filling of glyph outlines: polygons are sampled 8 x 8 times
// per pixel into a coverage mask, which is then blended onto a surface with
// integer arithmetic. Doing this here rather than through a general painter
// keeps the result exact, the same on every machine and thread, and cheap
// enough to redo for every frame.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <cstdint>
#include <vector>

#include "layers/WorkBitmap.h"

namespace text {

// Closed polygons in pixels: points, and one past the last point of each.
struct Outline {
    std::vector<QPointF> points;
    std::vector<uint32_t> ends;

    bool IsEmpty() const { return ends.empty(); }
    // Adds the points appended since the last contour as a contour.
    void CloseContour();
    void Append(const Outline& other);
    QRectF Bounds() const;  // null when empty
    bool operator==(const Outline&) const = default;
};

enum class FillRule {
    EvenOdd,       // inside where an odd number of contours overlap
    ConvexPieces,  // every contour convex; inside where any of them is
};

// Coverage of pixels, 0 (none) to 255 (all 64 samples), kept as runs of
// pixels along rows; pixels outside the runs are not covered.
struct Coverage {
    struct Run {
        int y = 0, x = 0, length = 0;
        uint32_t offset = 0;  // of the run's first value
    };
    QRect area;  // the box the runs lie in
    std::vector<Run> runs;
    std::vector<uint8_t> values;

    bool IsEmpty() const { return runs.empty(); }
    int At(int x, int y) const;
};

// The outline moved by `offset`, sampled inside `clip`.
Coverage Rasterise(const Outline& outline, FillRule rule, const QRect& clip,
                   QPointF offset = QPointF());

// Convex pieces whose union is the band `width` pixels wide along every
// contour, closed, with round joins; a width below 1 draws 1 pixel wide.
Outline StrokeOutline(const Outline& outline, int width);

// True when the band StrokeOutline(outline, width) makes covers every point
// of `area` (found from the distances to its corners, so a thick pen's
// coverage can be known without sampling its pieces).
bool StrokeCovers(const Outline& outline, int width, const QRectF& area);

// Full coverage of every pixel of `area`, as Rasterise gives it for an
// outline that covers the whole clip.
Coverage Solid(const QRect& area);

// The colour, with its alpha scaled by the coverage, blended onto the
// surface whose top left pixel sits at `origin`:
//   a = round(coverage x alpha / 255), d = (c x a + d x (255 - a) + 127) div 255.
void BlendCoverage(const Coverage& coverage, QRgb colour, QImage& image, QPoint origin);
void BlendCoverage(const Coverage& coverage, QRgb colour, WorkBitmap& bitmap, QPoint origin);

}  // namespace text
