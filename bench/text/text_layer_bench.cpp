// Text layers drawn into 1920 x 1080 frames, one render per iteration, as
// the frame pass calls them: a still layer (its layout kept from frame to
// frame) and a moving one (laid out anew every frame).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <functional>

#include "layers/TextLayer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kFrameTime = 40000;  // 25 frames per second

// Glyph outlines come from the platform's font database.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "text_layer_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
}

QImage Frame() {
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgb(x * 255 / kWidth, y * 255 / kHeight, 96);
    }
    return frame;
}

// The two-line 48-pixel text with a shadow that every case starts from.
std::unique_ptr<TTextLayer> Layer(const std::function<void(TMyTEXT_LAYER&)>& setup) {
    auto layer = std::make_unique<TTextLayer>(QStringList{"Tessaly watermark", "Sample text 2024"});
    TMyTEXT_LAYER& s = layer->State;
    s.FontName = "Arial";
    s.FontSize = 48;
    s.PosX = 30;
    s.PosY = 40;
    s.TextColor = MakeColor(255, 255, 255);
    s.ShadowEnabled = 1;
    s.ShadowColor = MakeColor(0, 0, 0);
    setup(s);
    return layer;
}

// A still layer renders at successive times with nothing animated; a
// moving one has keys that slide it across the frame.
void Run(benchmark::State& state, const std::function<void(TMyTEXT_LAYER&)>& setup) {
    EnsureGuiApplication();
    const bool moving = state.range(0) != 0;
    auto layer = Layer(setup);
    if (moving) {
        layer->AddKeyframe();
        layer->State.Time = 1000 * kFrameTime;
        layer->State.PosX += 30;
        layer->AddKeyframe();
    }
    QImage frame = Frame();
    int64_t time = 0;
    layer->Render(frame, 1, time);  // faces and caches warm, as after the first frame
    for (auto _ : state) {
        time += kFrameTime;
        layer->Render(frame, 1, time);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(moving ? "moving" : "still");
}

void BM_Plain(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER&) {});
}
void BM_Turned30(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) { s.Angle = 30; });
}
void BM_Outlined(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) {
        s.StrokeEnabled = 1;
        s.StrokeWidth = 2;
        s.StrokeFilled = 1;
        s.StrokeFillColor = MakeColor(200, 30, 30);
    });
}
// A pen far wider than the frame: the outline covers all of it.
void BM_OutlinedThick(benchmark::State& state) {
    Run(state, [&](TMyTEXT_LAYER& s) {
        s.StrokeEnabled = 1;
        s.StrokeWidth = static_cast<int>(state.range(1));
    });
}
void BM_ScrollOutlinedThick(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) {
        s.ScrollEnabled = 1;
        s.ScrollLength = 800;
        s.ScrollInterval = 5;
        s.StrokeEnabled = 1;
        s.StrokeWidth = 10000;
    });
}
void BM_Ellipse(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) {
        s.CircleEnabled = 1;
        s.CircleRadiusX = 300;
        s.CircleRadiusY = 200;
    });
}
void BM_Tiled30(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) {
        s.TileMode = 1;
        s.TileSpacing = 40;
        s.Angle = 30;
        s.Opacity = 160;
    });
}
void BM_ScrollLoopFades(benchmark::State& state) {
    Run(state, [](TMyTEXT_LAYER& s) {
        s.ScrollEnabled = 1;
        s.ScrollDirection = 0;
        s.ScrollLength = 800;
        s.ScrollInterval = 5;
        s.ScrollLoop = 1;
        s.ScrollFadeIn = 1;
        s.ScrollFadeOut = 1;
    });
}

}  // namespace

BENCHMARK(BM_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Turned30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outlined)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlinedThick)
    ->ArgsProduct({{0, 1}, {300, 3000, 10000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOutlinedThick)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ellipse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tiled30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLoopFades)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
