// The editors' preview at 1080p: the decoder's picture copied, turned
// upright, the three-layer watermark drawn on it and shown in the preview
// display, as every control change, seek and playback step of an editor
// does. Measures RenderPreview alone (the same picture redrawn) and a
// playback step (the next picture decoded, then RenderPreview), headless.
// The target is a median under 16 ms.
//
// usage: render_preview_bench [work folder]   (default /tmp/tessaly-player-bench)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/BenchSupport.h"
#include "conversion/WatermarkTemplate.h"
#include "editors/EditorWindow.h"
#include "editors/PreviewDisplay.h"
#include "media/Decoder.h"

namespace {

constexpr int kRounds = 90;

std::vector<double> Time(int rounds, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return ms;
}

void Report(const char* what, const std::vector<double>& ms) {
    std::printf("%-28s median %.2f ms, 90th percentile %.2f ms (%zu rounds)\n", what,
                bench_support::Median(ms), bench_support::Percentile(ms, 0.9), ms.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMediaLibraryMessages(false);
    const QDir work(argc > 1 ? QString::fromLocal8Bit(argv[1])
                             : QStringLiteral("/tmp/tessaly-player-bench"));
    if (!QDir().mkpath(work.path()) || !bench_support::MakeInputs(work)) {
        std::fprintf(stderr, "cannot make the inputs in %s\n", qPrintable(work.path()));
        return 1;
    }
    QString error;
    std::optional<LoadedTemplate> watermark =
        LoadWatermarkTemplate(work.filePath("watermark.tessaly.json"), &error);
    if (!watermark) {
        std::fprintf(stderr, "watermark: %s\n", qPrintable(error));
        return 1;
    }

    EditorSession session;
    WatermarkDocument document;
    document.Layers() = std::move(watermark->layers);
    Decoder decoder;
    EditorWindow editor(session, document, decoder, LayerKind::Text);
    editor.show();
    const QString clip = work.filePath("clip-1080p30.mp4");
    Decoder probe;
    if (!probe.Open(clip) || !editor.Activate(clip, probe.File().duration)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(clip));
        return 1;
    }
    const QString loadBefore = bench_support::LoadAverage();
    // The display's paint is part of what the user waits for.
    const auto render = [&] {
        editor.RenderPreview();
        editor.Display()->repaint();
    };
    const auto step = [&] {
        editor.PlayTick();
        editor.Display()->repaint();
    };
    Time(5, render);  // warm the caches
    Report("RenderPreview", Time(kRounds, render));
    Report("playback step (decode + render)", Time(kRounds, step));
    std::printf("frame %dx%d, load average %s before, %s after\n", session.PreviewFrame.width(),
                session.PreviewFrame.height(), qPrintable(loadBefore),
                qPrintable(bench_support::LoadAverage()));
    return 0;
}
