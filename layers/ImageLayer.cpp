#include "layers/ImageLayer.h"

#include <algorithm>
#include <cmath>

#include "layers/Geometry.h"
#include "layers/PictureFile.h"
#include "layers/image/ImageGeometry.h"
#include "layers/pixel/PixelOps.h"

namespace {

// Pictures drawn larger than this (192 MB a working bitmap) are skipped
// rather than exhausting memory; no frame size comes near it.
constexpr int64_t kMaxDrawnPixels = int64_t{1} << 26;

BlendMode ModeOf(int32_t value) {
    return value >= 0 && value <= 8 ? static_cast<BlendMode>(value) : BlendMode::Normal;
}

// `ModeBlend` of a picture with its top left corner at `at`, converting
// only the part of the frame it covers. The modes write their combined
// colour into the picture they blend, so they blend a copy of the covered
// part and the kept picture stays as it is; "Normal" writes back the colour
// it read and blends the kept picture itself.
void BlendStraight(QImage& frame, const WorkBitmap& colour, const WorkBitmap& mask, BlendMode mode,
                   int opacity, QPoint at, ImageRenderCache& cache) {
    const QSize size(std::min(colour.Width(), mask.Width()),
                     std::min(colour.Height(), mask.Height()));
    const QRect region = QRect(at, size).intersected(frame.rect());
    if (region.isEmpty()) return;
    WorkBitmap target(frame, region);
    if (mode == BlendMode::Normal) {
        MaskedBlend(colour, mask, target, opacity, at.x() - region.left(), at.y() - region.top());
    } else {
        const QRect part = region.translated(-at);
        CopyRegion(colour, part, cache.scratchColour);
        const WorkBitmap* partMask = &mask;
        if (part.size() != QSize(mask.Width(), mask.Height())) {
            CopyRegion(mask, part, cache.scratchMask);
            partMask = &cache.scratchMask;
        }
        ModeBlend(cache.scratchColour, *partMask, target, mode, opacity, 0, 0);
    }
    target.CopyTo(frame, region.topLeft());
}

}  // namespace

TImageLayer::TImageLayer(const WorkBitmap& defaultPicture, const WorkBitmap& defaultMask,
                         QString fileName)
    : KeyframedLayer(LayerKind::Image), FileName(std::move(fileName)) {
    if (!LoadPictureFrame(0)) {
        Picture = defaultPicture;
        PictureMask = defaultMask;
    }
}

std::unique_ptr<TLayer> TImageLayer::Clone() const {
    return std::unique_ptr<TImageLayer>(new TImageLayer(*this));
}

bool TImageLayer::LoadPictureFrame(int index) {
    if (FileName.isEmpty()) return false;
    auto frame = ReadPictureFrame(FileName, Animated ? index : 0);
    if (!frame) return false;
    FrameCount = frame->frameCount;
    FrameDelay = frame->frameDelay;
    Animated = frame->frameCount >= 2 ? 1 : 0;
    Picture = std::move(frame->picture);
    PictureMask = std::move(frame->mask);
    return true;
}

void TImageLayer::AdvanceAnimation(int64_t time) {
    // The animation runs from the layer's first key (keys are kept in time
    // order), or from the start of the video without keys.
    const int64_t start = Keyframes.empty() ? 0 : Keyframes.front()->Time;
    const auto frame = AnimationFrame(time - start, FrameDelay, FrameCount, KeepLooping != 0);
    if (!frame || *frame == CurrentFrame) return;
    // A frame that fails to load leaves the previous picture in place.
    LoadPictureFrame(*frame);
    CurrentFrame = *frame;
}

