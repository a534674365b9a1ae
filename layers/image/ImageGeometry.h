#pragma once
// Placement arithmetic of picture layers: where the picture goes, the size
// it is drawn at, which frame of an animation shows, and the boxes a turned
// picture reports and covers. Pure functions, so each rule can be checked
// on its own.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

#include "layers/LayerRecords.h"

// A box in frame pixels as the layer records report it: right and bottom
// are the far edges (left + width, top + height for an unturned picture).
struct ImageBounds {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ImageBounds&) const = default;
};

// What a tiled picture reports: a box outside the frame, so that the
// editor's hit-testing never selects it.
inline constexpr ImageBounds kTiledBounds{-100, -100, -10, -10};

// Top left corner of the unturned picture, `posX` and `posY` being percent
// of the frame's width and height (nearest pixel, halves to even).
QPoint ImageAnchor(QSize frame, double posX, double posY);

// Scale of one axis for a size percent p: p / 100 up to 100 and
// (p / 100) squared above, so that 150 gives 2.25 times the natural size.
double PercentFactor(int32_t percent);

// The size the picture is drawn at, before turning: `AutoSize` follows the
// frame width and keeps the picture's proportions; otherwise the percents
// scale each axis. Never below 1 pixel.
QSize DrawnImageSize(const TMyImage_LAYER& state, int frameWidth, QSize natural);

// The frame an animation with `frameCount` frames of `frameDelay`
// hundredths shows `elapsed` microseconds after the layer's first key;
// nothing once it has run past its last frame without looping (the frame
// shown last then stays).
std::optional<int> AnimationFrame(int64_t elapsed, int32_t frameDelay, int32_t frameCount,
                                  bool looping);

// A picture of `size` at `anchor` turned counter-clockwise by `angle`
// degrees about its centre: where its top left corner lands, the point it
// is turned about when drawn.
QPoint TurnedCorner(QPoint anchor, QSize size, int64_t angle);

// The box reported for that turned picture: its four corners turned about
// the centre with distances and directions rounded to whole numbers first.
ImageBounds TurnedBounds(QPoint anchor, QSize size, int64_t angle);

// The frame pixels a picture of `size` can touch when its top left corner
// is at `corner` and it is turned about that corner by the blend angle
// `angle` (degrees, positive clockwise); a margin wider than exact, so that
// blending only this part of the frame gives the same pixels as blending
// the whole frame.
QRect TurnedCover(QPoint corner, QSize size, double angle);
