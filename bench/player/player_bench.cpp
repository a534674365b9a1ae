// Real-time playback of the preview player at 1080p: a 10 s 1920x1080 30 fps
// H.264 + AAC clip played through to its end, headless (offscreen platform,
// SDL's dummy audio device, which takes the samples at the pace of real
// playback), with a three-layer watermark drawn by the player path of the
// frame pass into every shown frame: a text with shadow, a PNG logo with
// alpha and a filled rectangle. Prints frames shown and dropped, the median
// frame-pass time and the machine's load.
//
// usage: player_bench [work folder]   (default /tmp/tessaly-player-bench)

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"
#include "conversion/WatermarkTemplate.h"
#include "effects/FramePass.h"
#include "media/Decoder.h"
#include "media/Player.h"

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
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
    EffectContext effects;
    effects.settings = &watermark->effects;

    using Clock = std::chrono::steady_clock;
    std::vector<double> passMs, uiMs, scaleMs;
    Clock::time_point hookStart;
    std::vector<int64_t> times, gaps;
    Player player;
    player.SetVideoHook([&](QImage& frame, int64_t time) {
        hookStart = Clock::now();
        // Where pictures were skipped: a gap of more than one frame.
        if (!times.empty() && time - times.back() > 50'000) gaps.push_back(times.back());
        times.push_back(time);
        RunFramePass(frame, time, watermark->layers, effects, FramePassPath::Player);
        passMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - hookStart).count());
    });
    // The hook's start to the picture handed out: the frame pass plus the
    // scaling into the panel.
    QObject::connect(&player, &Player::pictureShown, [&] {
        uiMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - hookStart).count());
        scaleMs.push_back(uiMs.back() - passMs.back());
    });
    QObject::connect(&player, &Player::stateChanged, [&](PlayerState state) {
        if (state == PlayerState::Stop) app.quit();
    });
    QTimer::singleShot(30000, &app, [&] {
        std::fprintf(stderr, "did not reach the end in 30 s\n");
        app.exit(2);
    });

    const QString loadBefore = bench_support::LoadAverage();
    const Clock::time_point start = Clock::now();
    if (!player.Open(work.filePath("clip-1080p30.mp4"), QSize(400, 300))) {
        std::fprintf(stderr, "cannot open the clip\n");
        return 1;
    }
    const int result = app.exec();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("played %.2f s of a 10 s 1920x1080 30 fps clip (sound: %s)\n", seconds,
                player.HasAudio() ? "yes" : "no");
    std::printf("frames shown    %zu\n", passMs.size());
    std::printf("frames dropped  %lld\n", static_cast<long long>(player.DroppedFrames()));
    std::printf("frame pass      median %.2f ms, 90th percentile %.2f ms\n",
                bench_support::Median(passMs), bench_support::Percentile(passMs, 0.9));
    std::printf("pass + scaling  median %.2f ms, 90th percentile %.2f ms\n",
                bench_support::Median(uiMs), bench_support::Percentile(uiMs, 0.9));
    std::printf("scaling alone   median %.2f ms, 90th percentile %.2f ms\n",
                bench_support::Median(scaleMs), bench_support::Percentile(scaleMs, 0.9));
    if (!gaps.empty()) {
        std::printf("dropped after   ");
        for (int64_t t : gaps) std::printf(" %.3f s", t / 1e6);
        std::printf("\n");
    }
    std::printf("load average    %s before, %s after\n", qPrintable(loadBefore),
                qPrintable(bench_support::LoadAverage()));
    return result;
}
