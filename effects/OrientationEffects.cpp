#include <algorithm>

#include "effects/EffectSteps.h"

namespace effects {

void Mirror(WorkBitmap& e) {
    const int w = e.Width();
    for (int y = 0; y < e.Height(); ++y) {
        uint8_t* left = e.Row(y);
        uint8_t* right = left + (w - 1) * WorkBitmap::kBytesPerPixel;
        for (; left < right; left += 3, right -= 3) std::swap_ranges(left, left + 3, right);
    }
}

void Flip(WorkBitmap& e) {
    const int stride = e.Stride();
    for (int top = 0, bottom = e.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(e.Row(top), e.Row(top) + stride, e.Row(bottom));
}

}  // namespace effects
