#pragma once
// The whole-frame effect settings: eleven integers, all 0 (off) at start-up.
// They live in memory only, in the watermark document (WatermarkDocument);
// the effect window edits that set, and a conversion works on its own copy
// taken when the run starts.

#include <cstdint>

struct EffectSettings {
    int32_t MirrorOn = 0;    // 0 or 1: mirror left to right
    int32_t FlipOn = 0;      // 0 or 1: flip top to bottom
    int32_t Brightness = 0;  // -255..255
    int32_t Contrast = 0;    // -255..255
    int32_t Saturation = 0;  // -255..255
    int32_t Mosaic = 0;      // 0..100, block size in pixels
    int32_t Blur = 0;        // 0..10, passes and radius
    int32_t Sharpen = 0;     // 0..10, neighbour distance
    int32_t Emboss = 0;      // any non-zero value switches it on
    int32_t Noise = 0;       // 0..255, amplitude
    int32_t OldFilm = 0;     // 0..10, scratches, grain and fading colour

    bool operator==(const EffectSettings&) const = default;
};
