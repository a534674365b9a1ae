#include "effects/ui/EffectSliders.h"

#include <algorithm>

#include "layers/Geometry.h"

namespace effect_sliders {

namespace {

// The value slider's four scales: value = round((knob - zero) x toValue),
// knob = round(value x toKnob) + zero.
struct Scale {
    int zeroKnob;
    double toValue;
    double toKnob;
};

constexpr Scale kCentred{kCentredZeroKnob, 1.2259615384615384615, 0.8156862745098039216};
constexpr Scale kMosaic{kValueKnobMin, 0.24038461538461538461, 4.15};
constexpr Scale kTenSteps{kValueKnobMin, 0.024038461538461538461, 41.5};
constexpr Scale kNoise{kValueKnobMin, 0.61298076923076923075, 1.6274509803921568627};

// One row per adjustable effect, in the order of their numbers.
struct EffectRow {
    int32_t EffectSettings::*field;
    const Scale* scale;
};

constexpr EffectRow kEffects[kEffectCount] = {
    {&EffectSettings::Brightness, &kCentred}, {&EffectSettings::Contrast, &kCentred},
    {&EffectSettings::Saturation, &kCentred}, {&EffectSettings::Mosaic, &kMosaic},
    {&EffectSettings::Blur, &kTenSteps},      {&EffectSettings::Sharpen, &kTenSteps},
    {&EffectSettings::Emboss, &kTenSteps},    {&EffectSettings::Noise, &kNoise},
    {&EffectSettings::OldFilm, &kTenSteps},
};

const EffectRow& RowOf(AdjustableEffect effect) {
    return kEffects[static_cast<int>(effect)];
}

}  // namespace

int32_t& EffectValue(EffectSettings& settings, AdjustableEffect effect) {
    return settings.*RowOf(effect).field;
}

int32_t EffectValue(const EffectSettings& settings, AdjustableEffect effect) {
    return settings.*RowOf(effect).field;
}

int ZeroKnob(AdjustableEffect effect) {
    return RowOf(effect).scale->zeroKnob;
}

int ValueFromKnob(AdjustableEffect effect, int knob) {
    const Scale& scale = *RowOf(effect).scale;
    return static_cast<int>(RoundToInt((knob - scale.zeroKnob) * scale.toValue));
}

int KnobFromValue(AdjustableEffect effect, int value) {
    const Scale& scale = *RowOf(effect).scale;
    return static_cast<int>(RoundToInt(value * scale.toKnob)) + scale.zeroKnob;
}

int ClampValueKnob(int knob) {
    return std::clamp(knob, kValueKnobMin, kValueKnobMax);
}

int PositionKnobForTime(int64_t microseconds, int64_t durationMicroseconds) {
    if (durationMicroseconds <= 0) return kPositionStart;
    // A picture stamped at or past the container's duration stays on the track.
    return ClampPositionKnob(
        static_cast<int>(kPositionKnobMin + (571 * microseconds) / durationMicroseconds));
}

int ClampPositionKnob(int knob) {
    return std::clamp(knob, kPositionKnobMin, kPositionKnobMax);
}

int64_t SeekTimeForKnob(int knob, int64_t durationMicroseconds) {
    return (knob - kPositionStart) * RoundToInt(durationMicroseconds / 570.0);
}

}  // namespace effect_sliders
