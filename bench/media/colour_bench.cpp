// The colour conversions of a 1080p picture, swscale's (what the program
// used before) beside our own: YUV 4:2:0 -> 32-bit RGB (YuvToRgb) and back
// (RgbToYuv).

#include <benchmark/benchmark.h>

#include <random>

#include "media/FrameConvert.h"
#include "media/RgbToYuv.h"
#include "media/YuvToRgb.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Fixed seed, so every run converts the same random pixels; the OR makes each pixel fully opaque.
QImage NoisePicture() {
    QImage image = media::NewRgbFrame(kWidth, kHeight);
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = random() | 0xff000000u;
    }
    return image;
}

// Planes are allocated with 64-byte alignment and left unfilled; the RGB-to-YUV runs only write
// them.
AVFrame* YuvPicture() {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 64);
    return f;
}

AVFrame* NoiseYuvPicture() {
    AVFrame* f = YuvPicture();
    std::mt19937 random(9);
    for (int p = 0; p < 3; ++p) {
        // Plane 0 is 1920 x 1080, planes 1 and 2 (4:2:0 chroma) 960 x 540; only the visible
        // columns of each row are filled, not the linesize padding.
        const int rows = p ? kHeight / 2 : kHeight, columns = p ? kWidth / 2 : kWidth;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>(random());
    }
    return f;
}

void BM_SwscaleRgbToYuv420(benchmark::State& state) {
    const QImage rgb = NoisePicture();
    AVFrame* f = YuvPicture();
    // Same size in and out, so swscale only converts the colours; the image's bits are passed as
    // one packed plane with its own stride.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB32, kWidth, kHeight,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {rgb.constBits(), nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(rgb.bytesPerLine()), 0, 0, 0};
    for (auto _ : state) sws_scale(sws, src, stride, 0, kHeight, f->data, f->linesize);
    sws_freeContext(sws);
    av_frame_free(&f);
}

void BM_RgbToYuv420(benchmark::State& state) {
    const QImage rgb = NoisePicture();
    AVFrame* f = YuvPicture();
    for (auto _ : state)
        media::RgbToYuv(rgb, QRect(0, 0, kWidth, kHeight), f, AVCOL_SPC_BT709, false);
    av_frame_free(&f);
}

// YUV -> RGB of the top left `width` x `height` of a picture: whole, and a
// part of the size a watermark's picture covers (in the cache here).
void BM_SwscaleYuv420ToRgb(benchmark::State& state) {
    // The context covers only width x height, so for 400 x 200 it reads the top-left of each plane
    // through their full linesizes and writes the top-left of the 1920 x 1080 image.
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    AVFrame* f = NoiseYuvPicture();
    QImage rgb = media::NewRgbFrame(kWidth, kHeight);
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height,
                                     AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {rgb.bits(), nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(rgb.bytesPerLine()), 0, 0, 0};
    for (auto _ : state) sws_scale(sws, f->data, f->linesize, 0, height, dst, stride);
    sws_freeContext(sws);
    av_frame_free(&f);
}

void BM_YuvToRgb420(benchmark::State& state) {
    // The same top-left part given as a rectangle, for a like-for-like comparison with the swscale
    // run.
    const QRect part(0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    AVFrame* f = NoiseYuvPicture();
    QImage rgb = media::NewRgbFrame(kWidth, kHeight);
    for (auto _ : state) media::YuvToRgb(f, part, rgb, AVCOL_SPC_BT709, false);
    av_frame_free(&f);
}

// Each YUV-to-RGB benchmark runs twice, for the whole frame and for a 400 x 200 part, reported in
// microseconds.
BENCHMARK(BM_SwscaleYuv420ToRgb)
    ->Args({kWidth, kHeight})
    ->Args({400, 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YuvToRgb420)->Args({kWidth, kHeight})->Args({400, 200})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwscaleRgbToYuv420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToYuv420)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
