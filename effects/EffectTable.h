#pragma once
// The eleven effects, one row each: the key a watermark template stores the
// setting under, the caption the effect window shows, the setting, the range
// every reader limits it to, and the value slider's scale. The effect chain,
// the template reader and writer and the effect window all read this table,
// so they cannot disagree on a range. The rows are in the chain's order.

#include <array>
#include <cstdint>
#include <cstdlib>

#include "effects/EffectSettings.h"

// How the effect window's value slider maps its knob to the value.
enum class SliderScale {
    Switch,    // no slider: mirror and flip have an on/off picture each
    Centred,   // -255..255, zero in the middle of the travel
    Mosaic,    // 0..100
    TenSteps,  // 0..10
    Noise,     // 0..255
};

struct EffectRow {
    const char* name;
    const char* caption;
    int32_t EffectSettings::*setting;
    int32_t min;
    int32_t max;
    SliderScale scale;
};

// Any value other than 0 switches mirror, flip and emboss on.
inline constexpr std::array<EffectRow, 11> kEffectTable{{
    {"MirrorOn", "Mirror", &EffectSettings::MirrorOn, 0, 1, SliderScale::Switch},
    {"FlipOn", "Flip", &EffectSettings::FlipOn, 0, 1, SliderScale::Switch},
    {"Brightness", "Brightness", &EffectSettings::Brightness, -255, 255, SliderScale::Centred},
    {"Contrast", "Contrast", &EffectSettings::Contrast, -255, 255, SliderScale::Centred},
    {"Saturation", "Saturation", &EffectSettings::Saturation, -255, 255, SliderScale::Centred},
    {"Mosaic", "Mosaic", &EffectSettings::Mosaic, 0, 100, SliderScale::Mosaic},
    {"Blur", "Blur", &EffectSettings::Blur, 0, 10, SliderScale::TenSteps},
    {"Sharpen", "Sharpen", &EffectSettings::Sharpen, 0, 10, SliderScale::TenSteps},
    {"Emboss", "Emboss", &EffectSettings::Emboss, 0, 10, SliderScale::TenSteps},
    {"Noise", "Noise", &EffectSettings::Noise, 0, 255, SliderScale::Noise},
    {"OldFilm", "Old Film", &EffectSettings::OldFilm, 0, 10, SliderScale::TenSteps},
}};

// The rows the value slider edits follow the two switches.
inline constexpr int kFirstSliderRow = 2;

// The row of a setting; every member of EffectSettings has one.
constexpr const EffectRow& EffectRowOf(int32_t EffectSettings::*setting) {
    for (const EffectRow& row : kEffectTable)
        if (row.setting == setting) return row;
    std::abort();
}
