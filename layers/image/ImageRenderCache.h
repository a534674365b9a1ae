#pragma once
// Working pictures of one image layer kept between renders: the picture and
// mask scaled to the drawn size, and the picture as it lands on the frame
// (turned samples, or the part of the tile plane over the frame). They
// are rebuilt only when their inputs change, which is decided by the
// pictures' stamps (an editor may replace the layer's pictures, or write
// into them, at any time; either gives them new stamps) and by comparing
// the other inputs, so the drawing is the same as rebuilding them on every
// frame.
// A copy of the cache starts empty: a conversion's copy of the layer builds
// its own on its own thread.

#include <QRect>
#include <QSize>
#include <cstdint>

#include "layers/WorkBitmap.h"
#include "layers/pixel/PixelOps.h"

class ImageRenderCache {
  public:
    ImageRenderCache() = default;
    ImageRenderCache(const ImageRenderCache&) {}
    ImageRenderCache& operator=(const ImageRenderCache&) { return *this; }

    // Makes Colour() and Mask() the picture and its mask `SmoothResize`d to
    // `size` (unchanged at their own size).
    void Scale(const WorkBitmap& picture, const WorkBitmap& mask, QSize size);
    const WorkBitmap& Colour() const { return natural_ ? sourcePicture_ : colour_; }
    const WorkBitmap& Mask() const { return natural_ ? sourceMask_ : mask_; }

    // Makes TiledColour() and TiledMask() a blank side x side plane covered
    // by `TileFill` of the scaled picture and mask with `gap` between tiles:
    // for drawing directly, which Placed does not need.
    void Tile(int side, int gap);
    const WorkBitmap& TiledColour() const { return tiledColour_; }
    const WorkBitmap& TiledMask() const { return tiledMask_; }

    // The picture as it lands on a frame of `frame` size, kept while the
    // scaled pair and the placement stay: the samples of the pair turned by
    // `angle` about its corner at `corner`, over `region` of the frame
    // (Placement::Corner)...
    const TurnedSamples& Turned(QPoint corner, double angle, const QRect& region);
    // ... or the part `part` of the unturned pair...
    const TurnedSamples& Straight(const QRect& part);
    // ... or the tile plane of `side` and `gap` centred on the frame, turned
    // by `angle` about the frame's centre (samples over the whole frame),
    // or unturned (the part of the plane over the frame, at `at`). The
    // whole plane is never laid, and one Tile laid is let go.
    struct PlacedTiles {
        TurnedSamples turned;
        WorkBitmap colour, mask;
        QPoint at;
    };
    const PlacedTiles& Placed(int side, int gap, double angle, QSize frame);

    // Per-frame copies for the blends that write into their colour picture,
    // kept so that their memory is reused from frame to frame.
    WorkBitmap scratchColour;
    WorkBitmap scratchMask;

  private:
    WorkBitmap sourcePicture_, sourceMask_;      // the inputs of the scaled pair
    uint64_t pictureStamp_ = 0, maskStamp_ = 0;  // their originals' stamps
    bool natural_ = true;
    QSize size_;
    WorkBitmap colour_, mask_;
    uint64_t generation_ = 0;  // changes whenever the scaled pair does

    WorkBitmap tiledColour_, tiledMask_;
    uint64_t tiledGeneration_ = 0;
    int tiledSide_ = -1;
    int tiledGap_ = 0;

    // What the kept placement was made from.
    struct PlacementKey {
        uint64_t generation = 0;
        bool tiled = false, straight = false;
        int side = 0, gap = 0;
        double angle = 0;
        QPoint corner;
        QRect region;
        QSize frame;
        bool operator==(const PlacementKey&) const = default;
    };
    PlacementKey placementKey_;
    TurnedSamples turned_;
    PlacedTiles placed_;
};

// Copies the part `rect` of `from` (inside it) into `into`, reusing its
// memory when it already has that size.
void CopyRegion(const WorkBitmap& from, const QRect& rect, WorkBitmap& into);
