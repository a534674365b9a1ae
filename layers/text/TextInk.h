#pragma once
// What the text renderer puts on a surface: laid-out glyph outlines, filled
// even-odd and anti-aliased, optionally outlined by a pen. A shape is
// sampled once into coverage; the coverage is blended in the colours of
// each use, moved by whole pixels for a shadow or a repeated copy, and kept
// while the layout does not change.

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <initializer_list>
#include <vector>

#include "layers/WorkBitmap.h"
#include "layers/text/Coverage.h"

namespace text {

// The colours of one use of a shape: `DrawText` fills in `fill`;
// `DrawTextOutlined` fills (unless the fill's alpha is 0) and then strokes
// every contour as a closed line in `outline`.
struct InkColours {
    QRgb fill = 0, outline = 0;
};

// Glyph outlines and, when they are outlined, the pen's band along them.
struct Shape {
    Outline outlines;
    Outline band;
    int penWidth = -1;
    bool filled = false, stroked = false;
};
// The shape as the uses need it: filled when any use fills, stroked with a
// pen of `penWidth` (negative: no pen) when any use strokes.
Shape MakeShape(Outline outlines, int penWidth, std::initializer_list<InkColours> uses);

// Where a shape's fill and pen cover pixels.
struct InkCoverage {
    Coverage fill, band;
};
InkCoverage RasteriseShape(const Shape& shape, const QRect& clip, QPointF offset = QPointF());
InkCoverage Translated(const InkCoverage& coverage, QPoint by);
QRect CoveredArea(const InkCoverage& coverage);

// The fill and then the pen band in their colours, onto a surface whose top
// left pixel sits at `origin`.
void BlendInk(const InkCoverage& coverage, InkColours colours, QImage& image,
              QPoint origin = QPoint());
void BlendInk(const InkCoverage& coverage, InkColours colours, WorkBitmap& bitmap,
              QPoint origin = QPoint());

// Coverage with its colours, ready to blend.
struct Stamp {
    InkCoverage coverage;
    InkColours colours;
};

}  // namespace text
