// The per-frame cost of drawing a watermark into 1920 x 1080 frames, layer
// by layer as the frame pass draws them (no effects): the player's and the
// benchmarks' three-layer watermark (a 48 px text with shadow, the 400 x 200
// logo with alpha, a filled rectangle) still and with every layer keyed to
// move, and a tiled, turned text ("CONFIDENTIAL", 30 degrees) and a tiled,
// turned logo. Argument 1 draws with the layers' kept drawings, 0 draws
// every frame directly.
//
// usage: watermark_bench [benchmark options]  (work folder /tmp/tessaly-player-bench)

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <functional>

#include "bench/BenchSupport.h"
#include "conversion/WatermarkTemplate.h"
#include "layers/ImageLayer.h"
#include "layers/SignLayer.h"
#include "layers/TextLayer.h"

namespace {

constexpr int64_t kFrameTime = 33'333;

void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "watermark_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
}

QImage Frame() {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] = qRgb(x * 255 / frame.width(), y * 255 / frame.height(), 96);
    }
    return frame;
}

std::optional<LoadedTemplate> Watermark(benchmark::State& state) {
    EnsureGuiApplication();
    const QDir work(QStringLiteral("/tmp/tessaly-player-bench"));
    QString error;
    if (!QDir().mkpath(work.path()) || !bench_support::MakeWatermark(work)) {
        state.SkipWithError("cannot make the logo and the template");
        return std::nullopt;
    }
    auto loaded = LoadWatermarkTemplate(work.filePath("watermark.tessaly.json"), &error);
    if (!loaded) state.SkipWithError(qPrintable(error));
    return loaded;
}

// Two keys ten seconds apart, the second made by `change`.
template <class Layer>
void Keyed(TLayer& layer, const std::function<void(Layer&)>& change) {
    auto& l = dynamic_cast<Layer&>(layer);
    l.State.Time = 0;
    l.AddKeyframe();
    change(l);
    l.State.Time = 10'000'000;
    l.AddKeyframe();
}

// One frame a iteration at successive frame times, the layers drawn from
// the last index up to index 0.
void DrawFrames(benchmark::State& state, WatermarkLayers& layers) {
    for (int i = 0; i < layers.Count(); ++i) layers.At(i).ReuseRenders = state.range(0) != 0;
    QImage frame = Frame();
    int64_t time = 0;
    for (auto _ : state) {
        for (int i = layers.Count() - 1; i >= 0; --i) layers.At(i).Render(frame, 1, time);
        time += kFrameTime;
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_WatermarkStill(benchmark::State& state) {
    auto watermark = Watermark(state);
    if (watermark) DrawFrames(state, watermark->layers);
}

void BM_WatermarkKeyed(benchmark::State& state) {
    auto watermark = Watermark(state);
    if (!watermark) return;
    WatermarkLayers& layers = watermark->layers;
    Keyed<TTextLayer>(layers.At(0), [](TTextLayer& l) { l.State.PosX += 30; });
    Keyed<TImageLayer>(layers.At(1), [](TImageLayer& l) {
        l.State.PosX -= 40;
        l.State.Opacity = 120;
    });
    Keyed<TSignLayer>(layers.At(2), [](TSignLayer& l) {
        for (TFixedPoint& p : l.State.Points) p.Y -= FloatToFixed(300);
    });
    DrawFrames(state, layers);
}

void BM_TiledTurnedText(benchmark::State& state) {
    if (!Watermark(state)) return;
    WatermarkLayers layers;
    auto text = std::make_unique<TTextLayer>(QStringList{"CONFIDENTIAL"});
    text->State.FontName = "Liberation Sans";
    text->State.Bold = 1;
    text->State.FontSize = 48;
    text->State.TextColor = MakeColor(255, 255, 255);
    text->State.Opacity = 128;
    text->State.TileMode = 1;
    text->State.TileSpacing = 40;
    text->State.Angle = 30;
    layers.InsertTop(std::move(text));
    DrawFrames(state, layers);
}

void BM_TiledTurnedPicture(benchmark::State& state) {
    if (!Watermark(state)) return;
    WatermarkLayers layers;
    auto picture = std::make_unique<TImageLayer>(
        WorkBitmap(1, 1), WorkBitmap(1, 1), QStringLiteral("/tmp/tessaly-player-bench/logo.png"));
    picture->State.WidthPercent = picture->State.HeightPercent = 50;
    picture->State.Opacity = 160;
    picture->State.TileMode = 1;
    picture->State.TileSpacing = 60;
    picture->State.Angle = 30;
    layers.InsertTop(std::move(picture));
    DrawFrames(state, layers);
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_WatermarkStill)->Apply(Configure);
BENCHMARK(BM_WatermarkKeyed)->Apply(Configure);
BENCHMARK(BM_TiledTurnedText)->Apply(Configure);
BENCHMARK(BM_TiledTurnedPicture)->Apply(Configure);
