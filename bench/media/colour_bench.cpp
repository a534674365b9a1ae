// 32-bit RGB -> YUV 4:2:0 of a 1080p picture: swscale's general path (what
// the conversion used before) beside our own RgbToYuv, whole and as the
// parts a watermark covers.

#include <benchmark/benchmark.h>

#include <random>

#include "media/FrameConvert.h"
#include "media/RgbToYuv.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

QImage NoisePicture() {
    QImage image = media::NewRgbFrame(kWidth, kHeight);
    std::mt19937 random(7);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = random() | 0xff000000u;
    }
    return image;
}

AVFrame* YuvPicture() {
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = kWidth;
    f->height = kHeight;
    av_frame_get_buffer(f, 64);
    return f;
}

void BM_SwscaleRgbToYuv420(benchmark::State& state) {
    const QImage rgb = NoisePicture();
    AVFrame* f = YuvPicture();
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

BENCHMARK(BM_SwscaleRgbToYuv420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToYuv420)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
