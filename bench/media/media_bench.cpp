// Decode + 32-bit copy of a 1080p H.264 file, frames per second.
// The input is made with the ffmpeg command-line tool on first use
// (TESSALY_BENCH_VIDEO names another file).

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdlib>

#include "media/Decoder.h"

namespace {

QString InputVideo() {
    if (const char* path = std::getenv("TESSALY_BENCH_VIDEO")) return QString::fromLocal8Bit(path);
    return QStringLiteral("/tmp/tessaly-bench-1080p.mp4");
}

// 10 s of 1920x1080 testsrc2 at 25 fps, libx264 at its default preset.
bool EnsureInput(const QString& path) {
    if (QFileInfo(path).size() > 0) return true;
    const QString partial = path + QStringLiteral(".part.mp4");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=10",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", partial});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return false;
    return QFile::rename(partial, path);
}

// threads = 0: FFmpeg's automatic choice, as the command-line tool makes it.
void Run(benchmark::State& state, bool copy) {
    const QString path = InputVideo();
    if (!EnsureInput(path)) {
        state.SkipWithError("cannot make the input video");
        return;
    }
    Decoder decoder;
    decoder.SetThreadCount(static_cast<int>(state.range(0)));
    if (!decoder.Open(path)) {
        state.SkipWithError(decoder.ErrorText().toStdString().c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        if (!decoder.DecodeNextFrame()) {
            state.PauseTiming();
            decoder.Rewind();
            state.ResumeTiming();
            continue;
        }
        ++frames;
        if (copy) {
            QImage image = decoder.CopyFrame();
            benchmark::DoNotOptimize(image.constBits());
        }
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_Decode1080p(benchmark::State& state) {
    Run(state, false);
}
void BM_DecodeAndCopy1080p(benchmark::State& state) {
    Run(state, true);
}

BENCHMARK(BM_Decode1080p)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_DecodeAndCopy1080p)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
