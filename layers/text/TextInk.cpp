/*
 * Turns laid-out glyph outlines into blendable ink. MakeShape decides once, from all the uses,
 * whether the fill and the pen band are needed. RasteriseShape samples both within a clip. The
 * resulting coverage can be moved by whole pixels with Translated and blended in each use's
 * colours with BlendInk.
 */
#include "layers/text/TextInk.h"

namespace text {

Shape MakeShape(Outline outlines, int penWidth, std::initializer_list<InkColours> uses) {
    Shape shape;
    for (const InkColours& use : uses) {
        // Any use with a visible fill makes the shape filled; stroking also needs a non-negative
        // pen.
        shape.filled = shape.filled || qAlpha(use.fill) != 0;
        shape.stroked = shape.stroked || (penWidth >= 0 && qAlpha(use.outline) != 0);
    }
    // The band is built only when stroked, so unstroked shapes keep penWidth -1 and an empty band.
    if (shape.stroked) {
        shape.band = StrokeOutline(outlines, penWidth);
        shape.penWidth = penWidth;
    }
    shape.outlines = std::move(outlines);
    return shape;
}

InkCoverage RasteriseShape(const Shape& shape, const QRect& clip, QPointF offset) {
    InkCoverage coverage;
    if (shape.filled) coverage.fill = Rasterise(shape.outlines, FillRule::EvenOdd, clip, offset);
    if (!shape.stroked) return coverage;
    // A pen wider than the clip's distance from the text covers all of it;
    // its pieces, mostly off the clip, need no sampling then.
    if (StrokeCovers(shape.outlines, shape.penWidth, QRectF(clip).translated(-offset)))
        coverage.band = Solid(clip);
    else
        coverage.band = Rasterise(shape.band, FillRule::ConvexPieces, clip, offset);
    return coverage;
}

InkCoverage Translated(const InkCoverage& coverage, QPoint by) {
    InkCoverage moved = coverage;
    for (Coverage* c : {&moved.fill, &moved.band}) {
        c->area.translate(by);
        // Runs carry their own positions, so each is moved along with the area.
        for (Coverage::Run& run : c->runs) {
            run.x += by.x();
            run.y += by.y();
        }
    }
    return moved;
}

QRect CoveredArea(const InkCoverage& coverage) {
    return coverage.fill.area | coverage.band.area;
}

void BlendInk(const InkCoverage& coverage, InkColours colours, QImage& image, QPoint origin) {
    // The fill goes first so the pen band lies over it.
    BlendCoverage(coverage.fill, colours.fill, image, origin);
    BlendCoverage(coverage.band, colours.outline, image, origin);
}

void BlendInk(const InkCoverage& coverage, InkColours colours, WorkBitmap& bitmap, QPoint origin) {
    BlendCoverage(coverage.fill, colours.fill, bitmap, origin);
    BlendCoverage(coverage.band, colours.outline, bitmap, origin);
}

}  // namespace text
