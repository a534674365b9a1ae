/*
 * Plans and draws text placed by the "General" placement. PlanGeneral measures the lines with a
 * GlyphEngine, then either collects line shapes laid at the origin into a ScrollPlan or lays each
 * line out (straight, turned about the block centre, or along shrinking elliptic arcs) and hands
 * it to a Stamper. The Stamper rasterises each line once and queues shadow and text stamps
 * together with the region they touch. Sizes and bounds go into TextOutputs for WriteTo.
 * DrawGeneral then blends the queued stamps into a copy of that region and writes the copy back.
 * The two layout-key functions build keys from the state after resetting fields that must not
 * affect them.
 */
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "layers/Color.h"
#include "layers/Geometry.h"
#include "layers/text/GlyphEngine.h"
#include "layers/text/PlacementHelpers.h"
#include "layers/text/TextPlacement.h"

namespace text {

namespace {

// Copy of the state with the fields PlanGeneral writes back (bounds and measured sizes), the angle
// slider, the time and the key selection reset, so keys built from it do not vary with them.
TMyTEXT_LAYER LayoutInputs(const TMyTEXT_LAYER& state) {
    TMyTEXT_LAYER inputs = state;
    inputs.BoundsLeft = inputs.BoundsTop = inputs.BoundsRight = inputs.BoundsBottom = 0;
    inputs.TextWidth = inputs.TextHeight = inputs.LineHeight = 0;
    inputs.AngleSlider = 0;
    inputs.Time = 0;
    inputs.SelectedKeyIndex = -1;
    return inputs;
}

// Text, shadow and stroke-fill colours at full alpha, in that order, for the layout keys.
std::array<QRgb, 3> ResolvedColours(const TMyTEXT_LAYER& state) {
    return {ResolveColor(state.TextColor, 255), ResolveColor(state.ShadowColor, 255),
            ResolveColor(state.StrokeFillColor, 255)};
}

// The scroll window of the "General" placement, set up before the lines are
// drawn (h, w, n, m, x0, y0 as the placement has them).
ScrollPlan PlanScroll(const TMyTEXT_LAYER& st, int h, int w, int n, int m, double x0, double y0,
                      TextOutputs& outputs) {
    ScrollPlan plan;
    // c is the shadow's reach in either direction, 0 without a shadow, and the window grows by it
    // so the shifted shadow fits; descent leaves room below the last baseline. The sums are 64-bit
    // and clamped, so a huge scroll length cannot overflow an int.
    const int64_t c = st.ShadowEnabled ? std::abs(static_cast<int64_t>(st.ShadowDistance)) : 0;
    const int64_t descent = RoundToInt(0.38 * h);
    const int64_t length = RoundToInt(st.ScrollLength);
    plan.vertical = st.ScrollDirection == 1;
    int64_t width, height;
    // Example, horizontal, with h = 20, w = 100, n = 2, m = 4, length 300 and shadow distance 3: c
    // = 3, descent = round(7.6) = 8, width = 300 + 3 + 10 = 313, height = 40 + 4 + 3 + 8 + 10 =
    // 65.
    if (plan.vertical) {
        width = RoundToInt(0.1 * h) + w + c + 10;
        height = length + c + descent + 10;
    } else {
        width = length + c + 10;
        height = static_cast<int64_t>(n) * h + static_cast<int64_t>(n - 1) * m + c + descent + 10;
    }
    plan.width = ClampToInt32(width);
    plan.height = ClampToInt32(height);
    if (plan.vertical) {
        // The text starts just below the window, moved right by the shadow's
        // reach when the shadow falls to the left.
        plan.startX = static_cast<double>(st.ShadowDistance < 1 ? c + 5 : 5);
        plan.startY = static_cast<double>(height + h);
    } else {
        // A horizontal scroll starts at the window's right edge, on a baseline 5 above the bottom
        // when the shadow distance is below 1, else h + 5 down.
        plan.startX = static_cast<double>(width);
        plan.startY = static_cast<double>(st.ShadowDistance < 1 ? height - 5 : h + 5);
    }
    plan.blockWidth = w;
    plan.lineCount = n;
    plan.lineStep = h + m;
    plan.lineSpacing = m;
    plan.shadowDistance = st.ShadowDistance;
    plan.alignLeft = st.AlignLeft != 0;
    plan.outlined = st.StrokeEnabled != 0;
    plan.loop = st.ScrollLoop != 0;
    plan.fadeIn = st.ScrollFadeIn != 0;
    plan.fadeOut = st.ScrollFadeOut != 0;
    plan.background = ResolveColor(st.TextColor, 255);

    const bool filled = st.StrokeFilled != 0;
    // Each mask entry is zero exactly where its colour's alpha is forced to zero. With an outline,
    // the fill is transparent unless the stroke is filled, and the outline takes the text colour
    // at the layer's opacity. The shadow outline is at full alpha in a vertical scroll and half
    // alpha in a horizontal one.
    if (plan.outlined) {
        plan.textColour = {ResolveColor(st.StrokeFillColor, filled ? 255 : 0),
                           ResolveColor(st.TextColor, st.Opacity)};
        plan.textMask = {filled ? kWhite : 0, kWhite};
        if (st.ShadowEnabled) {
            plan.shadowColour = InkColours{ResolveColor(st.ShadowColor, filled ? 128 : 0),
                                           ResolveColor(st.ShadowColor, plan.vertical ? 255 : 128)};
            plan.shadowMask = InkColours{filled ? kHalfWhite : 0, kHalfWhite};
        }
    } else {
        plan.textColour = {ResolveColor(st.TextColor, st.Opacity), 0};
        plan.textMask = {kWhite, 0};
        if (st.ShadowEnabled) {
            plan.shadowColour = InkColours{ResolveColor(st.ShadowColor, 255), 0};
            plan.shadowMask = InkColours{kHalfWhite, 0};
        }
    }

    // The reported bounds are the window, with its top at the first line's top (y0 − h), not at
    // the baseline; plan.at lies 5 pixels above that.
    outputs.boundsSet = true;
    outputs.left = ClampToInt32(RoundToInt(x0));
    outputs.top = ClampToInt32(RoundToInt(y0 - h));
    outputs.right = ClampToInt32(RoundToInt(x0 + static_cast<double>(width)));
    outputs.bottom = ClampToInt32(RoundToInt(y0 - h + static_cast<double>(height)));
    plan.at = QPoint(ClampToInt32(RoundToInt(x0)), ClampToInt32(RoundToInt(y0 - h - 5)));
    return plan;
}

// Samples each laid-out line once and stamps it onto the plan: first its
// shadow, the same coverage moved by (d, d), then the line itself.
struct Stamper {
    // Stamps and region are appended to this plan; frame limits the region, and shadow, when set,
    // holds the offset d.
    GeneralPlan& plan;
    QRect frame;
    int pen;  // negative: no outline
    std::optional<int> shadow;