void TImageLayer::Render(QImage& frame, uint8_t, int64_t time) {
    if (!BringToTime(time)) return;
    if (State.Opacity == 0 || frame.isNull()) return;
    const int frameWidth = frame.width(), frameHeight = frame.height();
    const QPoint anchor = ImageAnchor(frame.size(), State.PosX, State.PosY);
    if (Animated) AdvanceAnimation(time);
    if (Picture.IsEmpty() || PictureMask.IsEmpty()) return;

    State.DrawnWidth = Picture.Width();
    State.DrawnHeight = Picture.Height();
    const QSize size = DrawnImageSize(State, frameWidth, QSize(Picture.Width(), Picture.Height()));
    if (int64_t{size.width()} * size.height() > kMaxDrawnPixels) return;
    cache_.Scale(Picture, PictureMask, size);
    State.DrawnWidth = size.width();
    State.DrawnHeight = size.height();

    const BlendMode mode = ModeOf(State.BlendMode);
    const int opacity = State.Opacity;
    // Turned and tiled pictures are placed once and blended again while the
    // scaled picture and the placement stay; drawn directly when reuse is
    // off or the frame is not RGB32.
    const bool reuse = ReuseRenders && frame.format() == QImage::Format_RGB32;
    ImageBounds bounds;
    if (State.TileMode == 1) {
        // A plane as wide as the frame's diagonal covers the frame at any turn.
        const double diagonal = std::sqrt(static_cast<double>(frameWidth) * frameWidth +
                                          static_cast<double>(frameHeight) * frameHeight);
        const int side = static_cast<int>(RoundToInt(diagonal));
        if (reuse) {
            const ImageRenderCache::PlacedTiles& placed = cache_.Placed(
                side, State.TileSpacing, -static_cast<double>(State.Angle), frame.size());
            if (State.Angle != 0)
                BlendTurned(placed.turned, frame, QPoint(0, 0), mode, opacity);
            else
                BlendStraight(frame, placed.colour, placed.mask, mode, opacity, placed.at, cache_);
        } else {
            cache_.Tile(side, State.TileSpacing);
            if (State.Angle != 0) {
                // The centred placement depends on the destination's size, so
                // the plane is blended onto the whole frame, straight into its
                // pixels.
                RotatedModeBlend(cache_.TiledColour(), cache_.TiledMask(), frame, mode,
                                 Placement::Centred, -static_cast<double>(State.Angle), opacity,
                                 frameWidth / 2, frameHeight / 2);
            } else {
                BlendStraight(frame, cache_.TiledColour(), cache_.TiledMask(), mode, opacity,
                              QPoint(frameWidth / 2 - side / 2, frameHeight / 2 - side / 2),
                              cache_);
            }
        }
        bounds = kTiledBounds;
    } else if (State.Angle != 0) {
        // Turned about its own corner, placed where the turn about the
        // picture's centre puts that corner.
        const QPoint corner = TurnedCorner(anchor, size, State.Angle);
        const double angle = -static_cast<double>(State.Angle);
        const QRect region = TurnedCover(corner, size, angle).intersected(frame.rect());
        if (!region.isEmpty() && reuse) {
            BlendTurned(cache_.Turned(corner, angle, region), frame, region.topLeft(), mode,
                        opacity);
        } else if (!region.isEmpty()) {
            WorkBitmap target(frame, region);
            RotatedModeBlend(cache_.Colour(), cache_.Mask(), target, mode, Placement::Corner, angle,
                             opacity, corner.x() - region.left(), corner.y() - region.top());
            target.CopyTo(frame, region.topLeft());
        }
        bounds = TurnedBounds(anchor, size, State.Angle);
    } else {
        const QRect region = QRect(anchor, size).intersected(frame.rect());
        if (reuse && !region.isEmpty())
            BlendTurned(cache_.Straight(region.translated(-anchor)), frame, region.topLeft(), mode,
                        opacity);
        else
            BlendStraight(frame, cache_.Colour(), cache_.Mask(), mode, opacity, anchor, cache_);
        bounds = {anchor.x(), anchor.y(), anchor.x() + size.width(), anchor.y() + size.height()};
    }
    State.BoundsLeft = bounds.left;
    State.BoundsTop = bounds.top;
    State.BoundsRight = bounds.right;
    State.BoundsBottom = bounds.bottom;
}
