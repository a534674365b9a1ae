/*
 * Builds the starting state of a new text, image or shape layer. Each function fills a fresh
 * record with fixed values and returns it by value. The shape builder also sets the fields that
 * belong to the chosen kind of shape.
 */
#include "conversion/NewLayerDefaults.h"

namespace {

// RGB components, each from 0 to 255.
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kYellow = MakeColor(255, 255, 0);
constexpr TColor kBlack = MakeColor(0, 0, 0);

}  // namespace

TMyTEXT_LAYER NewTextLayerState() {
    TMyTEXT_LAYER s;
    s.PosX = 10;
    s.PosY = 30;
    // Bounds and measured sizes start at zero and are left for later code to fill.
    s.BoundsLeft = s.BoundsTop = s.BoundsRight = s.BoundsBottom = 0;
    s.AutoSize = 0;
    s.AutoFontRatio = 0;
    s.AutoLineSpacingRatio = 0;
    s.TextWidth = s.TextHeight = s.LineHeight = 0;
    s.Opacity = 255;
    s.TextColor = kRed;
    s.Angle = 0;
    s.AngleSlider = 0;
    s.TileMode = 0;
    s.TileSpacing = 0;
    s.ScrollEnabled = 0;
    s.ScrollDirection = 0;
    s.ScrollLength = 200;
    s.ScrollInterval = 50;
    s.ScrollLoop = s.ScrollFadeIn = s.ScrollFadeOut = 0;
    s.Bold = s.Italic = 0;
    s.FontName = "Arial";
    s.FontSize = 18;
    s.LineSpacing = 10;
    s.CharSpacing = 0;
    // Exactly one of the three alignment flags is set: left.
    s.AlignLeft = 1;
    s.AlignCenter = s.AlignRight = 0;
    // Both scales start at 100, the same value used for the image's size percentages.
    s.ScaleX = s.ScaleY = 100;
    s.ShadowEnabled = 0;
    s.ShadowColor = kBlack;
    s.ShadowDistance = 2;
    s.StrokeEnabled = 0;
    s.StrokeWidth = 1;
    s.StrokeFilled = 0;
    s.StrokeFillColor = kYellow;
    s.CircleEnabled = 0;
    s.CircleRadiusX = s.CircleRadiusY = 100;
    s.CircleStartAngle = 180;
    s.CircleEndAngle = -179;
    s.Time = 0;
    s.SelectedKeyIndex = -1;
    return s;
}

QStringList NewTextLayerLines() {
    return {QStringLiteral("NEW TEXT WATERMARK")};
}

TMyImage_LAYER NewImageLayerState() {
    TMyImage_LAYER s;
    s.PosX = 40;
    s.PosY = 40;
    s.WidthPercent = s.HeightPercent = 100;
    s.BoundsLeft = s.BoundsTop = s.BoundsRight = s.BoundsBottom = 0;
    s.Opacity = 255;
    s.Angle = 0;
    s.AngleSlider = 0;
    s.BlendMode = 0;
    s.TileMode = 0;
    s.TileSpacing = 0;
    s.AutoSize = 0;
    s.AutoSizeRatio = s.AutoSizeRatioY = 0;
    s.DrawnWidth = s.DrawnHeight = 0;
    s.Time = 0;
    s.SelectedKeyIndex = -1;
    return s;
}

TMySign_LAYER NewSignLayerState(TShapeKind kind) {
    TMySign_LAYER s;
    // A shape starts with exactly one point, value-initialised.
    s.Points.assign(1, TFixedPoint{});
    s.PosX = s.PosY = 50;
    s.LineColor = kRed;
    s.LineWidth = 2;
    s.Opacity = 255;
    s.Angle = s.AppliedAngle = 0;
    s.AngleSlider = 0;
    s.Time = 0;
    s.SelectedKeyIndex = -1;
    // Only the fields of the chosen kind are set here: a curve gets arrow settings but no fill,
    // and a rectangle or ellipse gets fill but no arrow. The other fields keep whatever
    // TMySign_LAYER itself initialises.
    switch (kind) {
        case TShapeKind::Line:
            s.ArrowHead = 0;
            s.Closed = 0;
            s.ArrowSize = 8;
            s.Filled = 0;
            s.FillColor = kYellow;
            break;
        case TShapeKind::Curve:
            s.ArrowHead = 0;
            s.ArrowSize = 8;
            break;
        case TShapeKind::Rectangle:
        case TShapeKind::Ellipse:
            s.Filled = 0;
            s.FillColor = kYellow;
            break;
    }
    return s;
}
