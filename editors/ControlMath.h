#pragma once
// The editors' value sliders and the text placement buttons as arithmetic:
// what a thumb's offset writes into a layer, and where loading a layer puts
// the thumb. Shared by the text, picture and shape editors.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <cstdint>

inline constexpr int kOpacityTrack = 160;
inline constexpr int kRotationTrack = 160;
inline constexpr int kTileTrack = 72;
inline constexpr int kSizeTrack = 42;
inline constexpr int kRotateTimesMax = 10000;  // `ROTATE_X`: whole turns multiplier

// Opacity round(offset x 1.59375) (0..255) and its label round(v x 100 / 255);
// the thumb for a layer's opacity, round(v x 160 / 255).
int OpacityForOffset(int offset);
int OpacityLabel(int opacity);
int OpacityOffset(int opacity);

// Rotation: `AngleSlider` = round(offset x 2.25) degrees (0..360) and
// `Angle` = round(offset x 2.25 x `ROTATE_X`); the thumb for a layer,
// round(`AngleSlider` x 160 / 360); `ROTATE_X` back from a layer,
// `Angle` div `AngleSlider`, or 1 when `AngleSlider` is 0.
int AngleSliderForOffset(int offset);
int64_t AngleForOffset(int offset, int rotateTimes);
int RotationOffset(int angleSlider);
int64_t RotateTimesFor(int64_t angle, int angleSlider);

// Tile spacing round(offset x 100 / 72) (0..100); the thumb round(v x 0.72).
int TileSpacingForOffset(int offset);
int TileOffset(int tileSpacing);

// The nine placement buttons (1 top left .. 9 bottom right, rows first) for
// a text: frame W x H, font size S, the text's measured width w, height h
// and line height o. Percent positions, unrounded.
QPointF TextPlacement(int button, int frameWidth, int frameHeight, int fontSize, int textWidth,
                      int textHeight, int lineHeight);

// A picture's size sliders: percent round(offset x 200 / 42) (0..200, 100 at
// offset 21); the thumb for a percentage, round(p x 0.21).
int SizePercentForOffset(int offset);
int SizeOffset(int sizePercent);

// The nine anchor buttons (1 top left .. 9 bottom right, rows first) for a
// picture drawn w x h on a W x H frame: whole percents; left and top keep
// a 5 % margin, right and bottom put the picture's edge at the frame's.
QPoint PicturePlacement(int button, int frameWidth, int frameHeight, int drawnWidth,
                        int drawnHeight);

// Where a picture is drawn in its thumbnail box: as large as fits with its
// proportions kept, centred (the free space halved, rounded down).
QRect ThumbnailRect(QSize picture, QSize box);
