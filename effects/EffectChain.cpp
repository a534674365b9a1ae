#include <algorithm>
#include <array>
#include <cstddef>

#include "effects/ApplyEffects.h"
#include "effects/EffectBands.h"
#include "effects/EffectTable.h"

namespace {

// The row stage that a step joins: the first until a neighbourhood step has
// been planned, the last after.
RowStage& CurrentStage(ChainPlan& plan) {
    return plan.steps.empty() ? plan.first : plan.last;
}

// The colour steps of a stage run before its noise or after it.
effects::ToneProgram& CurrentTone(ChainPlan& plan) {
    RowStage& stage = CurrentStage(plan);
    return stage.noise ? stage.after : stage.before;
}

// One step of the chain: the setting that drives it and how its value goes
// into the plan. A step runs when its value, limited to the setting's range,
// is not 0.
struct ChainStep {
    int32_t EffectSettings::*setting;
    void (*plan)(ChainPlan& plan, int32_t value);
};

void MirrorStep(ChainPlan& p, int32_t) {
    CurrentStage(p).mirror = true;
}
void FlipStep(ChainPlan& p, int32_t) {
    p.flip = true;
}
void BrightnessStep(ChainPlan& p, int32_t v) {
    CurrentTone(p).MapChannels(effects::BrightnessTable(v));
}
void ContrastStep(ChainPlan& p, int32_t v) {
    CurrentTone(p).MapChannels(effects::ContrastTable(v));
}
void SaturationStep(ChainPlan& p, int32_t v) {
    CurrentTone(p).Saturate(v + 255);
}
void MosaicStep(ChainPlan& p, int32_t v) {
    p.steps.push_back({NeighbourStep::Mosaic, v});
}
// Blur n is n passes, of radius n down to 1.
void BlurStep(ChainPlan& p, int32_t v) {
    for (int r = v; r >= 1; --r) p.steps.push_back({NeighbourStep::BlurPass, r});
}
void SharpenStep(ChainPlan& p, int32_t v) {
    p.steps.push_back({NeighbourStep::Sharpen, v});
}
void EmbossStep(ChainPlan& p, int32_t) {
    p.steps.push_back({NeighbourStep::Emboss, 0});
}
void NoiseStep(ChainPlan& p, int32_t v) {
    CurrentStage(p).noise = v;
}
// The old-film strength fades colour: 10 leaves a = 5, nearly grey.
void OldFilmFadeStep(ChainPlan& p, int32_t v) {
    CurrentTone(p).Saturate(std::max(0, 255 - 25 * v));
}

// One step per effect, in the order of the effect table.
constexpr std::array<ChainStep, kEffectTable.size()> kChain{{
    {&EffectSettings::MirrorOn, MirrorStep},
    {&EffectSettings::FlipOn, FlipStep},
    {&EffectSettings::Brightness, BrightnessStep},
    {&EffectSettings::Contrast, ContrastStep},
    {&EffectSettings::Saturation, SaturationStep},
    {&EffectSettings::Mosaic, MosaicStep},
    {&EffectSettings::Blur, BlurStep},
    {&EffectSettings::Sharpen, SharpenStep},
    {&EffectSettings::Emboss, EmbossStep},
    {&EffectSettings::Noise, NoiseStep},
    {&EffectSettings::OldFilm, OldFilmFadeStep},
}};

constexpr bool StepsFollowTheTable() {
    for (size_t i = 0; i < kChain.size(); ++i)
        if (kChain[i].setting != kEffectTable[i].setting) return false;
    return true;
}
static_assert(StepsFollowTheTable(), "the chain runs the effects in the table's order");

}  // namespace

ChainPlan PlanEffectChain(const EffectSettings& settings) {
    ChainPlan plan;
    for (size_t i = 0; i < kChain.size(); ++i) {
        const EffectRow& row = kEffectTable[i];
        const int32_t value = std::clamp(settings.*kChain[i].setting, row.min, row.max);
        if (value != 0) kChain[i].plan(plan, value);
    }
    return plan;
}

uint64_t FrameSeed(const ChainPlan& plan, NoiseSource& noise) {
    if (!plan.first.noise && !plan.last.noise) return 0;
    const uint64_t high = noise.Next();
    return (high << 32) | noise.Next();
}

void RunEffectChain(WorkBitmap& e, const EffectSettings& settings, NoiseSource& noise) {
    if (e.IsEmpty()) return;
    const ChainPlan plan = PlanEffectChain(settings);
    if (plan.IsEmpty()) return;
    EffectBands bands(1);
    e = *bands.Run(plan, nullptr, &e, FrameSeed(plan, noise), nullptr);
}
