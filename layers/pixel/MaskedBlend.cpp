#include <algorithm>
#include <cstdint>

#include "layers/pixel/BlendMath.h"
#include "layers/pixel/PixelOps.h"

using namespace pixel_detail;

namespace {

// The part of a picture at (left, top) that lies inside the destination, in
// picture coordinates.
struct Overlap {
    int firstColumn = 0, columns = 0;
    int firstRow = 0, rows = 0;
    bool Empty() const { return columns <= 0 || rows <= 0; }
};

// 64-bit so that far-off positions cannot overflow.
Overlap Clip(int width, int height, const WorkBitmap& destination, int left, int top) {
    Overlap o;
    const int64_t x0 = std::max<int64_t>(0, -static_cast<int64_t>(left));
    const int64_t x1 = std::min<int64_t>(width, static_cast<int64_t>(destination.Width()) - left);
    const int64_t y0 = std::max<int64_t>(0, -static_cast<int64_t>(top));
    const int64_t y1 = std::min<int64_t>(height, static_cast<int64_t>(destination.Height()) - top);
    if (x1 <= x0 || y1 <= y0) return o;
    o.firstColumn = static_cast<int>(x0);
    o.columns = static_cast<int>(x1 - x0);
    o.firstRow = static_cast<int>(y0);
    o.rows = static_cast<int>(y1 - y0);
    return o;
}

// Colour is WorkBitmap or const WorkBitmap: the Normal blend only reads it.
template <BlendMode M, typename Colour>
void BlendAt(Colour& colour, const WorkBitmap& mask, WorkBitmap& destination, int opacity, int left,
             int top) {
    // The blend reads the colour and the mask pixel by pixel, so both must
    // cover the blended area.
    const int width = std::min(colour.Width(), mask.Width());
    const int height = std::min(colour.Height(), mask.Height());
    const Overlap o = Clip(width, height, destination, left, top);
    if (o.Empty()) return;
    const int transparency = 255 - ClampOpacity(opacity);
    const int bytes = o.columns * WorkBitmap::kBytesPerPixel;
    const int offset = o.firstColumn * WorkBitmap::kBytesPerPixel;
    const int destinationOffset = (o.firstColumn + left) * WorkBitmap::kBytesPerPixel;
    for (int j = o.firstRow; j < o.firstRow + o.rows; ++j) {
        BlendRun<M>(colour.Row(j) + offset, mask.Row(j) + offset,
                    destination.Row(j + top) + destinationOffset, bytes, transparency);
    }
}

}  // namespace

int BlendChannel(BlendMode mode, int c, int d) {
    return WithMode(mode, [&]<BlendMode M>() { return Combine<M>(c, d); });
}

void MaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                 int opacity, int left, int top) {
    if (colour.IsEmpty() || mask.IsEmpty() || destination.IsEmpty()) return;
    BlendAt<BlendMode::Normal>(colour, mask, destination, opacity, left, top);
}

void ModeBlend(WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination, BlendMode mode,
               int opacity, int left, int top) {
    if (colour.IsEmpty() || mask.IsEmpty() || destination.IsEmpty()) return;
    WithMode(mode,
             [&]<BlendMode M>() { BlendAt<M>(colour, mask, destination, opacity, left, top); });
}
