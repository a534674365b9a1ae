/*
 * Renders text lines into a bounded colour-and-mask tile, repeats that tile over a square plane,
 * and blends the plane, or the part of it that meets a frame, into a frame image. BuildTile
 * measures the lines, sizes and fills the tile, and records the plane's side and gap.
 * BuildTilePlane tiles the whole plane at once, while PlaceTiles samples only the part that lands
 * in the frame. BlendPlacedTiles and BlendTilePlane then blend the result with the layer's
 * opacity; a positive Angle switches each path to a rotated variant about the frame's centre.
 */
#include <algorithm>
#include <cstring>

#include "layers/Color.h"
#include "layers/pixel/PixelOps.h"
#include "layers/text/GlyphEngine.h"
#include "layers/text/PlacementHelpers.h"
#include "layers/text/TextPlacement.h"

namespace text {

namespace {

// Surfaces larger than this on a side are not drawn.
constexpr int64_t kMaxSurfaceSide = 16384;

}  // namespace

TileBlock BuildTile(const TextSettings& t) {
    const TMyTEXT_LAYER& st = t.state;
    const QStringList& lines = t.lines;
    TileBlock block;
    // An empty line list or a zero-width frame yields an empty block, which every later step
    // treats as nothing to draw.
    if (lines.isEmpty() || t.frame.width() <= 0) return block;

    GlyphEngine engine(t.face);
    ConfigureEngine(engine, st);
    // The first line's own height, even when it is empty.
    const int s = engine.MeasureHeight(lines[0]) + t.lineSpacing;
    int w = 0;
    for (const QString& line : lines) w = std::max(w, engine.MeasureWidth(line));
    const int64_t n = lines.size();
    constexpr int e = 3;  // margin
    // With a circle the surface is sized from the radii, otherwise from the widest line; radius
    // 100 gives 206, a widest line of 150 gives 156.
    const int64_t width = st.CircleEnabled ? 2 * static_cast<int64_t>(st.CircleRadiusX) + 2 * e
                                           : static_cast<int64_t>(w) + 2 * e;
    const int64_t height =
        st.CircleEnabled ? 2 * static_cast<int64_t>(st.CircleRadiusY) + 2 * e : n * s + 2 * e;
    // Only the part of the surface that fits into the plane is drawn: with
    // a gap of 0 or more a larger surface is a single tile anyway.
    const int side = 2 * t.frame.width();
    int64_t drawnWidth = width, drawnHeight = height;
    // A negative gap keeps the full surface, so only the 16384 limit then bounds it.
    if (st.TileSpacing >= 0) {
        drawnWidth = std::min<int64_t>(width, side);
        drawnHeight = std::min<int64_t>(height, side);
    }
    if (drawnWidth <= 0 || drawnHeight <= 0 || drawnWidth > kMaxSurfaceSide ||
        drawnHeight > kMaxSurfaceSide)
        return block;

    // Each line is sampled once and blended four times: shadow and text, in
    // their colours and as coverage.
    const QRgb text = ResolveColor(st.TextColor, 255);
    const QRgb shadow = ResolveColor(st.ShadowColor, 255);
    const bool filled = st.StrokeFilled != 0;
    InkColours textColour{text, 0}, textMask{kWhite, 0};
    InkColours shadowColour{shadow, 0}, shadowMask{kHalfWhite, 0};
    // With a stroke, the fill colour and masks become the first ink and the text or shadow colour
    // the second, and an unfilled stroke gets a zero fill.
    if (st.StrokeEnabled) {
        textColour = {ResolveColor(st.StrokeFillColor, filled ? st.Opacity : 0), text};
        textMask = {filled ? kWhite : 0, kWhite};
        shadowColour = {filled ? shadow : 0, shadow};
        shadowMask = {filled ? kHalfWhite : 0, kHalfWhite};
    }
    // Without a shadow both shadow inks are cleared, and the draw step below skips them as well.
    if (!st.ShadowEnabled) shadowColour = shadowMask = {};
    // The stroke width is passed only when the stroke is on, otherwise -1.
    const int pen = st.StrokeEnabled ? st.StrokeWidth : -1;
    const int d = st.ShadowDistance;

    WorkBitmap colour(static_cast<int>(drawnWidth), static_cast<int>(drawnHeight));
    WorkBitmap mask(colour.Width(), colour.Height());
    const uint8_t background[3] = {static_cast<uint8_t>(qBlue(text)),
                                   static_cast<uint8_t>(qGreen(text)),
                                   static_cast<uint8_t>(qRed(text))};
    // Every pixel of the colour surface starts as the text colour, written in blue, green, red
    // byte order.
    for (int row = 0; row < colour.Height(); ++row)
        for (int x = 0; x < colour.Width(); ++x)
            std::memcpy(colour.Row(row) + 3 * x, background, 3);
    const QRect surface(0, 0, colour.Width(), colour.Height());
    auto draw = [&](Outline outlines) {
        const Shape shape =
            MakeShape(std::move(outlines), pen, {textColour, textMask, shadowColour, shadowMask});
        // Coverage is rasterised over the surface joined with its copy shifted by the shadow
        // distance, so the shadow, blended at that offset, gets coverage too.
        const InkCoverage coverage = RasteriseShape(shape, surface | surface.translated(-d, -d));
        if (st.ShadowEnabled) {
            BlendInk(coverage, shadowColour, colour, QPoint(-d, -d));
            BlendInk(coverage, shadowMask, mask, QPoint(-d, -d));
        }
        BlendInk(coverage, textColour, colour);
        BlendInk(coverage, textMask, mask);
    };

    // Straight lines start one line height down and step by it; with s = 20 and the margin of 3
    // they are laid out at y 23, 43 and 63.
    double y = s;
    int j = 0;
    for (const QString& line : lines) {
        const int a = LineAlignment(engine, st, w, line);
        // Text follows the ellipse only when the circle is on and the stroke is off; a stroked
        // circle falls back to straight lines on the circle-sized surface.
        if (!st.StrokeEnabled && st.CircleEnabled) {
            // Each later line sits on a smaller arc: with radius 100 and s = 20 the radii are 100,
            // 80, 60.
            draw(engine.LayoutOnPath(
                EllipseArc(static_cast<double>(width / 2), static_cast<double>(height / 2),
                           static_cast<double>(st.CircleRadiusX) - j,
                           static_cast<double>(st.CircleRadiusY) - j, st.CircleStartAngle,
                           st.CircleEndAngle),
                line));
            j += s;
        } else {
            draw(engine.Layout(line, a + e, y + e).outlines);
            y += s;
        }
    }
    block.colour = std::move(colour);
    block.mask = std::move(mask);
    block.side = side;
    block.gap = st.TileSpacing;
    return block;
}

TilePlane BuildTilePlane(const TextSettings& settings) {
    const TileBlock block = BuildTile(settings);
    TilePlane plane;
    // An empty tile leaves the plane empty, which BlendTilePlane skips.
    if (block.colour.IsEmpty()) return plane;
    // Gaps stay black in both planes, so they stay uncovered.
    plane.colour = WorkBitmap(block.side, block.side);
    TileFill(block.colour, plane.colour, block.gap);
    plane.mask = WorkBitmap(block.side, block.side);
    TileFill(block.mask, plane.mask, block.gap);
    return plane;
}

namespace {

// The part of the plane at `part` in it, tiled from the block.
TilePlane PlanePart(const TileBlock& block, const QRect& part) {
    TilePlane plane;
    plane.colour = WorkBitmap(part.width(), part.height());
    plane.mask = WorkBitmap(part.width(), part.height());
    const QSize whole(block.side, block.side);
    TileFillPart(block.colour, plane.colour, block.gap, whole, part.topLeft());
    TileFillPart(block.mask, plane.mask, block.gap, whole, part.topLeft());
    return plane;
}

}  // namespace

PlacedTiles PlaceTiles(const TileBlock& block, const TMyTEXT_LAYER& state, QSize frame) {
    PlacedTiles placed;
    // Nothing is placed for an empty tile or frame, and BlendPlacedTiles then has nothing to
    // blend.
    if (block.colour.IsEmpty() || frame.isEmpty()) return placed;
    const int width = frame.width(), height = frame.height();
    const QSize whole(block.side, block.side);
    if (state.Angle > 0) {
        placed.turned = SampleTurnedTiles(block.colour, block.mask, block.gap, whole, frame,
                                          static_cast<double>(state.Angle), width / 2, height / 2);
        return placed;
    }
    // For an 800-wide frame the plane's left edge is at -400, so frame columns 0 to 799 come from
    // plane columns 400 to 1199.
    const QPoint at(width / 2 - width, height / 2 - width);
    const QRect region = QRect(at, whole).intersected(QRect(QPoint(0, 0), frame));
    if (region.isEmpty()) return placed;
    // The region is moved into plane coordinates before only that part is tiled, so the rest of
    // the plane is never built.
    placed.straight = PlanePart(block, region.translated(-at));
    placed.at = region.topLeft();
    return placed;
}

void BlendPlacedTiles(const PlacedTiles& placed, int opacity, QImage& frame) {
    // Turned tiles take precedence; the straight part is used only when none were sampled.
    if (!placed.turned.rows.empty()) {
        BlendTurned(placed.turned, frame, QPoint(0, 0), BlendMode::Normal, opacity);
        return;
    }
    if (placed.straight.colour.IsEmpty()) return;
    const QRect region(placed.at,
                       QSize(placed.straight.colour.Width(), placed.straight.colour.Height()));
    // The frame's region is blended in a working bitmap and copied back to the same place.
    WorkBitmap f(frame, region);
    MaskedBlend(placed.straight.colour, placed.straight.mask, f, opacity, 0, 0);
    f.CopyTo(frame, region.topLeft());
}

void BlendTilePlane(const TilePlane& plane, const TMyTEXT_LAYER& state, QImage& frame) {
    if (plane.colour.IsEmpty() || frame.isNull()) return;
    const int width = frame.width(), height = frame.height();
    if (state.Angle > 0) {
        // The plane turns about the frame's centre and is blended straight
        // into the frame's pixels.
        RotatedMaskedBlend(plane.colour, plane.mask, frame, static_cast<double>(state.Angle),
                           state.Opacity, width / 2, height / 2);
        return;
    }
    const QPoint at(width / 2 - width, height / 2 - width);
    const QRect region =
        QRect(at, QSize(plane.colour.Width(), plane.colour.Height())).intersected(frame.rect());
    if (region.isEmpty()) return;
    WorkBitmap f(frame, region);
    // The offsets give where the plane starts relative to the region, -400 across in the 800-wide
    // example.
    MaskedBlend(plane.colour, plane.mask, f, state.Opacity, at.x() - region.left(),
                at.y() - region.top());
    f.CopyTo(frame, region.topLeft());
}

}  // namespace text
