// Probing throughput of the job list: 200 short files added at once, timed
// from AddFiles to the end of the add, with the probing pool on all cores.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "conversion/JobList.h"

namespace {

constexpr int kFiles = 200;

// Encodes one 2 s clip and copies it 199 times, so all 200 files are byte-identical and only the
// first costs an encode.
QStringList MakeFiles(const QTemporaryDir& dir) {
    const QString first = dir.filePath("clip-0.mp4");
    QProcess::execute(
        "ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=2", "-f", "lavfi",
         "-i", "sine=f=440:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", first});
    QStringList paths{first};
    for (int i = 1; i < kFiles; ++i) {
        paths << dir.filePath(QString("clip-%1.mp4").arg(i));
        QFile::copy(first, paths.back());
    }
    return paths;
}

void BM_ProbeFiles(benchmark::State& state) {
    int argc = 1;
    char name[] = "probe_bench";
    char* argv[] = {name, nullptr};
    // Made once per run rather than per iteration; the event loops below need a core application
    // to exist.
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList paths = MakeFiles(dir);
    for (auto _ : state) {
        JobList list;
        QEventLoop loop;
        // Connected before AddFiles, so exec returns once the add reports it has finished.
        QObject::connect(&list, &JobList::addFinished, &loop, &QEventLoop::quit);
        list.AddFiles(paths);
        loop.exec();
        if (list.Count() != kFiles) state.SkipWithError("not every file was accepted");
    }
    // kIsRate divides by the measured time: with 3 iterations, 600 files over their total real
    // time.
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(kFiles) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
// Real time, as probing runs on pool threads whose work the main thread's CPU time would miss.
BENCHMARK(BM_ProbeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
