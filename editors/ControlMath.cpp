#include "editors/ControlMath.h"

#include "layers/Geometry.h"

int OpacityForOffset(int offset) {
    return static_cast<int>(RoundToInt(offset * 1.59375));
}

int OpacityLabel(int opacity) {
    return static_cast<int>(RoundToInt(opacity * 100.0 / 255.0));
}

int OpacityOffset(int opacity) {
    return static_cast<int>(RoundToInt(opacity * double(kOpacityTrack) / 255.0));
}

int AngleSliderForOffset(int offset) {
    return static_cast<int>(RoundToInt(offset * 2.25));
}

int64_t AngleForOffset(int offset, int rotateTimes) {
    return RoundToInt(offset * 2.25 * rotateTimes);
}

int RotationOffset(int angleSlider) {
    return static_cast<int>(RoundToInt(angleSlider * double(kRotationTrack) / 360.0));
}

int64_t RotateTimesFor(int64_t angle, int angleSlider) {
    return angleSlider == 0 ? 1 : angle / angleSlider;
}

int TileSpacingForOffset(int offset) {
    return static_cast<int>(RoundToInt(offset * 100.0 / kTileTrack));
}

int TileOffset(int tileSpacing) {
    return static_cast<int>(RoundToInt(tileSpacing * 0.72));
}

QPointF TextPlacement(int button, int frameWidth, int frameHeight, int fontSize, int textWidth,
                      int textHeight, int lineHeight) {
    const double W = frameWidth, H = frameHeight, S = fontSize;
    const int column = (button - 1) % 3;
    const int row = (button - 1) / 3;
    double x = 0, y = 0;
    switch (column) {
        case 0:
            x = S / W * 100 / 2;
            break;
        case 1:
            x = (frameWidth - textWidth) / 2.0 / W * 100;
            break;
        default:
            x = (frameWidth - textWidth - S / 2) / W * 100;
            break;
    }
    switch (row) {
        case 0:
            y = S / H * 100;
            break;
        case 1:
            y = ((frameHeight - textHeight) / 2.0 + lineHeight) / H * 100;
            break;
        default:
            y = (frameHeight - textHeight + lineHeight / 2.0) / H * 100;
            break;
    }
    return {x, y};
}
