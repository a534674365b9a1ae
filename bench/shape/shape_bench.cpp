// One shape drawn onto a 1920 x 1080 frame per iteration: the frame pass's
// cost of a shape layer. Target: median at most 2 ms for any single shape.

#include <benchmark/benchmark.h>

#include <QImage>

#include "layers/SignLayer.h"

namespace {

// Converts pixel coordinates to fixed point, in the order given.
std::vector<TFixedPoint> Pixels(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<TFixedPoint> points;
    for (auto [x, y] : xy) points.push_back({FloatToFixed(x), FloatToFixed(y)});
    return points;
}

QImage FullHdFrame() {
    QImage frame(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        // The channels wrap every 256 pixels, so the frame is not a single colour.
        for (int x = 0; x < frame.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x + y) & 255);
    }
    return frame;
}

void RenderEachFrame(benchmark::State& state, TSignLayer& layer) {
    QImage frame = FullHdFrame();
    for (auto _ : state) {
        // The same layer is drawn with the same arguments every iteration, over what the earlier
        // iterations drew.
        layer.Render(frame, 1, 0);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_FilledClosedPolyline8(benchmark::State& state) {
    TSignLayer layer(TShapeKind::Line);
    // Eight points, closed and filled: an outlined polygon.
    layer.State.Points = Pixels({{300, 200},
                                 {700, 150},
                                 {1000, 300},
                                 {1100, 600},
                                 {900, 850},
                                 {500, 800},
                                 {350, 650},
                                 {450, 400}});
    layer.State.Closed = 1;
    layer.State.Filled = 1;
    layer.State.LineWidth = 6;
    layer.State.LineColor = MakeColor(255, 255, 0);
    layer.State.FillColor = MakeColor(0, 128, 255);
    layer.State.Opacity = 200;
    RenderEachFrame(state, layer);
}

void BM_CurveWithArrow(benchmark::State& state) {
    TSignLayer layer(TShapeKind::Curve);
    // Six points alternating high and low: a zig-zag curve ending in an arrow.
    layer.State.Points =
        Pixels({{200, 800}, {500, 200}, {800, 700}, {1100, 250}, {1400, 750}, {1700, 300}});
    layer.State.LineWidth = 8;
    layer.State.ArrowHead = 1;
    layer.State.ArrowSize = 40;
    layer.State.LineColor = MakeColor(255, 0, 0);
    layer.State.Opacity = 230;
    RenderEachFrame(state, layer);
}

void BM_TurnedEllipse(benchmark::State& state) {
    TSignLayer layer(TShapeKind::Ellipse);
    // The points span 800 x 400, and their midpoint, 960, 540, is the frame centre.
    layer.State.Points = Pixels({{560, 340}, {1360, 740}});
    layer.State.Angle = 30;
    layer.State.Filled = 1;
    layer.State.LineWidth = 5;
    layer.State.LineColor = MakeColor(255, 255, 255);
    layer.State.FillColor = MakeColor(0, 160, 0);
    layer.State.Opacity = 180;
    RenderEachFrame(state, layer);
}

// The editor's drawing-mode marker around the whole frame.
void BM_DrawingModeMarker(benchmark::State& state) {
    TSignLayer layer(TShapeKind::Rectangle);
    // No points are set; the drawing-mode flag alone gives what is drawn.
    layer.DrawingMode = 1;
    RenderEachFrame(state, layer);
}

// Wall time, as a frame waits for it; the painting runs on a pool thread.
void PerFrame(benchmark::internal::Benchmark* b) {
    // Seven repetitions reported only as aggregates, whose median is checked against the 2 ms
    // target.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
}

}  // namespace

// Every shape benchmark takes the same per-frame settings.
BENCHMARK(BM_FilledClosedPolyline8)->Apply(PerFrame);
BENCHMARK(BM_CurveWithArrow)->Apply(PerFrame);
BENCHMARK(BM_TurnedEllipse)->Apply(PerFrame);
BENCHMARK(BM_DrawingModeMarker)->Apply(PerFrame);
