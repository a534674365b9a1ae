#pragma once
// Pixel operations shared by the layer renderers and the effect filter. Each
// works on WorkBitmaps with fixed integer arithmetic: the look of a
// watermark depends on these exact results, so they must not be "improved".

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <vector>

#include "layers/WorkBitmap.h"

// Blend modes of picture layers, in the order the editor lists them.
enum class BlendMode : int {
    Normal = 0,
    LinearDodge = 1,
    LinearBurn = 2,
    Multiply = 3,
    Screen = 4,
    Lighten = 5,
    Darken = 6,
    Exclusion = 7,
    Difference = 8,
};

// Where a turned picture is placed.
enum class Placement {
    Centred,  // picture centred on the destination, turned about (x, y)
    Corner,   // picture's top left corner at (x, y), turned about that corner
};

// Scales the source into the destination; the destination's size decides
// the scale (15-bit bilinear weights; nearest neighbour for a source one
// pixel wide). Equal sizes copy.
void SmoothResize(const WorkBitmap& source, WorkBitmap& destination);

// Covers the destination with copies of the source repeated every
// (size + gap) pixels both ways; the gaps keep the destination's content.
void TileFill(const WorkBitmap& source, WorkBitmap& destination, int gap);

// Puts the colour picture onto the destination with its top left corner at
// (left, top), through the mask and the opacity (0..255). Parts outside the
// destination are clipped.
void MaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                 int opacity, int left, int top);

// As MaskedBlend, each covered colour pixel first combined with the
// destination by the mode. The combined values are written into `colour`
// (callers pass a per-frame copy).
void ModeBlend(WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination, BlendMode mode,
               int opacity, int left, int top);

// Centres the picture on the destination, turns it by `angle` degrees
// (positive: clockwise on the screen) about (cx, cy) and blends it through
// the mask and the opacity.
void RotatedMaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                        double angle, int opacity, int cx, int cy);

// As RotatedMaskedBlend with a blend mode applied to each sampled colour and
// a choice of placement.
void RotatedModeBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                      BlendMode mode, Placement placement, double angle, int opacity, int x, int y);

// The turned blends straight onto a frame, with the same result as blending
// onto WorkBitmap(frame) and copying that back with CopyTo. An RGB32 frame
// is blended in place, touching only the pixels the turned picture reaches
// (its fourth bytes keep their opaque value); other formats go through the
// 24-bit copy.
void RotatedMaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, QImage& frame,
                        double angle, int opacity, int cx, int cy);
void RotatedModeBlend(const WorkBitmap& colour, const WorkBitmap& mask, QImage& frame,
                      BlendMode mode, Placement placement, double angle, int opacity, int x, int y);

// A turned picture sampled once for every pixel of a destination, kept so
// that frames which turn it the same way only blend it again: the samples
// do not depend on the destination's pixels, the mode or the opacity.
struct TurnedSamples {
    // A stretch of covered pixels in a row: pixels of no coverage leave the
    // destination as it is in every mode, so they are not kept.
    struct Run {
        int x = 0, length = 0;
        size_t offset = 0;  // pixels kept before it
    };
    struct Row {
        size_t firstRun = 0, runs = 0;
    };
    QSize size;  // of the destination
    std::vector<Row> rows;
    std::vector<Run> runs;
    // Laid out as an RGB32 frame's pixels (blue, green, red, an uncovered
    // fourth byte); the coverage one byte a pixel when the picture's mask
    // is grey.
    bool greyMask = false;
    std::vector<uint8_t> colour, mask;
};

// The samples RotatedModeBlend takes from the picture for a destination of
// `size`.
TurnedSamples SampleTurned(const WorkBitmap& colour, const WorkBitmap& mask, QSize size,
                           Placement placement, double angle, int x, int y);
// The same for the plane of `plane` size that TileFill covers with the tile
// and `gap`, centred and turned about (cx, cy); only small parts of the
// plane are laid, one after another, never the whole plane.
TurnedSamples SampleTurnedTiles(const WorkBitmap& tileColour, const WorkBitmap& tileMask, int gap,
                                QSize plane, QSize size, double angle, int cx, int cy);
// An unturned picture kept the same way: the part `part` of it (inside
// it), blended by BlendTurned as MaskedBlend and ModeBlend blend it.
TurnedSamples SampleStraight(const WorkBitmap& colour, const WorkBitmap& mask, const QRect& part);
// Blends the samples onto an RGB32 frame with their destination's top left
// pixel at `at` (the destination inside the frame): the same bytes as
// RotatedModeBlend with the picture they were taken from.
void BlendTurned(const TurnedSamples& samples, QImage& frame, QPoint at, BlendMode mode,
                 int opacity);

// The part of the plane TileFill makes at a size of `plane` that lies at
// `part` in it, written into `destination` (of the part's size): the same
// pixels as TileFill into a whole plane, cut out.
void TileFillPart(const WorkBitmap& source, WorkBitmap& destination, int gap, QSize plane,
                  QPoint part);

// The blend mode's replacement of the picture channel c over the destination
// channel d (both 0..255).
int BlendChannel(BlendMode mode, int c, int d);
