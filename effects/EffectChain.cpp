#include <algorithm>
#include <array>
#include <cstddef>

#include "effects/ApplyEffects.h"
#include "effects/EffectSteps.h"
#include "effects/EffectTable.h"

namespace {

using effects::TonePass;

// One step of the chain: the setting that drives it and the effect: a
// colour step added to the pending tone pass, or a picture step that runs on
// the whole bitmap at once (after the pending colour steps have been
// applied). A step runs when its value, limited to the setting's range, is
// not 0.
struct ChainStep {
    int32_t EffectSettings::*setting;
    void (*tone)(TonePass& pass, int32_t value);
    void (*run)(WorkBitmap& e, int32_t value, NoiseSource& noise);
};

// Adapters from a setting's value to its effect.
void MirrorStep(WorkBitmap& e, int32_t, NoiseSource&) {
    effects::Mirror(e);
}
void FlipStep(WorkBitmap& e, int32_t, NoiseSource&) {
    effects::Flip(e);
}
void BrightnessStep(TonePass& t, int32_t v) {
    t.MapChannels(effects::BrightnessTable(v));
}
void ContrastStep(TonePass& t, int32_t v) {
    t.MapChannels(effects::ContrastTable(v));
}
void SaturationStep(TonePass& t, int32_t v) {
    t.Saturate(v + 255);
}
void MosaicStep(WorkBitmap& e, int32_t v, NoiseSource&) {
    effects::Mosaic(e, v);
}
void BlurStep(WorkBitmap& e, int32_t v, NoiseSource&) {
    effects::Blur(e, v);
}
void SharpenStep(WorkBitmap& e, int32_t v, NoiseSource&) {
    effects::Sharpen(e, v);
}
void EmbossStep(WorkBitmap& e, int32_t, NoiseSource&) {
    effects::Emboss(e);
}
void NoiseStep(WorkBitmap& e, int32_t v, NoiseSource& noise) {
    effects::Noise(e, v, noise);
}
// The old-film strength fades colour: 10 leaves a = 5, nearly grey.
void OldFilmFadeStep(TonePass& t, int32_t v) {
    t.Saturate(std::max(0, 255 - 25 * v));
}

// One step per effect, in the order of the effect table.
constexpr std::array<ChainStep, kEffectTable.size()> kChain{{
    {&EffectSettings::MirrorOn, nullptr, MirrorStep},
    {&EffectSettings::FlipOn, nullptr, FlipStep},
    {&EffectSettings::Brightness, BrightnessStep, nullptr},
    {&EffectSettings::Contrast, ContrastStep, nullptr},
    {&EffectSettings::Saturation, SaturationStep, nullptr},
    {&EffectSettings::Mosaic, nullptr, MosaicStep},
    {&EffectSettings::Blur, nullptr, BlurStep},
    {&EffectSettings::Sharpen, nullptr, SharpenStep},
    {&EffectSettings::Emboss, nullptr, EmbossStep},
    {&EffectSettings::Noise, nullptr, NoiseStep},
    {&EffectSettings::OldFilm, OldFilmFadeStep, nullptr},
}};

constexpr bool StepsFollowTheTable() {
    for (size_t i = 0; i < kChain.size(); ++i)
        if (kChain[i].setting != kEffectTable[i].setting) return false;
    return true;
}
static_assert(StepsFollowTheTable(), "the chain runs the effects in the table's order");

}  // namespace

void RunEffectChain(WorkBitmap& e, const EffectSettings& settings, NoiseSource& noise) {
    if (e.IsEmpty()) return;
    TonePass tone(e);
    for (size_t i = 0; i < kChain.size(); ++i) {
        const ChainStep& step = kChain[i];
        const EffectRow& row = kEffectTable[i];
        const int32_t value = std::clamp(settings.*step.setting, row.min, row.max);
        if (value == 0) continue;
        if (step.tone) {
            step.tone(tone, value);
        } else {
            tone.Flush();
            step.run(e, value, noise);
        }
    }
    tone.Flush();
}
