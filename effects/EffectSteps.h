#pragma once
// The single effects of the chain. Values arrive already limited to their
// ranges and non-zero; the order in which they run is the chain's business
// (EffectChain.cpp).

#include <algorithm>
#include <array>
#include <cstdint>

#include "layers/WorkBitmap.h"

class NoiseSource;

namespace effects {

inline uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// --- Colour steps (ColourEffects.cpp) ---------------------------------------
// Brightness, contrast and saturation change each pixel on its own, so the
// chain gathers consecutive ones and runs them as one pass over the picture.

using ByteTable = std::array<uint8_t, 256>;

ByteTable BrightnessTable(int b);  // -255..255
ByteTable ContrastTable(int k);    // -255..255

// Pending colour steps for one picture, applied in the order they were
// added when Flush() is called (or earlier, when the next step cannot be
// folded into the pending ones).
class TonePass {
  public:
    explicit TonePass(WorkBitmap& e);
    // Every channel c becomes table[c].
    void MapChannels(const ByteTable& table);
    // Saturation with a in 0..510: 256 leaves colours as they are, 0 is grey.
    void Saturate(int a);
    void Flush();

  private:
    WorkBitmap& e_;
    ByteTable channels_;  // applied first; the identity when nothing is pending
    bool mapsChannels_ = false;
    int saturation_ = -1;  // applied after channels_; -1 for none
};

void Noise(WorkBitmap& e, int n, NoiseSource& noise);  // 1..255

// --- Picture steps ------------------------------------------------------------

// OrientationEffects.cpp
void Mirror(WorkBitmap& e);
void Flip(WorkBitmap& e);

// NeighbourEffects.cpp
void Mosaic(WorkBitmap& e, int n);   // 1..100
void Blur(WorkBitmap& e, int n);     // 1..10
void Sharpen(WorkBitmap& e, int n);  // 1..10
void Emboss(WorkBitmap& e);

}  // namespace effects
