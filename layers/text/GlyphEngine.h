#pragma once
// The glyph text engine: lays out a string's glyph outlines from a baseline
// start (scaled, letter-spaced, turned) or spread along a polyline. Text is
// never drawn through the platform's text output, only as these outlines.

#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

#include "layers/text/Coverage.h"
#include "layers/text/GlyphFace.h"

namespace text {

// The watermark's turns convert degrees with pi to seven places.
inline constexpr double kPi = 3.1415926;

// A laid-out string: its outlines, to be filled even-odd, and their box.
struct TextRun {
    Outline outlines;
    bool hasBox = false;  // false when nothing was laid out
    QRectF box;
};

class GlyphEngine {
  public:
    explicit GlyphEngine(const GlyphFace& face) : face_(face) {}

    // Stored normalised: a mod 360 (sign of a), then minus 360 above 180 and
    // plus 360 below -180. Positive turns the text counter-clockwise.
    void SetAngle(int64_t degrees);
    int Angle() const { return angle_; }
    void SetScale(double x, double y);  // each clamped to 0.001..200
    void SetSpacing(double pixels);     // clamped to -5..20

    // The string with the pen starting at (x, y) on the baseline. Each
    // glyph is scaled, turned about its origin and put at the pen; the pen
    // moves by (advance + spacing) x scale x, turned. The box holds the
    // outlines, and the final pen position when the last character is a
    // space; a string of blanks measures as its pen span over the face's
    // cell (ascent to descent), so that an empty line keeps a line's height.
    TextRun Layout(const QString& text, double x, double y) const;
    // The box's width and height, rounded.
    int MeasureWidth(const QString& text) const;
    int MeasureHeight(const QString& text) const;

    // The glyphs spread along the polyline from its start so that they fill
    // it (overlapping when the text is longer), each centred on its place,
    // turned to the segment there and hung below the path by the tallest
    // glyph's top: the letters lie on the right-hand side of the direction of
    // travel. The engine's angle plays no part.
    Outline LayoutOnPath(const QPolygonF& path, const QString& text) const;

  private:
    struct Shaped {
        std::vector<const Glyph*> glyphs;
        bool endsWithSpace = false;
    };
    // The glyphs of the string's characters, up to the first character that
    // the face has no glyph for: the layout stops there.
    Shaped Shape(const QString& text) const;

    const GlyphFace& face_;
    int angle_ = 0;
    double scaleX_ = 1, scaleY_ = 1;
    double spacing_ = 0;
};

// The elliptic arc about (cx, cy) from the ray at startDegrees clockwise on
// the screen to the ray at endDegrees (degrees counter-clockwise from the
// positive x axis, y up); equal angles give the whole ellipse. Each quarter
// or less is a cubic curve, flattened. Empty when a radius is not positive.
QPolygonF EllipseArc(double cx, double cy, double rx, double ry, int startDegrees, int endDegrees);

}  // namespace text
