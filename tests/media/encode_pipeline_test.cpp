// A conversion's stages on real files, run directly on the test's threads:
// the drawing sees every picture once and in order, parts drawn on the
// decoder's reference pictures leave its decoding intact, a plain conversion
// hands the decoded pictures to the encoder untouched, a stop while the
// drawing holds a picture leaves a playable file, no picture is drawn
// while the task is paused and a pause loses nothing, and errors of the decoding and encoding
// stages reach the task's result.

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include <sys/resource.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "encoder_fixtures.h"
#include "media/EncodeJob.h"
#include "media_fixtures.h"

using namespace media_fixtures;

namespace {

// A planned task of `source` into a lossless Matroska file (what was drawn
// is what is read back).
struct PlannedTask {
    TInputOptions input;
    TOutputOptions output;
    encoding::InputFacts facts;
};

PlannedTask Plan(const QString& source, const QString& outputName, bool drawing) {
    PlannedTask t;
    t.input.SourcePath = source;
    QString error;
    EXPECT_TRUE(encoding::ReadInputFacts(t.input, &t.facts, &error)) << error.toStdString();
    t.output.OutputFileName = ScratchPath(outputName);
    t.output.Container = "matroska";
    t.output.VideoCodec = "ffv1";
    t.output.AudioCodec = "flac";
    t.output.VideoInputHook = drawing;
    EXPECT_TRUE(encoding::PlanOutput(t.facts, &t.output, &error)) << error.toStdString();
    return t;
}

encoding::TaskResult RunPlanned(const PlannedTask& t, const encoding::TaskHook& hook,
                                encoding::RunControl& control,
                                const encoding::RunCallbacks& callbacks = {}) {
    return encoding::RunTask(t.input, t.output, hook, t.facts, control, callbacks,
                             {EncoderPriority::Normal, encoding::CoreShare(1)});
}

// The MD5 of every decoded picture of the first video stream, as 8-bit
// 4:2:0, in order.
QStringList PictureDigests(const QString& path) {
    const ToolRun run = RunTool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-pix_fmt",
                                           "yuv420p", "-f", "framemd5", "-"});
    QStringList digests;
    for (const QString& line : QString::fromUtf8(run.out).split('\n'))
        if (!line.startsWith('#') && line.contains(',')) digests << line.section(',', -1).trimmed();
    return digests;
}

void SetFlag(encoding::RunControl& control, bool encoding::RunControl::*flag, bool value) {
    {
        std::lock_guard lock(control.mutex);
        control.*flag = value;
    }
    control.changed.notify_all();
}

}  // namespace

TEST(EncodePipeline, PicturesAreDrawnInOrderAndPlainOnesReachTheEncoderUntouched) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "pipe-src.mp4",
                                      .width = 320,
                                      .height = 240,
                                      .seconds = "2",
                                      .videoOptions = {"-bf", "2"},
                                      .audio = true});
    ASSERT_FALSE(source.isEmpty());
    const QStringList decoded = PictureDigests(source);
    ASSERT_EQ(decoded.size(), 50);

    // Without a watermark, and with one that reports it drew nothing: the
    // decoded pictures pass through every stage unchanged.
    struct Case {
        const char* output;
        bool drawing;
    };
    for (const Case& c : {Case{"pipe-plain.mkv", false}, Case{"pipe-nothing.mkv", true}}) {
        SCOPED_TRACE(c.output);
        const PlannedTask task = Plan(source, c.output, c.drawing);
        std::vector<int64_t> times;
        encoding::TaskHook hook;
        hook.draw = [&](QImage&, int64_t time) { times.push_back(time); };
        hook.changedAreas = [] { return std::optional<std::vector<QRect>>(std::vector<QRect>{}); };
        encoding::RunControl control;
        const encoding::TaskResult result = RunPlanned(task, hook, control);
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_EQ(PictureDigests(result.outputFile), decoded);
        if (!c.drawing) {
            EXPECT_TRUE(times.empty());
            continue;
        }
        ASSERT_EQ(times.size(), 50u);
        for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], int64_t(i) * 40000);
        EXPECT_EQ(Probe(result.outputFile).json.value("streams").toArray().size(), 2);
    }

    // A watermark drawn into each picture shows in that picture, and only
    // there: the stages keep the pictures in order.
    const QString navy = MakeVideo(
        {.fileName = "pipe-navy.mp4", .source = "color=c=navy", .seconds = "2", .audio = true});
    ASSERT_FALSE(navy.isEmpty());
    const PlannedTask task = Plan(navy, "pipe-numbered.mkv", true);
    encoding::TaskHook hook;
    hook.draw = [](QImage& frame, int64_t time) {
        const int n = static_cast<int>(time / 40000);
        QPainter p(&frame);
        p.fillRect(QRect(16 * (n % 16), 16 * (n / 16), 16, 16), Qt::white);
    };
    encoding::RunControl control;
    const encoding::TaskResult result = RunPlanned(task, hook, control);
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    Decoder out;
    ASSERT_TRUE(out.Open(result.outputFile));
    int n = 0;
    for (; out.DecodeNextFrame(); ++n) {
        const QImage picture = out.CopyFrame();
        for (int k = 0; k < 50; ++k) {
            const QRgb centre = picture.pixel(16 * (k % 16) + 8, 16 * (k / 16) + 8);
            const bool white = qRed(centre) > 240 && qGreen(centre) > 240 && qBlue(centre) > 240;
            EXPECT_EQ(white, k == n) << "picture " << n << ", square " << k;
        }
    }
    EXPECT_EQ(n, 50);
}

