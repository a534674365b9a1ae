/*
 * Converts the effect window's value-slider knob positions to effect values and back, using each
 * effect's row in the effect table and that row's scale. It also maps the position slider's knob
 * to and from a time in microseconds.
 */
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

// The switches have no slider and are never asked for.
const Scale& ScaleOf(SliderScale scale) {
    // TenSteps and Switch leave the switch and share the TenSteps return after it.
    switch (scale) {
        case SliderScale::Centred:
            return kCentred;
        case SliderScale::Mosaic:
            return kMosaic;
        case SliderScale::Noise:
            return kNoise;
        case SliderScale::TenSteps:
        case SliderScale::Switch:
            break;
    }
    return kTenSteps;
}

}  // namespace

const EffectRow& EffectRowOf(AdjustableEffect effect) {
    // The effect's enum value is its offset from the first slider row, so the enum's order must
    // follow the table's rows.
    return kEffectTable[kFirstSliderRow + static_cast<int>(effect)];
}

int32_t& EffectValue(EffectSettings& settings, AdjustableEffect effect) {
    // The row's member pointer picks the field, and this overload returns it writable.
    return settings.*EffectRowOf(effect).setting;
}

int32_t EffectValue(const EffectSettings& settings, AdjustableEffect effect) {
    return settings.*EffectRowOf(effect).setting;
}

int ZeroKnob(AdjustableEffect effect) {
    return ScaleOf(EffectRowOf(effect).scale).zeroKnob;
}

int ValueFromKnob(AdjustableEffect effect, int knob) {
    const Scale& scale = ScaleOf(EffectRowOf(effect).scale);
    // The knob is measured from the scale's zero: on the Mosaic scale, a knob 10 past its zero
    // gives round(10 x 0.2404) = 2.
    return static_cast<int>(RoundToInt((knob - scale.zeroKnob) * scale.toValue));
}

int KnobFromValue(AdjustableEffect effect, int value) {
    const Scale& scale = ScaleOf(EffectRowOf(effect).scale);
    return static_cast<int>(RoundToInt(value * scale.toKnob)) + scale.zeroKnob;
}

int ClampValueKnob(int knob) {
    return std::clamp(knob, kValueKnobMin, kValueKnobMax);
}

int PositionKnobForTime(int64_t microseconds, int64_t durationMicroseconds) {
    // A zero or negative duration puts the knob at its start. Otherwise time maps linearly onto
    // 571 truncated steps from kPositionKnobMin: 5 s of a 10 s video gives kPositionKnobMin + 285.
    if (durationMicroseconds <= 0) return kPositionStart;
    // A picture stamped at or past the container's duration stays on the track.
    return ClampPositionKnob(
        static_cast<int>(kPositionKnobMin + (571 * microseconds) / durationMicroseconds));
}

int ClampPositionKnob(int knob) {
    return std::clamp(knob, kPositionKnobMin, kPositionKnobMax);
}

int64_t SeekTimeForKnob(int knob, int64_t durationMicroseconds) {
    // Each knob step past kPositionStart is worth the duration over 570, rounded: a 5.7 s video
    // seeks 10,000 microseconds per step.
    return (knob - kPositionStart) * RoundToInt(durationMicroseconds / 570.0);
}

}  // namespace effect_sliders
