/*
 * Converts between knob left edges and player values with the header's constants; a dragged knob
 * is kept in range by the Accepts checks, a position reported by the player by clamping.
 */
#include "app/player/KnobMath.h"

#include <algorithm>

namespace knob {

int SeekKnobForPosition(int64_t position, int64_t duration) {
    if (duration <= 0) return kSeekStart;
    // Multiplied in 64 bits before dividing: position 1,850,000 of a 3,700,000 µs file gives 185 +
    // 445 = 630.
    const int64_t left = int64_t{kSeekTravel} * position / duration + kSeekStart;
    return static_cast<int>(std::clamp<int64_t>(left, kSeekStart, kSeekEnd));
}

bool SeekKnobAccepts(int candidate) {
    return candidate > kSeekStart - 1 && candidate < kSeekEnd;
}

int64_t SeekStep(int64_t duration) {
    const int64_t whole = duration / kSeekTravel;
    const int64_t twiceRest = 2 * (duration % kSeekTravel);
    // For example 555 µs: whole 1, twiceRest 370 equals the travel and whole is odd, so 2; 185 µs
    // gives 0.
    if (twiceRest > kSeekTravel || (twiceRest == kSeekTravel && whole % 2 != 0)) return whole + 1;
    if (twiceRest < -kSeekTravel || (twiceRest == -kSeekTravel && whole % 2 != 0)) return whole - 1;
    return whole;
}

int64_t SeekPositionForKnob(int knob, int64_t duration) {
    return int64_t{knob - kSeekStart} * SeekStep(duration);
}

int SeekFillWidth(int knob) {
    return std::max(0, knob - kSeekFillLeft);
}

bool VolumeKnobAccepts(int candidate) {
    // Accepts 772 to 811, so a drag reaches at most volume 234.
    return candidate > kVolumeSilent - 1 && candidate < kVolumeFull;
}

int VolumeForKnob(int knob) {
    return (knob - kVolumeSilent) * kVolumeStep;
}

int VolumeFillWidth(int knob) {
    return std::max(0, knob - kVolumeFillLeft);
}

}  // namespace knob