    void Add(Outline outlines, InkColours text, InkColours shadowColours) {
        if (outlines.IsEmpty()) return;
        // Without a shadow the shadow colours are cleared before MakeShape, so the shape carries
        // none.
        if (!shadow) shadowColours = {};
        const Shape shape = MakeShape(std::move(outlines), pen, {text, shadowColours});
        const int d = shadow.value_or(0);
        // The shadow can show pixels of the line that lie off the frame.
        const QRect clip = frame | frame.translated(-d, -d);
        const InkCoverage coverage = RasteriseShape(shape, clip);
        // The shadow is stamped first, so stamps blended in order put the text over its shadow.
        if (shadow) Put(Translated(coverage, QPoint(d, d)), shadowColours);
        Put(coverage, text);
    }

    void Put(InkCoverage coverage, InkColours colours) {
        // A stamp whose fill and outline are both fully transparent would change nothing, so it is
        // neither stored nor added to the region.
        if (qAlpha(colours.fill) == 0 && qAlpha(colours.outline) == 0) return;
        plan.region |= CoveredArea(coverage).intersected(frame);
        plan.stamps.push_back({std::move(coverage), colours});
    }
};

}  // namespace

// Only groups whose flag is set are copied, so a plan that found no bounds leaves the state's
// earlier bounds in place.
void TextOutputs::WriteTo(TMyTEXT_LAYER& state) const {
    if (sizesSet) {
        state.TextWidth = textWidth;
        state.TextHeight = textHeight;
        state.LineHeight = lineHeight;
    }
    if (boundsSet) {
        state.BoundsLeft = left;
        state.BoundsTop = top;
        state.BoundsRight = right;
        state.BoundsBottom = bottom;
    }
}

// Outside scrolling the last field is always 1, so those keys do not vary with forOutput.
LayoutKey GeneralLayoutKey(const TMyTEXT_LAYER& state, const QStringList& lines, QSize frame,
                           uint8_t forOutput) {
    // Only the scroll window shows the editor's border.
    return {LayoutInputs(state), lines, frame, ResolvedColours(state),
            static_cast<uint8_t>(state.ScrollEnabled ? forOutput : 1)};
}

// Position, angle and every scroll setting are reset before the key is built, so tiles that differ
// only in these share a key; the opacity counts only for a filled stroke.
LayoutKey TileLayoutKey(const TMyTEXT_LAYER& state, const QStringList& lines, QSize frame) {
    TMyTEXT_LAYER inputs = LayoutInputs(state);
    inputs.PosX = inputs.PosY = 0;
    inputs.Angle = 0;
    if (!(state.StrokeEnabled && state.StrokeFilled)) inputs.Opacity = 0;
    const TMyTEXT_LAYER defaults;
    inputs.ScrollEnabled = defaults.ScrollEnabled;
    inputs.ScrollDirection = defaults.ScrollDirection;
    inputs.ScrollLength = defaults.ScrollLength;
    inputs.ScrollInterval = defaults.ScrollInterval;
    inputs.ScrollLoop = defaults.ScrollLoop;
    inputs.ScrollFadeIn = defaults.ScrollFadeIn;
    inputs.ScrollFadeOut = defaults.ScrollFadeOut;
    return {inputs, lines, frame, ResolvedColours(state), 0};
}

GeneralPlan PlanGeneral(const TextSettings& t) {
    const TMyTEXT_LAYER& st = t.state;
    const QStringList& lines = t.lines;
    GeneralPlan plan;
    // No lines give an empty plan with no outputs set.
    if (lines.isEmpty()) return plan;

    const int opacity = st.Opacity;
    // The shadow is drawn at half the opacity, e.g. opacity 200 gives alpha 100; the fill colours
    // are transparent unless the stroke is filled.
    const int shadowAlpha = static_cast<int>(RoundToInt(opacity * 0.5));
    const bool filled = st.StrokeFilled != 0;
    const QRgb textColour = ResolveColor(st.TextColor, opacity);
    const QRgb shadowColour = ResolveColor(st.ShadowColor, shadowAlpha);
    const QRgb fillColour = ResolveColor(st.StrokeFillColor, filled ? opacity : 0);
    const QRgb shadowFill = ResolveColor(st.ShadowColor, filled ? shadowAlpha : 0);
    // PosX and PosY are percentages of the frame: PosX 25 on a 640-pixel frame gives x0 = 160. y0
    // is the first line's baseline, so the block's top is at y0 − h.
    const double x0 = st.PosX / 100.0 * t.frame.width();
    const double y0 = st.PosY / 100.0 * t.frame.height();

    GlyphEngine engine(t.face);
    ConfigureEngine(engine, st);
    // A blank first line is measured as a space, because Layout gives an empty string no box
    // (height 0), while a space measures the face's cell.
    const int h = engine.MeasureHeight(lines[0].isEmpty() ? QStringLiteral(" ") : lines[0]);
    int w = 0;
    for (const QString& line : lines) w = std::max(w, engine.MeasureWidth(line));
    const int n = static_cast<int>(lines.size());
    const int m = t.lineSpacing;
    // Example: n = 3, h = 20, m = 4 give 3·20 + 2·4 = 68.
    const int64_t blockHeight = static_cast<int64_t>(n) * h + static_cast<int64_t>(n - 1) * m;
    plan.outputs.sizesSet = true;
    plan.outputs.textWidth = w;
    plan.outputs.textHeight = ClampToInt32(blockHeight);
    plan.outputs.lineHeight = h;

    // The angle is set only after measuring, so w and h do not come from the turned layout.
    engine.SetAngle(st.Angle);
    const bool turned = st.Angle > 0;
    const double cx = x0 + w / 2.0;
    const double cy = y0 - h + static_cast<double>(blockHeight) / 2.0;
    // With a stroke, the circle setting draws nothing along an ellipse, yet it still prevents the
    // turn and the corner bounds below.
    const bool onEllipse = st.CircleEnabled && !st.StrokeEnabled;
    // When scrolling, lines are kept as shapes laid at (0, 0) and no stamps are made, so x and y
    // are not used for drawing.
    if (st.ScrollEnabled && !onEllipse)
        plan.scroll = PlanScroll(st, h, w, n, m, x0, y0, plan.outputs);

    const int s = h + m;
    // pen is the stroke width, or −1 for no outline.
    const int pen = st.StrokeEnabled ? st.StrokeWidth : -1;
    Stamper stamper{plan, QRect(QPoint(0, 0), t.frame), pen,
                    st.ShadowEnabled ? std::optional<int>(st.ShadowDistance) : std::nullopt};
    double x = x0, y = y0;
    int j = 0;
    for (int k = 0; k < n; ++k) {
        const QString& line = lines[k];
        // alignment is the offset from x0 for this line, added to x.
        const int alignment = LineAlignment(engine, st, w, line);
        x += alignment;
        if (turned && !st.CircleEnabled && !st.ScrollEnabled) {
            // The line's start turns about the block centre; the glyphs turn
            // by the same angle about it, so the whole block turns.
            const double r = PointDistance(x, y, cx, cy);
            // r and q are the line start's distance and angle from the centre; adding the block
            // angle to q and placing the start at (cx − r sin a, cy − r cos a) turns it.
            const double q = PointAngle(x, y, cx, cy);
            const double a = (static_cast<double>(st.Angle) + q) * kPi / 180.0;
            x = cx - r * std::sin(a);
            y = cy - r * std::cos(a);
        }
        if (plan.scroll) {
            const ScrollPlan& sp = *plan.scroll;
            // Each scroll line keeps its alignment beside its shape, since it is laid at the
            // origin; with no shadow, the shadow colours are empty.
            plan.scroll->lines.push_back(
                {MakeShape(engine.Layout(line, 0, 0).outlines, pen,
                           {sp.textColour, sp.textMask, sp.shadowColour.value_or(InkColours()),
                            sp.shadowMask.value_or(InkColours())}),
                 alignment});
        } else if (st.StrokeEnabled) {
            // The fill takes the stroke-fill colour and the outline takes the text colour; the
            // shadow pair follows at half alpha.
            stamper.Add(engine.Layout(line, x, y).outlines, {fillColour, textColour},
                        {shadowFill, shadowColour});
        } else if (onEllipse) {
            // Further lines follow smaller concentric arcs about the same
            // centre; x and y stay, so alignment shifts add up.
            engine.SetAngle(0);
            // Line k uses radii reduced by k·s: with radii 200 × 100 and s = 24, the second line
            // follows 176 × 76.
            QPolygonF arc = EllipseArc(x, y, static_cast<double>(st.CircleRadiusX) - j,
                                       static_cast<double>(st.CircleRadiusY) - j,
                                       st.CircleStartAngle, st.CircleEndAngle);
            if (turned) arc = TurnedAbout(arc, QPointF(x, y), static_cast<double>(st.Angle));
            // Along the arc moved by (d, d) the shadow is the text moved so.
            stamper.Add(engine.LayoutOnPath(arc, line), {textColour, 0}, {shadowColour, 0});
            // Bounds use the full radii around the current (x, y) and are rewritten for each line,
            // so the last line's accumulated alignment decides them.
            plan.outputs.boundsSet = true;
            plan.outputs.left = ClampToInt32(RoundToInt(x) - st.CircleRadiusX);
            plan.outputs.top = ClampToInt32(RoundToInt(y) - st.CircleRadiusY);
            plan.outputs.right = ClampToInt32(RoundToInt(x) + st.CircleRadiusX);
            plan.outputs.bottom = ClampToInt32(RoundToInt(y) + st.CircleRadiusY);
            j += s;
            // Skips the reset to the next baseline below, so x and y stay on the first line's
            // point.
            continue;
        } else {
            stamper.Add(engine.Layout(line, x, y).outlines, {textColour, 0}, {shadowColour, 0});
        }
        x = x0;
        y = y0 + static_cast<double>(k + 1) * s;
    }

    // Bounds of a straight block are taken from its four corners, turned about the block centre
    // when turned.
    if (!st.CircleEnabled && !st.ScrollEnabled) {
        QPointF corners[4] = {{x0, y0 - h},
                              {x0 + w, y0 - h},
                              {x0 + w, y0 - h + static_cast<double>(blockHeight)},
                              {x0, y0 - h + static_cast<double>(blockHeight)}};
        if (turned) {
            const double angle = engine.Angle();
            for (QPointF& p : corners) {
                // Distance, angle and offsets are rounded half to even, so turned corners land on
                // whole pixels.
                const double r = RoundHalfEven(PointDistance(p.x(), p.y(), cx, cy));
                const double q = RoundHalfEven(PointAngle(cx, cy, p.x(), p.y()));
                const double a = (angle + q) * kPi / 180.0;
                p = QPointF(cx + RoundHalfEven(r * std::sin(a)),
                            cy + RoundHalfEven(r * std::cos(a)));
            }
        }
        // The bounds are the smallest box holding all four corners.
        double left = corners[0].x(), top = corners[0].y();
        double right = left, bottom = top;
        for (const QPointF& p : corners) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        plan.outputs.boundsSet = true;
        plan.outputs.left = ClampToInt32(RoundToInt(left));
        plan.outputs.top = ClampToInt32(RoundToInt(top));
        plan.outputs.right = ClampToInt32(RoundToInt(right));
        plan.outputs.bottom = ClampToInt32(RoundToInt(bottom));
    }

    return plan;
}

// Only the stamps' region inside the frame is touched. In the 32-bit formats, the blended copy is
// written back row by row at 4 bytes per pixel. Other formats are blended as RGB32 and painted
// back with Source composition, which replaces pixels instead of blending a second time. frameCopy
// is left holding the blended region.
void DrawGeneral(const GeneralPlan& plan, QImage& frame, QImage& frameCopy) {
    const QRect region = plan.region.intersected(frame.rect());
    if (region.isEmpty()) return;
    const QImage::Format f = frame.format();
    const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied;
    // Only the part of the frame the text touches is copied.
    frameCopy =
        direct ? frame.copy(region) : frame.copy(region).convertToFormat(QImage::Format_RGB32);
    for (const Stamp& stamp : plan.stamps)
        BlendInk(stamp.coverage, stamp.colours, frameCopy, region.topLeft());
    if (direct) {
        const size_t bytes = static_cast<size_t>(region.width()) * 4;
        for (int y = 0; y < region.height(); ++y) {
            std::memcpy(frame.scanLine(region.top() + y) + static_cast<size_t>(region.left()) * 4,
                        frameCopy.constScanLine(y), bytes);
        }
    } else {
        QPainter painter(&frame);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(region.topLeft(), frameCopy);
    }
}

}  // namespace text
