/*
 * Times the pixel routines on 1920 x 1080 bitmaps: masked and mode blends, turned blends at two
 * sizes and placements, each sampling path of the turned blend, a turned tiled plane, a smooth
 * resize and a tile fill. Picture gives smooth content from a fixed seed and Mask an elliptical
 * coverage mask. Each benchmark builds its inputs once, outside the timed loop. Each iteration
 * then blends again into the same frame, already drawn on by the iterations before.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "layers/WorkBitmap.h"
#include "layers/pixel/PixelOps.h"
#include "layers/pixel/SamplingPath.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Smooth content, like a photo or a logo: neighbouring pixels close.
WorkBitmap Picture(int width, int height, uint32_t seed) {
    // A fixed seed gives the same picture on every run, so timings compare across runs; seeds 1
    // and 2 make the colour and the frame differ.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-3, 3), any(0, 255);
    WorkBitmap b(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.Row(y);
        const uint8_t* above = y > 0 ? b.Row(y - 1) : nullptr;
        for (int k = 0; k < b.Stride(); ++k) {
            // Each byte starts from the byte above it, or a random value on the first row.
            int v = above ? above[k] : any(rng);
            // Bytes 0 to 2 have no left neighbour; the others average with the byte three back,
            // the same channel of the previous pixel. Example: above 100, left 104, step +2 gives
            // (100 + 104) / 2 + 2 = 104.
            if (k >= 3) v = (v + row[k - 3]) / 2;
            v += step(rng);
            // The step can push past the byte range, such as 254 + 3, so the value is clamped to
            // 0..255.
            row[k] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
    return b;
}

// A coverage mask with an opaque body, soft edges and empty corners, as an
// anti-aliased logo gives.
WorkBitmap Mask(int width, int height) {
    WorkBitmap b(width, height);
    const double rx = width / 2.0, ry = height / 2.0;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.Row(y);
        for (int x = 0; x < width; ++x) {
            // Pixel centres measured from the middle and scaled by the half sizes, so the ellipse
            // touching the frame edges has r = 1.
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            const double r = dx * dx + dy * dy;
            // Solid inside r < 0.8, empty beyond 1.0, a linear ramp between: r = 0.9 gives 0.1 /
            // 0.2 * 255 = 127.
            const int v = r < 0.8 ? 255 : (r > 1.0 ? 0 : static_cast<int>((1.0 - r) / 0.2 * 255));
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(v);
        }
    }
    return b;
}

void BM_MaskedBlendFullFrame(benchmark::State& state) {
    const WorkBitmap colour = Picture(kWidth, kHeight, 1);
    const WorkBitmap mask = Mask(kWidth, kHeight);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    for (auto _ : state) {
        MaskedBlend(colour, mask, frame, 200, 0, 0);
        // Nothing reads the frame afterwards, so this keeps the blend's writes from being
        // optimised away.
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_MaskedBlendFullFrame)->Unit(benchmark::kMillisecond);

void BM_ModeBlendFullFrame(benchmark::State& state) {
    // The argument is the enum value registered below as an int.
    const auto mode = static_cast<BlendMode>(state.range(0));
    const WorkBitmap source = Picture(kWidth, kHeight, 1);
    const WorkBitmap mask = Mask(kWidth, kHeight);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    // A separate copy, so that source stays unchanged and each iteration can start ModeBlend from
    // the same picture.
    WorkBitmap colour = source;
    for (auto _ : state) {
        // Callers pass a per-frame copy of the picture; the copy is not timed.
        state.PauseTiming();
        colour = source;
        state.ResumeTiming();
        ModeBlend(colour, mask, frame, mode, 200, 0, 0);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_ModeBlendFullFrame)
    ->Arg(static_cast<int>(BlendMode::Normal))
    ->Arg(static_cast<int>(BlendMode::Multiply))
    ->Arg(static_cast<int>(BlendMode::Screen))
    ->Arg(static_cast<int>(BlendMode::Exclusion))
    ->Unit(benchmark::kMillisecond);

void BM_RotatedMaskedBlend(benchmark::State& state) {
    // Registered with a small 400 x 200 picture and with one as large as the frame.
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const WorkBitmap colour = Picture(width, height, 3);
    const WorkBitmap mask = Mask(width, height);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    for (auto _ : state) {
        RotatedMaskedBlend(colour, mask, frame, 30.0, 200, kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_RotatedMaskedBlend)
    ->Args({400, 200})
    ->Args({kWidth, kHeight})
    ->Unit(benchmark::kMillisecond);

void BM_RotatedModeBlend(benchmark::State& state) {
    // Argument 0 selects Centred; any other value selects Corner.
    const auto placement = state.range(0) == 0 ? Placement::Centred : Placement::Corner;
    const WorkBitmap colour = Picture(kWidth, kHeight, 3);
    const WorkBitmap mask = Mask(kWidth, kHeight);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    for (auto _ : state) {
        RotatedModeBlend(colour, mask, frame, BlendMode::Screen, placement, -30.0, 200, kWidth / 4,
                         kHeight / 4);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_RotatedModeBlend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The full-frame turn on each evaluation path the processor runs, for
// comparison with the path the public functions pick.
void BM_RotatedFullFramePath(benchmark::State& state) {
    const auto path = static_cast<pixel_detail::SamplingPath>(state.range(0));
    // A path this processor lacks is skipped before any bitmap is built, and the remaining paths
    // still run.
    if (!pixel_detail::IsAvailable(path)) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    const WorkBitmap colour = Picture(kWidth, kHeight, 3);
    const WorkBitmap mask = Mask(kWidth, kHeight);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    for (auto _ : state) {
        pixel_detail::RotatedModeBlendUsing(path, colour, mask, frame, BlendMode::Normal,
                                            Placement::Centred, 30.0, 200, kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_RotatedFullFramePath)
    ->Arg(static_cast<int>(pixel_detail::SamplingPath::Exact))
    ->Arg(static_cast<int>(pixel_detail::SamplingPath::Sse2))
    ->Arg(static_cast<int>(pixel_detail::SamplingPath::Avx2))
    ->Arg(static_cast<int>(pixel_detail::SamplingPath::Avx512))
    ->Unit(benchmark::kMillisecond);

// The tiled plane of a text layer turned over the frame: a 2W x 2W picture,
// mostly gaps, centred on the frame.
void BM_RotatedTiledPlane(benchmark::State& state) {
    const WorkBitmap tile = Picture(300, 80, 4);
    const WorkBitmap tileMask = Mask(300, 80);
    // 3840 x 3840, centred on the frame: its half side of 1920 exceeds the frame's half diagonal
    // of about 1101, so the plane covers the frame at any angle.
    WorkBitmap colour(2 * kWidth, 2 * kWidth), mask(2 * kWidth, 2 * kWidth);
    TileFill(tile, colour, 60);
    TileFill(tileMask, mask, 60);
    WorkBitmap frame = Picture(kWidth, kHeight, 2);
    for (auto _ : state) {
        RotatedMaskedBlend(colour, mask, frame, 30.0, 200, kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(frame.Bits());
    }
}
BENCHMARK(BM_RotatedTiledPlane)->Unit(benchmark::kMillisecond);

void BM_SmoothResize1080To720(benchmark::State& state) {
    const WorkBitmap source = Picture(kWidth, kHeight, 5);
    // Resizes to the destination's size, two thirds of the source in each direction.
    WorkBitmap destination(1280, 720);
    for (auto _ : state) {
        SmoothResize(source, destination);
        benchmark::DoNotOptimize(destination.Bits());
    }
}
BENCHMARK(BM_SmoothResize1080To720)->Unit(benchmark::kMillisecond);

void BM_TileFillPlane(benchmark::State& state) {
    const WorkBitmap tile = Picture(300, 80, 6);
    WorkBitmap plane(2 * kWidth, 2 * kWidth);
    for (auto _ : state) {
        // The whole 3840 x 3840 plane is filled on every iteration.
        TileFill(tile, plane, 20);
        benchmark::DoNotOptimize(plane.Bits());
    }
}
BENCHMARK(BM_TileFillPlane)->Unit(benchmark::kMillisecond);

}  // namespace
