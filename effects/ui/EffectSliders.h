#pragma once
// The effect window's two sliders as numbers: the value knob's four scales
// and the position knob's mapping to and from the video's time. Kept free of
// widgets so that the arithmetic is checked on its own.

#include <cstdint>

#include "effects/EffectSettings.h"
#include "effects/EffectTable.h"

namespace effect_sliders {

// The nine effects the value slider edits, numbered as their selectors'
// tags (`SelectedEffect`): the effect table's rows after the two switches.
enum class AdjustableEffect : int {
    Brightness = 0,
    Contrast,
    Saturation,
    Mosaic,
    Blur,
    Sharpen,
    Emboss,
    Noise,
    OldFilm,
};
inline constexpr int kEffectCount = 9;
static_assert(kFirstSliderRow + kEffectCount == static_cast<int>(kEffectTable.size()));

// The value knob's left edge travels over 108..524. The centred scales
// (brightness, contrast, saturation) have their zero at 316, the others at
// the left end.
inline constexpr int kValueKnobMin = 108;
inline constexpr int kValueKnobMax = 524;
inline constexpr int kCentredZeroKnob = 316;

// The position knob's left edge travels over 37..607; the filled bar starts
// at 38, which is also where the knob rests at the start of the video.
inline constexpr int kPositionKnobMin = 37;
inline constexpr int kPositionKnobMax = 607;
inline constexpr int kPositionStart = 38;

// The effect's row in the effect table: its caption and range.
const EffectRow& EffectRowOf(AdjustableEffect effect);
// The setting an effect's slider edits.
int32_t& EffectValue(EffectSettings& settings, AdjustableEffect effect);
int32_t EffectValue(const EffectSettings& settings, AdjustableEffect effect);

// Where the knob sits for a value of 0.
int ZeroKnob(AdjustableEffect effect);
// Value and knob position of the effect's scale, rounded to the nearest
// (halves to even). Neither clamps: the knob is clamped while it is dragged.
int ValueFromKnob(AdjustableEffect effect, int knob);
int KnobFromValue(AdjustableEffect effect, int value);
int ClampValueKnob(int knob);

// 37 + (571 x time) div duration: the knob for a picture's time. The start
// position when the duration is unknown (not positive).
int PositionKnobForTime(int64_t microseconds, int64_t durationMicroseconds);
int ClampPositionKnob(int knob);
// (knob - 38) x round(duration / 570): the time a dragged knob seeks to.
int64_t SeekTimeForKnob(int knob, int64_t durationMicroseconds);

}  // namespace effect_sliders
