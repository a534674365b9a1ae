// The image layer's render at 1920 x 1080: a 400 x 200 PNG logo with alpha
// plain, in a blend mode, turned, tiled and turned, and an animated GIF
// moving to its next frame on every render.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include "layers/ImageLayer.h"
#include "layers/image/PictureFrameCache.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A video-like frame: smooth gradients.
QImage Frame() {
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            line[x] = qRgb((x * 255) / kWidth, (y * 255) / kHeight, ((x + y) / 12) & 0xff);
    }
    return frame;
}

// A logo: an anti-aliased rounded badge with a transparent surround and a
// half-transparent band, saved as a PNG with alpha.
QString LogoPng(const QTemporaryDir& dir) {
    QImage logo(400, 200, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(30, 90, 200));
    painter.setPen(QPen(QColor(255, 255, 255), 6));
    painter.drawRoundedRect(QRectF(8, 8, 384, 184), 40, 40);
    painter.setBrush(QColor(250, 200, 20, 140));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(120, 30, 160, 140));
    painter.end();
    const QString path = dir.filePath("logo.png");
    logo.save(path);
    return path;
}

void RenderLogo(benchmark::State& state, int blendMode, int64_t angle, uint8_t tiled) {
    QTemporaryDir dir;
    TImageLayer layer(WorkBitmap(1, 1), WorkBitmap(1, 1), LogoPng(dir));
    if (layer.Picture.Width() != 400) state.SkipWithError("logo not loaded");
    layer.State.PosX = 60;
    layer.State.PosY = 20;
    layer.State.Opacity = 230;
    layer.State.BlendMode = blendMode;
    layer.State.Angle = angle;
    layer.State.TileMode = tiled;
    layer.State.TileSpacing = 40;
    QImage frame = Frame();
    // The first render scales the picture and lays the tiles; the figures
    // are for renders with unchanged inputs.
    layer.Render(frame, 1, 0);
    for (auto _ : state) {
        layer.Render(frame, 1, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_LogoPlain(benchmark::State& state) {
    RenderLogo(state, 0, 0, 0);
}
void BM_LogoMultiply(benchmark::State& state) {
    RenderLogo(state, 3, 0, 0);
}
void BM_LogoTurned30(benchmark::State& state) {
    RenderLogo(state, 0, 30, 0);
}
void BM_LogoTiled(benchmark::State& state) {
    RenderLogo(state, 0, 0, 1);
}
void BM_LogoTiledTurned30(benchmark::State& state) {
    RenderLogo(state, 0, 30, 1);
}

// An animated GIF of the ffmpeg test pattern, 400 x 200, 30 frames of 0.1 s.
QString AnimatedGif(const QTemporaryDir& dir) {
    const QString path = dir.filePath("anim.gif");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=400x200:rate=10:duration=3", path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return {};
    return path;
}

// Every render shows the next frame. `keptFrames` false keeps no decoded
// frame, so each render decodes one (continuing the file's decoder).
void RenderGif(benchmark::State& state, bool keptFrames) {
    QTemporaryDir dir;
    const QString path = AnimatedGif(dir);
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not write the GIF");
        return;
    }
    ClearPictureFrameCache();
    SetPictureFrameCacheLimit(keptFrames ? size_t{64} << 20 : 0);
    TImageLayer layer(WorkBitmap(1, 1), WorkBitmap(1, 1), path);
    if (layer.FrameCount != 30) state.SkipWithError("GIF not loaded");
    layer.State.PosX = 60;
    layer.State.PosY = 20;
    QImage frame = Frame();
    int64_t time = 0;
    for (auto _ : state) {
        time += 100000;
        layer.Render(frame, 1, time);
        benchmark::DoNotOptimize(frame.constBits());
    }
    SetPictureFrameCacheLimit(size_t{64} << 20);
}

void BM_GifNextFrameDecoded(benchmark::State& state) {
    RenderGif(state, false);
}
void BM_GifNextFrameKept(benchmark::State& state) {
    RenderGif(state, true);
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_LogoPlain)->Apply(Configure);
BENCHMARK(BM_LogoMultiply)->Apply(Configure);
BENCHMARK(BM_LogoTurned30)->Apply(Configure);
BENCHMARK(BM_LogoTiled)->Apply(Configure);
BENCHMARK(BM_LogoTiledTurned30)->Apply(Configure);
BENCHMARK(BM_GifNextFrameDecoded)->Apply(Configure);
BENCHMARK(BM_GifNextFrameKept)->Apply(Configure);
