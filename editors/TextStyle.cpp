/*
 * Translates between the style dialog's TextStyle record and a text layer's style fields. StyleOf
 * fills the dialog from a layer, ApplyStyle writes the dialog back, and FontSizeFromText turns the
 * size box's text into a number. The ellipse angles are stored as 180 minus the shown value in
 * both directions, so a field of 30 shows as 150 and writes back as 30.
 */
#include "editors/TextStyle.h"

#include <algorithm>

#include "conversion/WatermarkTemplate.h"

int FontSizeFromText(const QString& text, int fallback) {
    bool ok = false;
    const int size = text.toInt(&ok);
    // Empty or non-numeric text such as "12pt" fails toInt and gives the fallback. A number is
    // clamped, so "-5" becomes 0 and anything above kMaxTemplateFontSize becomes that maximum.
    return ok ? std::clamp(size, 0, kMaxTemplateFontSize) : fallback;
}

TextStyle StyleOf(const TMyTEXT_LAYER& s) {
    TextStyle style;
    style.bold = s.Bold != 0;
    style.italic = s.Italic != 0;
    // Right wins over centre, and a layer with no alignment flag set shows as left.
    style.alignment = s.AlignRight ? 2 : s.AlignCenter ? 1 : 0;
    style.fontName = QString::fromStdString(s.FontName);
    style.sizeText = QString::number(s.FontSize);
    style.textColor = s.TextColor;
    style.lineSpacing = s.LineSpacing;
    style.charSpacing = s.CharSpacing;
    style.scaleX = s.ScaleX;
    style.scaleY = s.ScaleY;
    style.shadowEnabled = s.ShadowEnabled != 0;
    style.shadowDistance = s.ShadowDistance;
    style.shadowColor = s.ShadowColor;
    style.strokeEnabled = s.StrokeEnabled != 0;
    style.strokeWidth = s.StrokeWidth;
    style.strokeFilled = s.StrokeFilled != 0;
    style.strokeFillColor = s.StrokeFillColor;
    style.circleEnabled = s.CircleEnabled != 0;
    style.radiusX = s.CircleRadiusX;
    style.radiusY = s.CircleRadiusY;
    style.startBox = 180 - s.CircleStartAngle;
    style.endBox = 180 - s.CircleEndAngle;
    return style;
}

void ApplyStyle(const TextStyle& style, TMyTEXT_LAYER& s) {
    s.Bold = style.bold;
    s.Italic = style.italic;
    // Exactly one flag is set for alignments 0 to 2.
    s.AlignLeft = style.alignment == 0;
    s.AlignCenter = style.alignment == 1;
    s.AlignRight = style.alignment == 2;
    s.FontName = style.fontName.toStdString();
    s.FontSize = FontSizeFromText(style.sizeText, 20);
    s.TextColor = style.textColor;
    s.LineSpacing = style.lineSpacing;
    s.CharSpacing = style.charSpacing;
    s.ScaleX = style.scaleX;
    s.ScaleY = style.scaleY;
    s.ShadowEnabled = style.shadowEnabled;
    s.ShadowDistance = style.shadowDistance;
    s.ShadowColor = style.shadowColor;
    s.StrokeEnabled = style.strokeEnabled;
    s.StrokeWidth = style.strokeWidth;
    s.StrokeFilled = style.strokeFilled;
    s.StrokeFillColor = style.strokeFillColor;
    s.CircleEnabled = style.circleEnabled;
    s.CircleRadiusX = style.radiusX;
    s.CircleRadiusY = style.radiusY;
    s.CircleStartAngle = 180 - style.startBox;
    s.CircleEndAngle = 180 - style.endBox;
}
