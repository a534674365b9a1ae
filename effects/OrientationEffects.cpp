/*
 * Copies a 24-bit row into out with its pixels in reverse order, three bytes each.
 */
#include <cstring>

#include "effects/EffectSteps.h"

namespace effects {

void MirrorRow(const uint8_t* row, uint8_t* out, int pixels) {
    const uint8_t* in = row + static_cast<ptrdiff_t>(pixels - 1) * 3;
    for (int x = 0; x < pixels; ++x, in -= 3, out += 3) std::memcpy(out, in, 3);
}

}  // namespace effects
