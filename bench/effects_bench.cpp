// The effect filter on a full-HD frame, one effect at a time and the four of
// the conversion comparison together, as the frame pass runs it: frame in,
// working copy, chain, copy back. Wall time, with the CPU time of the whole
// process (the bands run on one thread per core); the _1band runs keep the
// chain on the calling thread.
#include <benchmark/benchmark.h>

#include <QImage>

#include "effects/ApplyEffects.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Gradients crossed with a hashed grain, so that no effect sees flat data.
QImage TexturedFrame() {
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t grain =
                (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 2246822519u);
            line[x] = qRgb((x * 255 / kWidth + (grain >> 27)) & 255,
                           (y * 255 / kHeight + (grain >> 20 & 31)) & 255,
                           ((x + y) / 12 + (grain >> 12 & 63)) & 255);
        }
    }
    return frame;
}

void RunFilter(benchmark::State& state, const EffectSettings& settings, int bands = 0) {
    EffectContext context;
    context.settings = &settings;
    context.bandCount = bands;
    QImage frame = TexturedFrame();
    for (auto _ : state) {
        ApplyEffects(frame, true, context);
        benchmark::DoNotOptimize(frame.constBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_NoEffects(benchmark::State& state) {
    RunFilter(state, EffectSettings{});
}

void BM_BrightnessContrastSaturation(benchmark::State& state) {
    EffectSettings s;
    s.Brightness = 40;
    s.Contrast = 60;
    s.Saturation = -80;
    RunFilter(state, s);
}

void BM_Effect(benchmark::State& state, int32_t EffectSettings::*setting, int32_t value) {
    EffectSettings s;
    s.*setting = value;
    RunFilter(state, s);
}

// Brightness, contrast, saturation and blur 2.
EffectSettings FourEffects() {
    EffectSettings s;
    s.Brightness = 30;
    s.Contrast = 40;
    s.Saturation = 60;
    s.Blur = 2;
    return s;
}

void BM_FourEffects(benchmark::State& state) {
    RunFilter(state, FourEffects());
}

void BM_FourEffects_1band(benchmark::State& state) {
    RunFilter(state, FourEffects(), 1);
}

// Two bands whatever the machine, as a conversion on two cores runs them.
void BM_FourEffects_2bands(benchmark::State& state) {
    RunFilter(state, FourEffects(), 2);
}

}  // namespace

BENCHMARK(BM_NoEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BrightnessContrastSaturation)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_FourEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FourEffects_1band)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_FourEffects_2bands)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, blur_2, &EffectSettings::Blur, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, blur_10, &EffectSettings::Blur, 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, mirror, &EffectSettings::MirrorOn, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, flip, &EffectSettings::FlipOn, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, mosaic_10, &EffectSettings::Mosaic, 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, sharpen_3, &EffectSettings::Sharpen, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, emboss, &EffectSettings::Emboss, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Effect, noise_60, &EffectSettings::Noise, 60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
