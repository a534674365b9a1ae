// The effect filter on a full-HD frame, one effect at a time and the four of
// the conversion comparison together, as the frame pass runs it: frame in,
// working copy, chain, copy back. Wall time, with the CPU time of the whole
// process (the bands run on one thread per core); the _1band runs keep the
// chain on the calling thread. The _picture runs start from a decoded 4:2:0
// picture and end in one, as a conversion does: through a whole RGB copy,
// or over the picture's rows.
#include <benchmark/benchmark.h>

#include <QImage>

#include "effects/ApplyEffects.h"
#include "media/RgbToYuv.h"
#include "media/YuvToRgb.h"

extern "C" {
#include <libavutil/frame.h>
}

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

// A 4:2:0 picture of the textured frame's colours.
AVFrame* TexturedPicture() {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kWidth;
    f->height = kHeight;
    if (av_frame_get_buffer(f, 0) < 0) return f;
    media::RgbToYuv(TexturedFrame(), QRect(0, 0, kWidth, kHeight), f, AVCOL_SPC_BT709, false);
    return f;
}

void BM_FourEffects_picture_whole(benchmark::State& state) {
    const EffectSettings settings = FourEffects();
    EffectContext context;
    context.settings = &settings;
    context.bandCount = 1;
    AVFrame* source = TexturedPicture();
    AVFrame* target = TexturedPicture();
    QImage rgb(kWidth, kHeight, QImage::Format_RGB32);
    const QRect whole(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        media::YuvToRgb(source, whole, rgb, AVCOL_SPC_BT709, false);
        ApplyEffects(rgb, true, context);
        media::RgbToYuv(rgb, whole, target, AVCOL_SPC_BT709, false);
        benchmark::ClobberMemory();
    }
    av_frame_free(&source);
    av_frame_free(&target);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_FourEffects_picture_rows(benchmark::State& state) {
    const EffectSettings settings = FourEffects();
    EffectContext context;
    context.settings = &settings;
    context.bandCount = 1;
    AVFrame* source = TexturedPicture();
    AVFrame* target = TexturedPicture();
    const media::YuvRowReader reader(source, AVCOL_SPC_BT709, false);
    const media::YuvBlockWriter writer(target, AVCOL_SPC_BT709, false);
    const media::PictureRowReader read = [&](int y, uint8_t* scratch) {
        reader.Read(y, 0, kWidth, scratch);
        return static_cast<const uint8_t*>(scratch);
    };
    const media::PictureBlockWriter write = [&](int y, const uint8_t* const* rows, int count) {
        writer.Write(y, 0, kWidth, rows, count);
    };
    for (auto _ : state) {
        ApplyEffectsToRows(kWidth, kHeight, writer.BlockRows(), read, write, context);
        benchmark::ClobberMemory();
    }
    av_frame_free(&source);
    av_frame_free(&target);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_FourEffects_picture_whole)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_FourEffects_picture_rows)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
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
