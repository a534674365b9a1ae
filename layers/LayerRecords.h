#pragma once
// The state and keyframe records of the three layer kinds. A layer holds
// one record as its current state; each keyframe is a copy of it taken at a
// time on the timeline. Field names are those of the watermark template
// files.

#include <cstdint>
#include <string>
#include <vector>

#include "layers/Color.h"
#include "layers/Geometry.h"

struct TMyTEXT_LAYER {
    double PosX = 0;  // left edge of the block, percent of frame width
    double PosY = 0;  // first baseline, percent of frame height
    int32_t BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;  // output
    uint8_t AutoSize = 0;
    double AutoFontRatio = 0;         // font size / frame width
    double AutoLineSpacingRatio = 0;  // line spacing / frame height
    int32_t TextWidth = 0;            // output
    int32_t TextHeight = 0;           // output
    int32_t LineHeight = 0;           // output
    uint8_t Opacity = 255;
    TColor TextColor = 0;
    int64_t Angle = 0;  // degrees, may exceed 360 so keys can spin the text
    int32_t AngleSlider = 0;
    uint8_t TileMode = 0;  // 0 "General", 1 "Tile"
    int32_t TileSpacing = 0;
    uint8_t ScrollEnabled = 0;
    int32_t ScrollDirection = 0;  // 0 horizontal, 1 vertical
    double ScrollLength = 200;    // pixels
    double ScrollInterval = 50;   // milliseconds per pixel
    uint8_t ScrollLoop = 0;
    uint8_t ScrollFadeIn = 0;
    uint8_t ScrollFadeOut = 0;
    uint8_t Bold = 0;
    uint8_t Italic = 0;
    std::string FontName = "Arial";
    int32_t FontSize = 18;
    int32_t LineSpacing = 10;
    int32_t CharSpacing = 0;
    uint8_t AlignLeft = 1, AlignCenter = 0, AlignRight = 0;
    int32_t ScaleX = 100, ScaleY = 100;
    uint8_t ShadowEnabled = 0;
    TColor ShadowColor = 0;
    int32_t ShadowDistance = 2;
    uint8_t StrokeEnabled = 0;
    int32_t StrokeWidth = 1;
    uint8_t StrokeFilled = 0;
    TColor StrokeFillColor = 0;
    uint8_t CircleEnabled = 0;
    int32_t CircleRadiusX = 100, CircleRadiusY = 100;
    int32_t CircleStartAngle = 180, CircleEndAngle = -179;
    int64_t Time = 0;  // microseconds
    int32_t SelectedKeyIndex = -1;

    bool operator==(const TMyTEXT_LAYER&) const = default;
};

struct TMyImage_LAYER {
    double PosX = 0, PosY = 0;  // top left corner, percent of frame size
    int32_t WidthPercent = 100, HeightPercent = 100;
    int32_t BoundsLeft = 0, BoundsTop = 0, BoundsRight = 0, BoundsBottom = 0;  // output
    int32_t Opacity = 255;
    int64_t Angle = 0;
    int32_t AngleSlider = 0;
    int32_t BlendMode = 0;  // 0 "Normal" .. 8 "Difference"
    uint8_t TileMode = 0;
    int32_t TileSpacing = 0;
    uint8_t AutoSize = 0;
    double AutoSizeRatio = 0;                 // drawn width / frame width
    double AutoSizeRatioY = 0;                // drawn height / frame height (editor only)
    int32_t DrawnWidth = 0, DrawnHeight = 0;  // output
    int64_t Time = 0;
    int32_t SelectedKeyIndex = -1;

    bool operator==(const TMyImage_LAYER&) const = default;
};

struct TMySign_LAYER {
    double PosX = 50, PosY = 50;  // carried along, not used for drawing
    int32_t Opacity = 255;
    int64_t Angle = 0;
    int64_t AppliedAngle = 0;  // rotation already in the live points (no keys)
    int32_t AngleSlider = 0;
    int32_t LineWidth = 1;
    std::vector<TFixedPoint> Points;
    TColor LineColor = kColorNone;
    TColor FillColor = 0;
    uint8_t ArrowHead = 0;
    int32_t ArrowSize = 10;
    uint8_t Closed = 0;
    uint8_t Filled = 0;
    int64_t Time = 0;
    int32_t SelectedKeyIndex = -1;

    bool operator==(const TMySign_LAYER&) const = default;
};
