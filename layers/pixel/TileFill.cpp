#include <algorithm>
#include <cstdint>
#include <cstring>

#include "layers/pixel/PixelOps.h"

// Tiles are laid by doubling: the covered part is copied next to itself, so
// a plane of n tiles costs about log2(n) block copies per row instead of n
// small ones. Gap pixels are never written and keep the destination's content.
void TileFill(const WorkBitmap& source, WorkBitmap& destination, int gap) {
    if (source.IsEmpty() || destination.IsEmpty()) return;
    constexpr int kBpp = WorkBitmap::kBytesPerPixel;
    const int width = destination.Width();
    const int height = destination.Height();

    const int sourceRows = std::min(source.Height(), height);
    const size_t sourceBytes = static_cast<size_t>(std::min(source.Width(), width)) * kBpp;
    for (int y = 0; y < sourceRows; ++y)
        std::memcpy(destination.Row(y), source.Row(y), sourceBytes);

    // A negative gap larger than the picture leaves no period to repeat by.
    const int64_t periodX = static_cast<int64_t>(source.Width()) + gap;
    const int64_t periodY = static_cast<int64_t>(source.Height()) + gap;
    if (periodX <= 0 || periodY <= 0) return;

    for (int64_t covered = periodX; covered < width; covered *= 2) {
        const size_t bytes =
            static_cast<size_t>(std::min<int64_t>(covered, width - covered)) * kBpp;
        for (int y = 0; y < height; ++y) {
            uint8_t* row = destination.Row(y);
            std::memcpy(row + covered * kBpp, row, bytes);
        }
    }
    // Whole rows are contiguous, so each vertical doubling is one copy.
    const size_t rowBytes = static_cast<size_t>(destination.Stride());
    for (int64_t covered = periodY; covered < height; covered *= 2) {
        const int64_t rows = std::min<int64_t>(covered, height - covered);
        std::memcpy(destination.Row(static_cast<int>(covered)), destination.Row(0),
                    static_cast<size_t>(rows) * rowBytes);
    }
}

// Each pixel of the plane is the source pixel at its place modulo the period
// both ways, or a gap; with no period to repeat by only the first tile is
// there. Runs of a source row are copied whole.
void TileFillPart(const WorkBitmap& source, WorkBitmap& destination, int gap, QSize plane,
                  QPoint part) {
    if (source.IsEmpty() || destination.IsEmpty()) return;
    constexpr int kBpp = WorkBitmap::kBytesPerPixel;
    const int64_t periodX = static_cast<int64_t>(source.Width()) + gap;
    const int64_t periodY = static_cast<int64_t>(source.Height()) + gap;
    const bool repeats = periodX > 0 && periodY > 0;
    // Where the plane ends in the destination's columns and rows.
    const int64_t width = std::min<int64_t>(destination.Width(), plane.width() - part.x());
    const int64_t height = std::min<int64_t>(destination.Height(), plane.height() - part.y());
    for (int64_t y = std::max<int64_t>(0, -part.y()); y < height; ++y) {
        const int64_t planeY = part.y() + y;
        const int64_t sourceY = repeats ? planeY % periodY : planeY;
        if (sourceY >= source.Height()) continue;
        const uint8_t* from = source.Row(static_cast<int>(sourceY));
        uint8_t* row = destination.Row(static_cast<int>(y));
        int64_t x = std::max<int64_t>(0, -part.x());
        while (x < width) {
            const int64_t planeX = part.x() + x;
            const int64_t sourceX = repeats ? planeX % periodX : planeX;
            if (!repeats && sourceX >= source.Width()) break;
            // The rest of this tile's row up to the next tile (which covers
            // it when the gap is negative), or the rest of the gap.
            int64_t run = width - x;
            if (repeats) run = std::min(run, periodX - sourceX);
            if (sourceX < source.Width()) run = std::min<int64_t>(run, source.Width() - sourceX);
            if (sourceX < source.Width())
                std::memcpy(row + x * kBpp, from + sourceX * kBpp, static_cast<size_t>(run) * kBpp);
            x += run;
        }
    }
}
