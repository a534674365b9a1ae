/*
 * Lays out glyph outlines for the text engine. Shape maps a string to the face's glyphs, stopping
 * at the first unmapped character. Layout places their scaled, turned points pen by pen and
 * gathers a box, which MeasureWidth and MeasureHeight round. LayoutOnPath walks a polyline with
 * PathWalker and turns each glyph to the segment under its centre. EllipseArc builds such a
 * polyline by flattening cubic quarter pieces; the engine's angle, scale and spacing must be set
 * before laying out.
 */
#include "layers/text/GlyphEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "layers/Geometry.h"

namespace text {

namespace {

// A growing box of points.
struct Extent {
    // The first Add sets all four sides from these infinities; Rect gives a null rect while
    // nothing has been added.
    double left = std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();
    bool empty = true;

    void Add(double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        empty = false;
    }
    QRectF Rect() const { return empty ? QRectF() : QRectF(left, top, right - left, bottom - top); }
};

int RoundedSize(double v) {
    // Negative values give 0 and values beyond int's range give its maximum.
    return static_cast<int>(std::clamp<int64_t>(RoundToInt(v), 0, std::numeric_limits<int>::max()));
}

// Positions along a polyline by distance from its start.
class PathWalker {
  public:
    // distance_[i] is the path length up to point i, e.g. (0,0), (3,4), (3,10) give 0, 5, 11. The
    // path is held by reference and must outlive the walker.
    explicit PathWalker(const QPolygonF& path) : path_(path) {
        distance_.reserve(path.size());
        double d = 0;
        for (qsizetype i = 0; i < path.size(); ++i) {
            if (i > 0)
                d += std::hypot(path[i].x() - path[i - 1].x(), path[i].y() - path[i - 1].y());
            distance_.push_back(d);
        }
    }

    double Length() const { return distance_.empty() ? 0.0 : distance_.back(); }

    // The point at `d` and the unit direction of the segment it lies on;
    // beyond either end the end segment is extended.
    void At(double d, QPointF& point, QPointF& direction) const {
        // Each call finds the first and last segments of non-zero length. E.g. distances 0, 10,
        // 10, 15 skip segment 1, giving first = 0 and last = 2.
        qsizetype first = -1, last = -1;  // segments of non-zero length
        for (qsizetype i = 0; i + 1 < path_.size(); ++i) {
            if (distance_[i + 1] <= distance_[i]) continue;
            if (first < 0) first = i;
            last = i;
        }
        // A path with no length gives its first point (or the origin when empty), heading along
        // +x.
        if (first < 0) {
            point = path_.isEmpty() ? QPointF() : path_[0];
            direction = QPointF(1, 0);
            return;
        }
        qsizetype segment = first;
        // From the start of the last segment on, that segment is extended past the path's end. A
        // negative d stays on the first segment with a negative offset. With the distances above,
        // d = 12 lands on segment 2 at 2 along it.
        if (d >= distance_[last]) {
            segment = last;
        } else {
            for (qsizetype i = first; i <= last; ++i) {
                if (distance_[i + 1] <= distance_[i]) continue;
                segment = i;
                if (d < distance_[i + 1]) break;
            }
        }
        const QPointF a = path_[segment], b = path_[segment + 1];
        const double length = distance_[segment + 1] - distance_[segment];
        direction = (b - a) / length;
        point = a + direction * (d - distance_[segment]);
    }

  private:
    const QPolygonF& path_;
    std::vector<double> distance_;
};

}  // namespace

void GlyphEngine::SetAngle(int64_t degrees) {
    // % keeps the dividend's sign, so 370 gives 10, 200 gives −160, and −190 gives 170.
    int64_t a = degrees % 360;
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    angle_ = static_cast<int>(a);
}

void GlyphEngine::SetScale(double x, double y) {
    scaleX_ = std::clamp(x, 0.001, 200.0);
    scaleY_ = std::clamp(y, 0.001, 200.0);
}

void GlyphEngine::SetSpacing(double pixels) {
    spacing_ = std::clamp(pixels, -5.0, 20.0);
}

GlyphEngine::Shaped GlyphEngine::Shape(const QString& text) const {
    // toUcs4 makes each surrogate pair one character.
    const QList<uint> codes = text.toUcs4();
    std::u32string characters(codes.begin(), codes.end());
    Shaped shaped;
    shaped.glyphs = face_.Glyphs(characters);
    size_t count = 0;
    while (count < shaped.glyphs.size() && shaped.glyphs[count]->mapped) ++count;
    shaped.glyphs.resize(count);
    // Checks the last kept character, indexing characters by glyph count.
    shaped.endsWithSpace = count > 0 && characters[count - 1] == U' ';
    return shaped;
}

TextRun GlyphEngine::Layout(const QString& text, double x, double y) const {
    TextRun run;
    const Shaped shaped = Shape(text);
    const double a = angle_ * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);

    Extent extent;
    double penX = x, penY = y;
    double span = 0;  // pen travel along the baseline
    for (const Glyph* g : shaped.glyphs) {
        uint32_t begin = 0;
        for (uint32_t end : g->contourEnds) {
            for (uint32_t i = begin; i < end; ++i) {
                const double u = FixedToFloat(g->points[i].X) * scaleX_;
                const double v = FixedToFloat(g->points[i].Y) * scaleY_;
                // Glyph point (u, v) is turned about the pen; at 90° the point (1, 0) goes to (0,
                // −1), up the screen, so positive angles turn counter-clockwise.
                const double px = penX + u * c + v * s;
                const double py = penY - u * s + v * c;
                run.outlines.points.emplace_back(px, py);
                extent.Add(px, py);
            }
            run.outlines.CloseContour();
            begin = end;
        }
        // Example: advance 10, spacing 2, scale x 1.5 give a step of 18.
        const double step = (g->advance + spacing_) * scaleX_;
        penX += step * c;
        penY -= step * s;
        span += step;
    }
    // Glyphs with no points (blanks) get a box from the pen span and the face's ascent and
    // descent.
    if (!shaped.glyphs.empty() && extent.empty) {
        const double up = -face_.Ascent() * scaleY_, down = face_.Descent() * scaleY_;
        for (double u : {0.0, span})
            for (double v : {up, down}) extent.Add(x + u * c + v * s, y - u * s + v * c);
    }
    if (shaped.endsWithSpace) extent.Add(penX, penY);
    run.hasBox = !extent.empty;
    run.box = extent.Rect();
    return run;
}

