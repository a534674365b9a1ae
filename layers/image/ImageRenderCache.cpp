/*
 * Keeps one layer's scaled picture and mask pair, plus one placement of it, between renders, and
 * rebuilds each only when its inputs differ. Scale compares the size and both pictures' stamps,
 * and bumps generation_ whenever it rebuilds. Tile and every placement key record that generation,
 * so a new scaled pair makes them stale. Turned, Straight and Placed share one key and clear each
 * other's results, so switching between them rebuilds every time. All of them read Colour() and
 * Mask(), which Scale sets.
 */
#include "layers/image/ImageRenderCache.h"

#include <cstring>

#include "layers/pixel/PixelOps.h"

void ImageRenderCache::Scale(const WorkBitmap& picture, const WorkBitmap& mask, QSize size) {
    // A generation of 0 means nothing was built yet, so the first call always builds, even when
    // the stamps and size match the defaults.
    if (generation_ != 0 && size == size_ && picture.Stamp() == pictureStamp_ &&
        mask.Stamp() == maskStamp_)
        return;
    sourcePicture_ = picture;
    sourceMask_ = mask;
    pictureStamp_ = picture.Stamp();
    maskStamp_ = mask.Stamp();
    size_ = size;
    // Natural only when both picture and mask already have the drawn size; Colour() and Mask()
    // then return sourcePicture_ and sourceMask_, and no resized buffers are held.
    natural_ = size == QSize(picture.Width(), picture.Height()) &&
               size == QSize(mask.Width(), mask.Height());
    if (natural_) {
        colour_ = WorkBitmap();
        mask_ = WorkBitmap();
    } else {
        colour_ = WorkBitmap(size.width(), size.height());
        mask_ = WorkBitmap(size.width(), size.height());
        SmoothResize(picture, colour_);
        SmoothResize(mask, mask_);
    }
    ++generation_;
}

void ImageRenderCache::Tile(int side, int gap) {
    // Placed sets tiledSide_ to -1 after letting the plane go, so a later Tile rebuilds even at
    // the same generation, side and gap.
    if (tiledGeneration_ == generation_ && tiledSide_ == side && tiledGap_ == gap) return;
    tiledColour_ = WorkBitmap(side, side);
    tiledMask_ = WorkBitmap(side, side);
    TileFill(Colour(), tiledColour_, gap);
    TileFill(Mask(), tiledMask_, gap);
    tiledGeneration_ = generation_;
    tiledSide_ = side;
    tiledGap_ = gap;
}

const TurnedSamples& ImageRenderCache::Turned(QPoint corner, double angle, const QRect& region) {
    PlacementKey key;
    key.generation = generation_;
    key.angle = angle;
    key.corner = corner;
    key.region = region;
    // A Turned key has tiled and straight false, so it never matches a key left by Straight or
    // Placed.
    if (generation_ != 0 && key == placementKey_) return turned_;
    placed_ = PlacedTiles();
    // The corner is passed relative to the region: corner (50, 40) over a region at (30, 30) gives
    // offsets (20, 10).
    turned_ = SampleTurned(Colour(), Mask(), region.size(), Placement::Corner, angle,
                           corner.x() - region.left(), corner.y() - region.top());
    placementKey_ = key;
    return turned_;
}

const TurnedSamples& ImageRenderCache::Straight(const QRect& part) {
    PlacementKey key;
    key.generation = generation_;
    key.straight = true;
    key.region = part;
    if (generation_ != 0 && key == placementKey_) return turned_;
    placed_ = PlacedTiles();
    turned_ = SampleStraight(Colour(), Mask(), part);
    placementKey_ = key;
    return turned_;
}

const ImageRenderCache::PlacedTiles& ImageRenderCache::Placed(int side, int gap, double angle,
                                                              QSize frame) {
    PlacementKey key;
    key.generation = generation_;
    key.tiled = true;
    key.side = side;
    key.gap = gap;
    key.angle = angle;
    key.frame = frame;
    if (generation_ != 0 && key == placementKey_) return placed_;
    turned_ = TurnedSamples();
    placed_ = PlacedTiles();
    // The whole plane is not kept once placed: at most the part of it that
    // lands on the frame.
    tiledColour_ = WorkBitmap();
    tiledMask_ = WorkBitmap();
    tiledSide_ = -1;
    const QSize whole(side, side);
    const int width = frame.width(), height = frame.height();
    if (angle != 0) {
        placed_.turned =
            SampleTurnedTiles(Colour(), Mask(), gap, whole, frame, angle, width / 2, height / 2);
    } else {
        // Centres the plane on the frame: side 1000 on 640x480 puts it at (-180, -260), so the
        // region is the whole frame and filling starts at (180, 260) in the plane.
        const QPoint at(width / 2 - side / 2, height / 2 - side / 2);
        const QRect region = QRect(at, whole).intersected(QRect(QPoint(0, 0), frame));
        if (!region.isEmpty()) {
            placed_.colour = WorkBitmap(region.width(), region.height());
            placed_.mask = WorkBitmap(region.width(), region.height());
            TileFillPart(Colour(), placed_.colour, gap, whole, region.topLeft() - at);
            TileFillPart(Mask(), placed_.mask, gap, whole, region.topLeft() - at);
        }
        // Set even when the region is empty.
        placed_.at = region.topLeft();
    }
    placementKey_ = key;
    return placed_;
}

void CopyRegion(const WorkBitmap& from, const QRect& rect, WorkBitmap& into) {
    if (into.Width() != rect.width() || into.Height() != rect.height())
        into = WorkBitmap(rect.width(), rect.height());
    const size_t bytes = static_cast<size_t>(rect.width()) * WorkBitmap::kBytesPerPixel;
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(into.Row(y),
                    from.Row(rect.top() + y) + rect.left() * WorkBitmap::kBytesPerPixel, bytes);
    }
}
