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
