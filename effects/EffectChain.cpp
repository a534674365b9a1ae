#include <algorithm>
#include <limits>

#include "effects/ApplyEffects.h"
#include "effects/EffectSteps.h"

namespace {

using effects::TonePass;

constexpr int32_t kAnyValue = std::numeric_limits<int32_t>::max();

// One step of the chain: the setting that drives it, the range that setting
// is limited to, and the effect: a colour step added to the pending tone
// pass, or a picture step that runs on the whole bitmap at once (after the
// pending colour steps have been applied). A step runs when its limited
// value is not 0.
struct ChainStep {
    int32_t EffectSettings::*setting;
    int32_t min;
    int32_t max;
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

// Mirror, flip and emboss are switches: any non-zero value turns them on.
constexpr ChainStep kChain[] = {
    {&EffectSettings::MirrorOn, -kAnyValue, kAnyValue, nullptr, MirrorStep},
    {&EffectSettings::FlipOn, -kAnyValue, kAnyValue, nullptr, FlipStep},
    {&EffectSettings::Brightness, -255, 255, BrightnessStep, nullptr},
    {&EffectSettings::Contrast, -255, 255, ContrastStep, nullptr},
    {&EffectSettings::Saturation, -255, 255, SaturationStep, nullptr},
    {&EffectSettings::Mosaic, 0, 100, nullptr, MosaicStep},
    {&EffectSettings::Blur, 0, 10, nullptr, BlurStep},
    {&EffectSettings::Sharpen, 0, 10, nullptr, SharpenStep},
    {&EffectSettings::Emboss, -kAnyValue, kAnyValue, nullptr, EmbossStep},
    {&EffectSettings::Noise, 0, 255, nullptr, NoiseStep},
    {&EffectSettings::OldFilm, 0, 10, OldFilmFadeStep, nullptr},
};

}  // namespace

void RunEffectChain(WorkBitmap& e, const EffectSettings& settings, NoiseSource& noise) {
    if (e.IsEmpty()) return;
    TonePass tone(e);
    for (const ChainStep& step : kChain) {
        const int32_t value = std::clamp(settings.*step.setting, step.min, step.max);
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