// Parts drawn on pictures the decoder still uses as references: the decoder
// must go on predicting from its own pixels, so outside the drawn band every
// picture is exactly as decoded, while the band shows the drawing.
TEST(EncodePipeline, PartsDrawnOnReferencePicturesLeaveTheDecodingIntact) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "pipe-refs.mp4",
                                      .seconds = "3",
                                      .videoOptions = {"-bf", "3", "-refs", "4", "-g", "30"}});
    ASSERT_FALSE(source.isEmpty());
    const QStringList below = {"-vf", "crop=320:192:0:48"};
    auto digests = [&](const QString& path) {
        const ToolRun run =
            RunTool("ffmpeg", QStringList{"-v", "error", "-i", path} + below +
                                  QStringList{"-pix_fmt", "yuv420p", "-f", "framemd5", "-"});
        QStringList lines;
        for (const QString& line : QString::fromUtf8(run.out).split('\n'))
            if (!line.startsWith('#') && line.contains(','))
                lines << line.section(',', -1).trimmed();
        return lines;
    };
    const QStringList decoded = digests(source);
    ASSERT_EQ(decoded.size(), 75);

    for (const int runsAtOnce : {1, 2}) {
        SCOPED_TRACE(runsAtOnce);
        const PlannedTask task =
            Plan(source, QStringLiteral("pipe-refs-%1.mkv").arg(runsAtOnce), true);
        encoding::TaskHook hook;
        int drawn = 0;
        hook.draw = [&](QImage& frame, int64_t) {
            ++drawn;
            QPainter(&frame).fillRect(QRect(0, 0, 320, 24), Qt::white);
        };
        hook.changedAreas = [] {
            return std::optional<std::vector<QRect>>(std::vector<QRect>{QRect(0, 0, 320, 24)});
        };
        encoding::RunControl control;
        const encoding::TaskResult result =
            encoding::RunTask(task.input, task.output, hook, task.facts, control, {},
                              {EncoderPriority::Normal, encoding::CoreShare(runsAtOnce)});
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_GE(drawn, 75);
        const QStringList written = digests(result.outputFile);
        ASSERT_EQ(written.size(), decoded.size());
        for (qsizetype i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i].toStdString(), decoded[i].toStdString()) << "picture " << i;
        Decoder out;
        ASSERT_TRUE(out.Open(result.outputFile));
        int n = 0;
        for (; out.DecodeNextFrame(); ++n) {
            const QRgb top = out.CopyFrame().pixel(160, 12);
            EXPECT_GT(qGray(top), 240) << "picture " << n;
        }
        EXPECT_EQ(n, 75);
    }
}