int GlyphEngine::MeasureWidth(const QString& text) const {
    return RoundedSize(Layout(text, 0, 0).box.width());
}

int GlyphEngine::MeasureHeight(const QString& text) const {
    return RoundedSize(Layout(text, 0, 0).box.height());
}

Outline GlyphEngine::LayoutOnPath(const QPolygonF& path, const QString& text) const {
    Outline out;
    const Shaped shaped = Shape(text);
    const size_t n = shaped.glyphs.size();
    if (n == 0) return out;

    const PathWalker walker(path);
    double advances = 0;
    double hang = -std::numeric_limits<double>::infinity();
    for (const Glyph* g : shaped.glyphs) {
        advances += g->advance * scaleX_;
        // hang is the largest −top × scale y among glyphs with contours, or 0 when none have
        // contours.
        if (g->HasContours()) hang = std::max(hang, -g->top * scaleY_);
    }
    if (!std::isfinite(hang)) hang = 0;
    // Example: path length 100 and three glyphs of advance 20 give gap (100 − 60) / 2 = 20 and
    // centres at 10, 50 and 90. A negative gap overlaps glyphs, and a single glyph gets 0.
    const double gap = n > 1 ? (walker.Length() - advances) / static_cast<double>(n - 1) : 0.0;

    double start = 0;
    for (const Glyph* g : shaped.glyphs) {
        const double advance = g->advance * scaleX_;
        QPointF at, dir;
        walker.At(start + advance / 2, at, dir);
        uint32_t begin = 0;
        for (uint32_t end : g->contourEnds) {
            for (uint32_t i = begin; i < end; ++i) {
                // Points are taken relative to the glyph's centre, then mapped along dir and its
                // normal (−dir.y, dir.x), which points down the screen for a rightward segment.
                const double lx = FixedToFloat(g->points[i].X) * scaleX_ - advance / 2;
                const double ly = FixedToFloat(g->points[i].Y) * scaleY_ + hang;
                out.points.emplace_back(at.x() + lx * dir.x() - ly * dir.y(),
                                        at.y() + lx * dir.y() + ly * dir.x());
            }
            out.CloseContour();
            begin = end;
        }
        start += advance + gap;
    }
    return out;
}

QPolygonF EllipseArc(double cx, double cy, double rx, double ry, int startDegrees, int endDegrees) {
    QPolygonF arc;
    // !(r > 0) also rejects NaN radii.
    if (!(rx > 0) || !(ry > 0)) return arc;
    constexpr double pi = std::numbers::pi;
    // 64-bit subtraction avoids overflow; 30 and 390 give the whole ellipse.
    const bool whole = (static_cast<int64_t>(startDegrees) - endDegrees) % 360 == 0;
    // Parameter of the point where the ray meets the ellipse (y up).
    auto parameter = [&](int degrees) {
        const double phi = degrees * pi / 180.0;
        // The angle t with (rx cos t, ry sin t) on the ray at phi, since tan t = rx tan phi / ry.
        return std::atan2(rx * std::sin(phi), ry * std::cos(phi));
    };
    const double t0 = parameter(startDegrees);
    double sweep = 2 * pi;
    if (!whole) {
        // fmod keeps the sign, so the sweep is brought into (0, 2π].
        sweep = std::fmod(t0 - parameter(endDegrees), 2 * pi);
        if (sweep <= 0) sweep += 2 * pi;
    }
    // The epsilon keeps an exact quarter as one piece; a sweep of π gives two.
    const int pieces = std::max(1, static_cast<int>(std::ceil(sweep / (pi / 2) - 1e-9)));
    const double delta = sweep / pieces;
    // The usual control-point distance for a unit-circle cubic of angle delta; scaling by rx and
    // ry maps it onto the ellipse.
    const double handle = 4.0 / 3.0 * std::tan(delta / 4);
    auto screen = [&](double ux, double uy) { return QPointF(cx + rx * ux, cy - ry * uy); };

    // Clockwise on the screen is decreasing t with y up.
    arc.append(screen(std::cos(t0), std::sin(t0)));
    for (int k = 0; k < pieces; ++k) {
        const double ta = t0 - k * delta, tb = ta - delta;
        const QPointF p0 = screen(std::cos(ta), std::sin(ta));
        const QPointF p1 =
            screen(std::cos(ta) + handle * std::sin(ta), std::sin(ta) - handle * std::cos(ta));
        const QPointF p2 =
            screen(std::cos(tb) - handle * std::sin(tb), std::sin(tb) + handle * std::cos(tb));
        const QPointF p3 = screen(std::cos(tb), std::sin(tb));
        // The second differences bound the curve's bend; the step count keeps the chord error near
        // 0.05 pixel, with between 1 and 256 steps per piece.
        const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
        const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        const int steps =
            std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * m / 0.05))), 1, 256);
        // Each piece appends its points after its start, so the shared start point is added only
        // once.
        for (int i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps, u = 1 - t;
            arc.append(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
        }
    }
    return arc;
}

}  // namespace text
