/*
 * Converts slider track offsets to opacity, angle, tile spacing and size values and back, each
 * result rounded through RoundToInt. It also places text, pictures and thumbnails inside a frame.
 */
#include "editors/ControlMath.h"

#include "layers/Geometry.h"

int OpacityForOffset(int offset) {
    // Offset 160 gives 160 * 1.59375 = 255.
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

// The slider value times rotateTimes: offset 40 with rotateTimes 3 gives 90 * 3 = 270.
int64_t AngleForOffset(int offset, int rotateTimes) {
    return RoundToInt(offset * 2.25 * rotateTimes);
}

int RotationOffset(int angleSlider) {
    return static_cast<int>(RoundToInt(angleSlider * double(kRotationTrack) / 360.0));
}

int64_t RotateTimesFor(int64_t angle, int angleSlider) {
    // Gets the multiplier back by integer division, e.g. 270 / 90 = 3; a zero slider gives 1
    // instead of dividing by zero.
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
    // Buttons 1 to 9 form a 3 by 3 grid read row by row, so button 5 is column 1, row 1. Results
    // are percentages of the frame: 200-wide text in a 640-wide frame, centre column, gives 440 /
    // 2 / 640 * 100 = 34.375.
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

int SizePercentForOffset(int offset) {
    return static_cast<int>(RoundToInt(offset * 200.0 / kSizeTrack));
}

int SizeOffset(int sizePercent) {
    return static_cast<int>(RoundToInt(sizePercent * 0.21));
}

QPoint PicturePlacement(int button, int frameWidth, int frameHeight, int drawnWidth,
                        int drawnHeight) {
    const double W = frameWidth, H = frameHeight, w = drawnWidth, h = drawnHeight;
    // The left column and top row sit at a fixed 5, the rest at percentages: a 160-wide picture in
    // the right column of a 640-wide frame gives 480 / 640 * 100 = 75.
    constexpr int kMargin = 5;
    const int column = (button - 1) % 3;
    const int row = (button - 1) / 3;
    const int x = column == 0   ? kMargin
                  : column == 1 ? int(RoundToInt((W - w) / 2 / W * 100))
                                : int(RoundToInt((W - w) / W * 100));
    const int y = row == 0   ? kMargin
                  : row == 1 ? int(RoundToInt((H / 2 - h / 2) / H * 100))
                             : int(RoundToInt((H - h) / H * 100));
    return {x, y};
}

QRect ThumbnailRect(QSize picture, QSize box) {
    // Also keeps the aspect division below from running on a zero height.
    if (picture.isEmpty() || box.isEmpty()) return {};
    const double bw = box.width(), bh = box.height();
    const double a = double(picture.width()) / picture.height();
    // Keeps the aspect ratio: 400 by 200 in a 100 by 100 box starts at 200 by 100 from the height
    // and is clamped to 100 by 50. Centring then puts its top at (100 - 50) / 2 = 25.
    double pw = bh * a, ph = pw / a;
    if (pw > bw) {
        pw = bw;
        ph = bw / a;
    }
    if (ph > bh) {
        ph = bh;
        pw = bh * a;
    }
    const int left = bw > pw ? int(RoundToInt(bw - pw)) / 2 : 0;
    const int top = bh > ph ? int(RoundToInt(bh - ph)) / 2 : 0;
    return {left, top, int(RoundToInt(pw)), int(RoundToInt(ph))};
}