TEST(EncodePipeline, AStopWhileThePictureIsDrawnLeavesAPlayableFile) {
    EnsureApplication();
    const QString source =
        MakeVideo({.fileName = "pipe-stop.mp4", .width = 160, .height = 120, .seconds = "4"});
    ASSERT_FALSE(source.isEmpty());
    const PlannedTask task = Plan(source, "pipe-stopped.mkv", true);
    encoding::RunControl control;
    std::mutex mutex;
    std::condition_variable progressed;
    bool encodedOne = false;
    int drawn = 0;
    encoding::RunCallbacks callbacks;
    callbacks.progress = [&](int64_t, int64_t) {
        std::lock_guard lock(mutex);
        encodedOne = true;
        progressed.notify_all();
    };
    encoding::TaskHook hook;
    hook.draw = [&](QImage&, int64_t) {
        if (++drawn != 10) return;
        // The first picture is encoded by now; stop with this one in hand.
        std::unique_lock lock(mutex);
        progressed.wait(lock, [&] { return encodedOne; });
        control.stop = true;
        control.changed.notify_all();
    };
    const encoding::TaskResult result = RunPlanned(task, hook, control, callbacks);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(drawn, 10);
    ASSERT_EQ(result.outputFile, task.output.OutputFileName);
    const int frames = CountVideoFrames(result.outputFile);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 10);
}

TEST(EncodePipeline, NothingIsDrawnWhilePausedAndNothingIsLost) {
    EnsureApplication();
    const QString source = MakeVideo(
        {.fileName = "pipe-pause.mp4", .width = 160, .height = 120, .seconds = "2", .audio = true});
    ASSERT_FALSE(source.isEmpty());
    const PlannedTask task = Plan(source, "pipe-paused.mkv", true);
    encoding::RunControl control;
    std::mutex mutex;
    std::condition_variable pausedAt;
    int drawn = 0;
    int drawnWhilePaused = 0;
    encoding::TaskHook hook;
    hook.draw = [&](QImage&, int64_t) {
        std::lock_guard lock(mutex);
        {
            std::lock_guard state(control.mutex);
            drawnWhilePaused += control.paused;
        }
        if (++drawn == 5) {
            SetFlag(control, &encoding::RunControl::paused, true);
            pausedAt.notify_all();
        }
    };
    hook.changedAreas = [] { return std::optional<std::vector<QRect>>(std::vector<QRect>{}); };
    encoding::TaskResult result;
    std::thread run([&] { result = RunPlanned(task, hook, control); });
    {
        std::unique_lock lock(mutex);
        pausedAt.wait(lock, [&] { return drawn >= 5; });
    }
    SetFlag(control, &encoding::RunControl::paused, false);
    run.join();
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(drawn, 50);
    EXPECT_EQ(drawnWhilePaused, 0);
    EXPECT_EQ(PictureDigests(result.outputFile), PictureDigests(source));
}

TEST(EncodePipeline, ErrorsOfTheDecodingAndEncodingStagesEndTheTask) {
    EnsureApplication();
    const QString whole = MakeVideo({.fileName = "pipe-ten.mp4",
                                     .width = 160,
                                     .height = 120,
                                     .seconds = "10",
                                     .videoOptions = {"-movflags", "+faststart"},
                                     .audio = true});
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = ScratchPath("pipe-cut.mp4");
    ASSERT_TRUE(QFile::copy(whole, cut));
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(whole).size() / 5));
    encoding::TaskHook hook;
    hook.draw = [](QImage& frame, int64_t) { QPainter(&frame).fillRect(10, 10, 40, 20, Qt::red); };

    {
        // The decoding stage's end of a cut input passes the drawing.
        const PlannedTask task = Plan(cut, "pipe-cut.mkv", true);
        encoding::RunControl control;
        const encoding::TaskResult result = RunPlanned(task, hook, control);
        EXPECT_TRUE(result.error.startsWith("The input ended at")) << result.error.toStdString();
        EXPECT_EQ(result.outputFile, task.output.OutputFileName);
    }
    {
        // The file may not grow past 64 KiB: the muxer's write fails while
        // the other stages are busy, and they all end.
        const PlannedTask task = Plan(whole, "pipe-full.mkv", true);
        encoding::RunControl control;
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const encoding::TaskResult result = RunPlanned(task, hook, control);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(result.error.contains("output file")) << result.error.toStdString();
        EXPECT_TRUE(result.outputFile.isEmpty());
        EXPECT_FALSE(QFile::exists(task.output.OutputFileName));
    }
}
