#include "layers/image/ImageRenderCache.h"

#include <cstring>

#include "layers/pixel/PixelOps.h"

void ImageRenderCache::Scale(const WorkBitmap& picture, const WorkBitmap& mask, QSize size) {
    if (generation_ != 0 && size == size_ && picture == sourcePicture_ && mask == sourceMask_)
        return;
    sourcePicture_ = picture;
    sourceMask_ = mask;
    size_ = size;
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
    if (tiledGeneration_ == generation_ && tiledSide_ == side && tiledGap_ == gap) return;
    tiledColour_ = WorkBitmap(side, side);
    tiledMask_ = WorkBitmap(side, side);
    TileFill(Colour(), tiledColour_, gap);
    TileFill(Mask(), tiledMask_, gap);
    tiledGeneration_ = generation_;
    tiledSide_ = side;
    tiledGap_ = gap;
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
