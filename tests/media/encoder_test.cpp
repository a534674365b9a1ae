// The encoder on real files: tasks run one after another, the hook draws
// into every frame, sizes are brought to what the encoder accepts, pause
// loses nothing, stop leaves a playable file, a failing task does not stop
// the next one, a cut input fails, stray time stamps do not stretch the
// output, and output files are created exclusively.

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "encoder_fixtures.h"
#include "media/Decoder.h"
#include "media/EncodeRules.h"
#include "media/OutputFile.h"
#include "media_fixtures.h"

using namespace media_fixtures;

namespace {

// Builds the options for an MP4 output with H.264 video and AAC audio at fixed bit rates, with the
// drawing hook switched on and a picture depth of 32. Callers change single fields of the returned
// value afterwards, such as the frame size, the channels, the preset or the codec, to test one
// thing at a time.
TOutputOptions Mp4Output(const QString& name) {
    TOutputOptions out;
    out.OutputFileName = ScratchPath(name);
    out.Container = "mp4";
    out.VideoCodec = "libx264";
    out.VideoPreset = "libx264-default";
    out.AudioCodec = "aac";
    out.VideoBitRate = 800000;
    out.AudioBitRate = 96000;
    out.VideoInputHook = true;
    out.HookPictureDepth = 32;
    return out;
}

// Returns the first stream of the probe whose codec_type equals `type`, or an empty object when
// none matches. Every value() read on an empty object is then empty or zero, so a missing stream
// fails the EXPECTs that follow instead of crashing the test.
QJsonObject StreamOf(const ProbeView& view, const QString& type) {
    for (const QJsonValue& s : view.json.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type) return s.toObject();
    return {};
}

double DurationOf(const ProbeView& view) {
    return view.json.value("format").toObject().value("duration").toString().toDouble();
}

}  // namespace

// Each row pairs an encoder with an input size and the size AcceptedFrameSize must return. Worked
// rows: libx264 takes 321x241 down to 320x240, while mpeg4 raises 1x1 to 2x2. h263 moves sizes
// onto other sizes: 320x240 becomes 352x288, 100x80 becomes 128x96, and 1920x1080 comes down to
// 1408x1152. An encoder name the table does not know gets its size back unchanged.
TEST(AcceptedFrameSize, BringsSizesToWhatEachEncoderTakes) {
    struct Case {
        const char* encoder;
        QSize in, out;
    } cases[] = {
        {"libx264", {320, 240}, {320, 240}},
        {"libx264", {321, 241}, {320, 240}},
        {"mpeg4", {1, 1}, {2, 2}},
        {"rv20", {322, 242}, {324, 244}},
        {"rv10", {330, 250}, {336, 256}},
        {"h263", {320, 240}, {352, 288}},
        {"h263", {100, 80}, {128, 96}},
        {"h263", {1920, 1080}, {1408, 1152}},
        {"h263p", {4096, 2304}, {2048, 1152}},
        {"mpeg1video", {8000, 4000}, {4094, 2048}},
        {"flv", {1280, 720}, {1280, 720}},
        {"wmv2", {640, 480}, {640, 480}},
        {"no-such-encoder", {321, 241}, {321, 241}},
    };
    // The encoder name goes into the failure message, so a failing row can be told apart from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(encoding::AcceptedFrameSize(c.encoder, c.in), c.out) << c.encoder;
}

// Disc presets are looked up by disc type and norm, and the returned fields are checked against
// fixed numbers. "auto" is not a norm the lookup holds, so it yields nullptr.
TEST(EncodeRules, DiscPresetsNormsAndRates) {
    const auto* vcd = encoding::FindDiscPreset("vcd", "ntsc");
    ASSERT_NE(vcd, nullptr);
    EXPECT_EQ(QString(vcd->videoCodec), "mpeg1video");
    EXPECT_EQ(vcd->muxRate, 1411200);
    EXPECT_EQ(vcd->packetSize, 2324);
    const auto* dvd = encoding::FindDiscPreset("dvd", "pal");
    ASSERT_NE(dvd, nullptr);
    EXPECT_EQ(dvd->width, 720);
    EXPECT_EQ(dvd->height, 576);
    EXPECT_EQ(dvd->gopSize, 15);
    EXPECT_EQ(dvd->bufferSize, 1835008);
    EXPECT_EQ(encoding::FindDiscPreset("dvd", "auto"), nullptr);

    // The frame rate decides the norm: 25 gives pal even when ntsc was asked for, and 29.97 and
    // 23.976 give ntsc even when pal was asked for. A rate of 15 matches neither norm, so the
    // second argument is returned unchanged.
    EXPECT_EQ(encoding::DecideNorm(25, "ntsc"), "pal");
    EXPECT_EQ(encoding::DecideNorm(29.97, "pal"), "ntsc");
    EXPECT_EQ(encoding::DecideNorm(23.976, "pal"), "ntsc");
    EXPECT_EQ(encoding::DecideNorm(15, "pal"), "pal");
    EXPECT_EQ(encoding::DecideNorm(15, "ntsc"), "ntsc");

    // A rate near 29.97 becomes the fraction 30000/1001, and "23.97" also gets the denominator
    // 1001. A whole number keeps itself as the numerator. An empty or non-numeric text gives a
    // numerator of 0.
    EXPECT_EQ(encoding::ParseFrameRate("29.97").num, 30000);
    EXPECT_EQ(encoding::ParseFrameRate("23.97").den, 1001);
    EXPECT_EQ(encoding::ParseFrameRate("12").num, 12);
    EXPECT_EQ(encoding::ParseFrameRate("").num, 0);
    EXPECT_EQ(encoding::ParseFrameRate("fast").num, 0);
}

// Converts one source twice in the same run. The second task overrides the frame size, the channel
// count and the sample rate. Then the test checks the order of the ends, what the hook saw and
// what each output holds.
TEST(Encoder, RunsTasksInOrderDrawingEveryFrame) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-src.mp4", .seconds = "1", .audio = true});
    ASSERT_FALSE(source.isEmpty());

    std::mutex m;
    std::vector<int64_t> times;
    QSize hookSize;
    // The hook's records are filled under `m`, because the test reads them from its own thread
    // once the run is over.
    VideoInputHook hook = [&](QImage& frame, int64_t time) {
        {
            std::lock_guard lock(m);
            times.push_back(time);
            hookSize = frame.size();
        }
        QPainter p(&frame);
        p.fillRect(QRect(20, 20, 60, 40), QColor(255, 0, 0));
    };

    Encoder encoder;
    for (int i = 0; i < 2; ++i) {
        // AddTask hands out indexes in the order the tasks are added, starting at 0.
        const int task = encoder.AddTask({source, {}});
        ASSERT_EQ(task, i);
        TOutputOptions out = Mp4Output(QStringLiteral("enc-out-%1.mp4").arg(i));
        if (i == 1) {
            out.FrameSize = QSize(160, 120);
            out.Channels = 1;
            out.SampleRate = 22050;
        }
        ASSERT_TRUE(encoder.SetTaskOutput(task, out, hook)) << encoder.LastError().toStdString();
    }
    ASSERT_TRUE(encoder.Start());
    // WaitForRun returns once the end of all tasks arrives, or when its timeout runs out. The
    // endedAll check below tells these two apart.
    const RunRecord run = WaitForRun(encoder);
    ASSERT_TRUE(run.endedAll);
    // Three ends arrive: one for each task, then the end of all tasks, which carries task -1.
    ASSERT_EQ(run.ends.size(), 3u);
    EXPECT_EQ(run.ends[0].task, 0);
    EXPECT_TRUE(run.ends[0].finished) << run.ends[0].error.toStdString();
    EXPECT_EQ(run.ends[1].task, 1);
    EXPECT_TRUE(run.ends[1].finished) << run.ends[1].error.toStdString();
    // At least two progress events are expected, one or more for each of the two tasks.
    EXPECT_GE(run.progressEvents, 2);
    EXPECT_FALSE(encoder.IsRunning());

    // The hook saw each of the 25 frames of each file, in order, at the
    // source size, with the times of the source.
    ASSERT_EQ(times.size(), 50u);
    // `hookSize` holds the size seen last, which comes from the second task. It is still 320x240
    // although that task writes 160x120, so the hook draws at the source size.
    EXPECT_EQ(hookSize, QSize(320, 240));
    // At 25 frames a second each picture lasts 40000 µs, so picture i is stamped i * 40000. The
    // second task's times start again at 0.
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(times[i], i * 40000);
        EXPECT_EQ(times[25 + i], i * 40000);
    }

    // The first output must hold h264 video at the source width and aac audio, last about one
    // second, and carry a creation_time tag.
    const ProbeView first = Probe(ScratchPath("enc-out-0.mp4"));
    EXPECT_EQ(StreamOf(first, "video").value("codec_name").toString(), "h264");
    EXPECT_EQ(StreamOf(first, "video").value("width").toInt(), 320);
    EXPECT_EQ(StreamOf(first, "audio").value("codec_name").toString(), "aac");
    EXPECT_NEAR(DurationOf(first), 1.0, 0.05);
    EXPECT_FALSE(first.json.value("format")
                     .toObject()
                     .value("tags")
                     .toObject()
                     .value("creation_time")
                     .toString()
                     .isEmpty());

    // The second output must carry the overrides that were set on its options.
    const ProbeView second = Probe(ScratchPath("enc-out-1.mp4"));
    EXPECT_EQ(StreamOf(second, "video").value("width").toInt(), 160);
    EXPECT_EQ(StreamOf(second, "video").value("height").toInt(), 120);
    EXPECT_EQ(StreamOf(second, "audio").value("channels").toInt(), 1);
    EXPECT_EQ(StreamOf(second, "audio").value("sample_rate").toString(), "22050");

    // The drawn rectangle is in the output; the picture beside it is not.
    Decoder decoder;
    ASSERT_TRUE(decoder.Open(ScratchPath("enc-out-0.mp4")));
    // 500000 µs is half a second into the output. The point (50, 40) lies inside the drawn
    // rectangle, which covers x 20..79 and y 20..59. The colour bounds leave room for the changes
    // a lossy codec makes.
    ASSERT_TRUE(decoder.Seek(500000));
    const QImage frame = decoder.CopyFrame();
    const QColor inside = frame.pixelColor(50, 40);
    EXPECT_GT(inside.red(), 230);
    EXPECT_LT(inside.green(), 30);
    EXPECT_LT(inside.blue(), 30);
}

// Two sources are converted: one of odd width and height stored losslessly, and one of 320x180
// made with a rotation of 90.
TEST(Encoder, OddSizesAndRotationAreTakenCareOf) {
    EnsureApplication();
    const QString odd = MakeVideo({.fileName = "enc-odd.mkv",
                                   .width = 321,
                                   .height = 241,
                                   .seconds = "0.4",
                                   .videoCodec = "ffv1"});
    const QString turned = MakeVideo({.fileName = "enc-turned.mp4",
                                      .width = 320,
                                      .height = 180,
                                      .seconds = "0.4",
                                      .rotate = 90});
    ASSERT_FALSE(odd.isEmpty());
    ASSERT_FALSE(turned.isEmpty());

    QSize turnedHookSize;
    Encoder encoder;
    ASSERT_EQ(encoder.AddTask({odd, {}}), 0);
    ASSERT_TRUE(encoder.SetTaskOutput(0, Mp4Output("enc-odd-out.mp4"), {}));
    // The frame size is already brought to 320x240 when the output is set, before the run starts.
    EXPECT_EQ(encoder.TaskOutput(0).FrameSize, encoding::ParseFrameSize("320x240"));
    ASSERT_EQ(encoder.AddTask({turned, {}}), 1);
    ASSERT_TRUE(encoder.SetTaskOutput(1, Mp4Output("enc-turned-out.mp4"),
                                      [&](QImage& f, int64_t) { turnedHookSize = f.size(); }));
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 3u);
    EXPECT_TRUE(run.ends[0].finished) << run.ends[0].error.toStdString();
    EXPECT_TRUE(run.ends[1].finished) << run.ends[1].error.toStdString();

    const QJsonObject oddVideo = StreamOf(Probe(ScratchPath("enc-odd-out.mp4")), "video");
    EXPECT_EQ(oddVideo.value("width").toInt(), 320);
    EXPECT_EQ(oddVideo.value("height").toInt(), 240);
    // A quarter turn: the output is upright and carries no rotation.
    EXPECT_EQ(turnedHookSize, QSize(180, 320));
    const QJsonObject turnedVideo = StreamOf(Probe(ScratchPath("enc-turned-out.mp4")), "video");
    EXPECT_EQ(turnedVideo.value("width").toInt(), 180);
    EXPECT_EQ(turnedVideo.value("height").toInt(), 320);
    // An empty side data list means the output carries no rotation of its own, so the picture is
    // not turned a second time.
    EXPECT_TRUE(turnedVideo.value("side_data_list").toArray().isEmpty());
}

// First, options that must be refused when a task is added or its output is set. Then a run where
// the middle task fails and the tasks on either side of it still finish.
TEST(Encoder, AFailingTaskDoesNotStopTheNext) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-small.mp4",
                                      .width = 160,
                                      .height = 120,
                                      .seconds = "0.4",
                                      .audio = true});
    ASSERT_FALSE(source.isEmpty());
    Encoder encoder;

    // Refused when added or set: no such file, an encoder the build lacks,
    // a container that cannot hold the codec, the source as its own output.
    EXPECT_EQ(encoder.AddTask({ScratchPath("missing.mp4"), {}}), -1);
    EXPECT_FALSE(encoder.LastError().isEmpty());
    ASSERT_EQ(encoder.AddTask({source, {}}), 0);
    TOutputOptions bad = Mp4Output("enc-bad.mp4");
    // The error names the codec that could not be used.
    bad.VideoCodec = "libfaac-video";
    EXPECT_FALSE(encoder.SetTaskOutput(0, bad, {}));
    EXPECT_TRUE(encoder.LastError().contains("libfaac-video"));
    bad = Mp4Output("enc-bad.mp4");
    // A pairing of codec and container that must be refused when set.
    bad.VideoCodec = "wmv2";
    bad.Container = "ipod";
    EXPECT_FALSE(encoder.SetTaskOutput(0, bad, {}));
    bad = Mp4Output("x");
    // Writing over the task's own source is refused.
    bad.OutputFileName = source;
    EXPECT_FALSE(encoder.SetTaskOutput(0, bad, {}));
    // Removes the one task that was added, so the run below starts again from index 0.
    encoder.RemoveLastTask();
    EXPECT_EQ(encoder.TaskCount(), 0);

    // Fails while running: the output folder does not exist.
    const char* names[] = {"enc-good-1.avi", "no-such-folder/enc-lost.avi", "enc-good-2.avi"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(encoder.AddTask({source, {}}), i);
        // Only the file name is set. Every other option keeps its default.
        TOutputOptions out;
        out.OutputFileName = ScratchPath(names[i]);
        ASSERT_TRUE(encoder.SetTaskOutput(i, out, {})) << encoder.LastError().toStdString();
    }
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    // Four ends arrive: the three tasks in order, then the end of all tasks.
    ASSERT_EQ(run.ends.size(), 4u);
    EXPECT_TRUE(run.ends[0].finished);
    EXPECT_TRUE(run.ends[1].failed);
    EXPECT_TRUE(run.ends[1].error.contains("enc-lost.avi")) << run.ends[1].error.toStdString();
    EXPECT_TRUE(run.ends[2].finished);
    EXPECT_EQ(run.ends[3].task, -1);
    // 0.4 s at 25 frames a second is 10 pictures. The third task is complete although the task
    // before it failed.
    EXPECT_EQ(CountVideoFrames(ScratchPath("enc-good-2.avi")), 10);
}

// At 25 frames a second, the 4-second source is 100 pictures. That number is checked for the
// paused run, and it bounds the stopped run.
TEST(Encoder, PauseLosesNothingAndStopLeavesAPlayableFile) {
    EnsureApplication();
    const QString source = MakeVideo(
        {.fileName = "enc-long.mp4", .width = 640, .height = 480, .seconds = "4", .audio = true});
    ASSERT_FALSE(source.isEmpty());

    {
        Encoder encoder;
        ASSERT_EQ(encoder.AddTask({source, {}}), 0);
        ASSERT_TRUE(encoder.SetTaskOutput(0, Mp4Output("enc-paused.mp4"), {}));
        ASSERT_TRUE(encoder.Start());
        bool paused = false;
        int eventsWhilePaused = -1;
        // The callback runs after each progress event, but it pauses only on the first one. While
        // paused it sleeps 1.2 s, delivers the queued events, and counts how many progress events
        // came in during that time before resuming.
        const RunRecord run = WaitForRun(encoder, 120000, [&](RunRecord& r) {
            if (paused) return;
            paused = true;
            encoder.Pause();
            EXPECT_TRUE(encoder.IsPaused());
            const int before = r.progressEvents;
            QThread::msleep(1200);
            QCoreApplication::processEvents();
            eventsWhilePaused = r.progressEvents - before;
            encoder.Resume();
        });
        ASSERT_TRUE(run.endedAll);
        // A paused encoder may still deliver one progress event that was already queued, but no
        // more than that.
        EXPECT_LE(eventsWhilePaused, 1);  // at most the one queued before the pause
        ASSERT_EQ(run.ends.size(), 2u);
        EXPECT_TRUE(run.ends[0].finished);
        // All 100 pictures are in the file, so the pause dropped none.
        EXPECT_EQ(CountVideoFrames(ScratchPath("enc-paused.mp4")), 100);
    }
    {
        Encoder encoder;
        ASSERT_EQ(encoder.AddTask({source, {}}), 0);
        ASSERT_EQ(encoder.AddTask({source, {}}), 1);
        TOutputOptions out = Mp4Output("enc-stopped.mp4");
        out.VideoPreset = "veryslow";  // slow enough to stop half-way
        ASSERT_TRUE(encoder.SetTaskOutput(0, out, {}));
        ASSERT_TRUE(encoder.SetTaskOutput(1, Mp4Output("enc-never.mp4"), {}));
        ASSERT_TRUE(encoder.Start());
        bool stopped = false;
        // Stops after the second progress event. The veryslow preset makes it likely that the
        // first task is still running at that point.
        const RunRecord run = WaitForRun(encoder, 60000, [&](RunRecord& r) {
            if (stopped || r.progressEvents < 2) return;
            stopped = true;
            encoder.Stop();
        });
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(encoder.IsRunning());
        // A stop sends no terminated event, so WaitForRun leaves through its progress handler once
        // IsRunning turns false.
        EXPECT_TRUE(run.ends.empty());  // a stop is not reported as an end
        const int frames = CountVideoFrames(ScratchPath("enc-stopped.mp4"));
        EXPECT_GT(frames, 0);
        // The file is playable and holds part of the 100 pictures.
        EXPECT_LT(frames, 100);
        // The second task never started, so its file was never made.
        EXPECT_FALSE(QFile::exists(ScratchPath("enc-never.mp4")));
        EXPECT_TRUE(encoder.ClearTasks());
        EXPECT_EQ(encoder.TaskCount(), 0);
    }
}

// Three lossless outputs of one source. The first draws and reports the areas it changed, the
// second draws with no areas reported, and the third does not draw. Inside the drawn box, the
// first output must equal the second. Away from the box, it must equal the undrawn third.
TEST(Encoder, DrawingOnPartsMatchesTheWholePictureInsideAndLeavesTheRestAsDecoded) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-parts.mp4", .seconds = "0.4"});
    ASSERT_FALSE(source.isEmpty());
    const QRect box(100, 60, 50, 40);
    VideoInputHook hook = [&](QImage& frame, int64_t time) {
        // Half-transparent, so the picture under it counts; moving, so the
        // parts change from picture to picture.
        QPainter p(&frame);
        // The box moves right by time / 10000 pixels. That is 4 pixels for each 40000 µs picture,
        // so picture 2 at 80000 µs gets its box at x 108..157.
        p.fillRect(box.translated(static_cast<int>(time / 10000), 0), QColor(255, 0, 0, 128));
    };
    int64_t lastTime = 0;
    // Records the time of the picture drawn last, so that `areas` reports the box of that same
    // picture.
    VideoInputHook timedHook = [&](QImage& frame, int64_t time) {
        lastTime = time;
        hook(frame, time);
    };
    HookChangedAreas areas = [&]() -> std::optional<std::vector<QRect>> {
        return std::vector<QRect>{box.translated(static_cast<int>(lastTime / 10000), 0)};
    };
    Encoder encoder;
    const char* names[] = {"enc-parts.mkv", "enc-whole.mkv", "enc-none.mkv"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(encoder.AddTask({source, {}}), i);
        TOutputOptions out;
        out.OutputFileName = ScratchPath(names[i]);
        out.Container = "matroska";
        out.VideoCodec = "ffv1";  // lossless: what was drawn is what is read back
        // Tasks 0 and 1 draw. Only task 0 gets the areas function.
        out.VideoInputHook = i < 2;
        ASSERT_TRUE(encoder.SetTaskOutput(i, out, timedHook, i == 0 ? areas : HookChangedAreas{}));
    }
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 4u);

    Decoder parts, whole, none;
    ASSERT_TRUE(parts.Open(ScratchPath(names[0])));
    ASSERT_TRUE(whole.Open(ScratchPath(names[1])));
    ASSERT_TRUE(none.Open(ScratchPath(names[2])));
    int frames = 0;
    // The three files are decoded in step. The loop stops at the end of the shortest one.
    while (parts.DecodeNextFrame() && whole.DecodeNextFrame() && none.DecodeNextFrame()) {
        const QImage a = parts.CopyFrame(), b = whole.CopyFrame(), c = none.CopyFrame();
        // The box is placed again from the decoded picture's own time, with the same shift the
        // hook used.
        const QRect drawn = box.translated(static_cast<int>(parts.FrameTime() / 10000), 0);
        int insideDiffers = 0, outsideDiffers = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                // Pixels inside the box are compared with the whole-picture output. Pixels more
                // than 24 pixels away from it are compared with the undrawn output. The band
                // between the two is counted in neither.
                if (drawn.contains(x, y))
                    insideDiffers += a.pixel(x, y) != b.pixel(x, y);
                else if (!drawn.adjusted(-24, -24, 24, 24).contains(x, y))
                    outsideDiffers += a.pixel(x, y) != c.pixel(x, y);
            }
        EXPECT_EQ(insideDiffers, 0) << "frame " << frames;
        EXPECT_EQ(outsideDiffers, 0) << "frame " << frames;
        ++frames;
    }
    // 0.4 s at 25 frames a second is 10 pictures in each file.
    EXPECT_EQ(frames, 10);
}

// At the lowest priority, the hook reads the niceness of the thread that calls it.
TEST(Encoder, RunsAtTheChosenPriority) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-small.mp4",
                                      .width = 160,
                                      .height = 120,
                                      .seconds = "0.4",
                                      .audio = true});
    ASSERT_FALSE(source.isEmpty());
    // The value -100 lies outside the range of niceness values, so a hook that never ran cannot
    // pass the check.
    std::atomic<int> niceness{-100};
    Encoder encoder;
    encoder.SetPriority(EncoderPriority::Lowest);
    ASSERT_EQ(encoder.AddTask({source, {}}), 0);
    TOutputOptions out;
    out.OutputFileName = ScratchPath("enc-lowest.avi");
    out.VideoInputHook = true;
    ASSERT_TRUE(encoder.SetTaskOutput(0, out, [&](QImage&, int64_t) {
        // getpriority with a thread id from gettid reads the niceness of that one thread, not of
        // the whole process.
        niceness = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    }));
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 2u);
    EXPECT_TRUE(run.ends[0].finished);
    EXPECT_EQ(niceness.load(), 15);  // the drawing runs on the worker, at nice 15
}

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both fields are passed to ffmpeg as text: the length of the part in seconds and the offset added
// to its time stamps.
struct StreamPart {
    const char* seconds;
    const char* offset;  // of its time stamps
};

// An MPEG program stream joined from parts made apart, whose time stamps
// jump where the parts meet. Its duration is read from the time stamps
// near its end, which the last part fills alone.
QString JumpingProgramStream(const QString& name, std::initializer_list<StreamPart> parts) {
    // Each part is written to the same scratch file, which is overwritten every time. Its bytes
    // are appended to `joined` before the next part is made.
    QByteArray joined;
    for (const StreamPart& part : parts) {
        const QString piece = ScratchPath("enc-jump-part.mpg");
        // Large pictures (quantiser 1), so that two seconds fill the stretch
        // FFmpeg reads the final time stamps from.
        const ToolRun run =
            RunTool("ffmpeg", {"-v",
                               "error",
                               "-y",
                               "-f",
                               "lavfi",
                               "-i",
                               QStringLiteral("testsrc2=s=320x240:r=25:d=%1").arg(part.seconds),
                               "-f",
                               "lavfi",
                               "-i",
                               QStringLiteral("sine=d=%1").arg(part.seconds),
                               "-c:v",
                               "mpeg1video",
                               "-q:v",
                               "1",
                               "-c:a",
                               "mp2",
                               "-output_ts_offset",
                               part.offset,
                               piece});
        // Any failed ffmpeg run gives an empty path, which the callers check with
        // ASSERT_FALSE(isEmpty()).
        if (!run.ok) return {};
        joined += ReadAll(piece);
    }
    // Writes the joined parts as one file and returns its path.
    return WriteScratchFile(name, joined);
}

}  // namespace

// The first task converts a copy of the source cut to a fifth of its bytes, and the second
// converts the whole source, in the same run.
TEST(Encoder, AnInputCutShortFailsAndKeepsWhatWasConverted) {
    EnsureApplication();
    // Ten seconds with the index in front, so the cut file still opens and
    // states ten seconds.
    const QString whole = MakeVideo({.fileName = "enc-ten.mp4",
                                     .width = 64,
                                     .height = 48,
                                     .seconds = "10",
                                     .videoOptions = {"-movflags", "+faststart"},
                                     .audio = true});
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = ScratchPath("enc-cut.mp4");
    ASSERT_TRUE(QFile::copy(whole, cut));
    // Keeps the first fifth of the file's bytes, so the media data ends early while the index in
    // front still states ten seconds.
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(whole).size() / 5));

    Encoder encoder;
    const char* outputs[] = {"enc-cut-out.avi", "enc-ten-out.avi"};
    const QString inputs[] = {cut, whole};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(encoder.AddTask({inputs[i], {}}), i) << encoder.LastError().toStdString();
        TOutputOptions out;
        out.OutputFileName = ScratchPath(outputs[i]);
        ASSERT_TRUE(encoder.SetTaskOutput(i, out, {})) << encoder.LastError().toStdString();
    }
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 3u);

    // The cut input: failed, saying where it ended; what was converted stays.
    EXPECT_TRUE(run.ends[0].failed);
    // The message must give where the input ended, which lies between 1 and 2 seconds, and must
    // end with the stated length of 10.0 s.
    EXPECT_TRUE(run.ends[0].error.startsWith("The input ended at 1."))
        << run.ends[0].error.toStdString();
    EXPECT_TRUE(run.ends[0].error.endsWith(" of 10.0 s")) << run.ends[0].error.toStdString();
    // The output file is reported even for the failed task, and the pictures converted before the
    // cut stay in it.
    EXPECT_EQ(run.ends[0].outputFile, ScratchPath(outputs[0]));
    const double kept = DurationOf(Probe(ScratchPath(outputs[0])));
    EXPECT_GT(kept, 0.5);
    EXPECT_LT(kept, 3.0);
    // The whole input: converted.
    EXPECT_TRUE(run.ends[1].finished) << run.ends[1].error.toStdString();
    // The whole input in the same run is converted completely, within a tenth of a second.
    EXPECT_NEAR(DurationOf(Probe(ScratchPath(outputs[1]))), 10.0, 0.1);
}

TEST(Encoder, TimeStampsFarOutsideTheDurationAreDropped) {
    EnsureApplication();
    // 3.7 s whose time stamps jump to 700 s for a fifth of a second, and
    // 3.1 s whose pictures of the middle two seconds lie at 700 s.
    const QString blip =
        JumpingProgramStream("enc-blip.mpg", {{"2", "0"}, {"0.2", "700"}, {"2", "2.2"}});
    const QString jump =
        JumpingProgramStream("enc-jump.mpg", {{"1", "0"}, {"2", "700"}, {"2", "1.1"}});
    ASSERT_FALSE(blip.isEmpty());
    ASSERT_FALSE(jump.isEmpty());
    Encoder encoder;
    // AVI outputs. The trailing comment says gaps are filled at a constant rate, which is why the
    // length bounds below allow more than the input lasts.
    const char* outputs[] = {"enc-blip-out.avi",
                             "enc-jump-out.avi"};  // constant rate: gaps are filled
    const QString inputs[] = {blip, jump};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(encoder.AddTask({inputs[i], {}}), i) << encoder.LastError().toStdString();
        TOutputOptions out;
        out.OutputFileName = ScratchPath(outputs[i]);
        ASSERT_TRUE(encoder.SetTaskOutput(i, out, {})) << encoder.LastError().toStdString();
    }
    // Tracks only task 0: the furthest position that progress reported and the duration given with
    // the last event.
    int64_t furthest = 0, duration = 0;
    QObject guard;
    QObject::connect(&encoder, &Encoder::progress, &guard,
                     [&](int task, qint64 position, qint64 d) {
                         if (task != 0) return;
                         furthest = std::max<int64_t>(furthest, position);
                         duration = d;
                     });
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 3u);

    // A few stray pictures are left out: the output and the progress follow
    // the input's 3.7 s, not the 700 s of its stray time stamps.
    EXPECT_TRUE(run.ends[0].finished) << run.ends[0].error.toStdString();
    // The duration follows the input's length of about 3.67 s. The furthest position stays under 5
    // s, so no stamp near 700 s ever reached progress.
    EXPECT_NEAR(duration, 3'670'000, 100'000);
    EXPECT_LT(furthest, 5'000'000);
    double length = DurationOf(Probe(ScratchPath(outputs[0])));
    EXPECT_GT(length, 3.5);
    EXPECT_LT(length, 5.0);
    // Two seconds left out: not converted, but the rest stays.
    EXPECT_TRUE(run.ends[1].failed);
    EXPECT_TRUE(run.ends[1].error.contains("2.0 s of pictures were left out"))
        << run.ends[1].error.toStdString();
    EXPECT_EQ(run.ends[1].outputFile, ScratchPath(outputs[1]));
    length = DurationOf(Probe(ScratchPath(outputs[1])));
    EXPECT_GT(length, 2.5);
    EXPECT_LT(length, 4.5);
}

// Other runs create the same names after the output is planned. A task with a planned name moves
// to the next free name, a task with a fixed name fails, and the files the other runs made stay
// untouched.
TEST(Encoder, OutputFilesAreCreatedExclusivelyWhenTheTaskStarts) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-small.mp4",
                                      .width = 160,
                                      .height = 120,
                                      .seconds = "0.4",
                                      .audio = true});
    ASSERT_FALSE(source.isEmpty());
    // Builds an output from a name base and a suffix, with the planned name ending in
    // "_(new).avi".
    const auto named = [](const QString& base) {
        TOutputOptions out;
        out.NameBase = ScratchPath(base);
        out.FileSuffix = ".avi";
        out.OutputFileName = out.NameBase + "_(new).avi";
        return out;
    };

    // Planned as "_(new)", which another run creates before this task
    // starts: the task takes the next name and leaves the other file alone.
    // A fixed name that exists by then fails the task.
    Encoder encoder;
    ASSERT_EQ(encoder.AddTask({source, {}}), 0);
    ASSERT_TRUE(encoder.SetTaskOutput(0, named("enc-name"), {}));
    ASSERT_EQ(encoder.AddTask({source, {}}), 1);
    TOutputOptions fixed;
    fixed.OutputFileName = ScratchPath("enc-fixed.avi");
    ASSERT_TRUE(encoder.SetTaskOutput(1, fixed, {}));
    // Setting a task's output creates no file. Names are claimed only when the task starts.
    EXPECT_FALSE(QFile::exists(ScratchPath("enc-name_(new).avi")));  // nothing made yet
    const QString others = WriteScratchFile("enc-name_(new).avi", "another run's");
    WriteScratchFile("enc-fixed.avi", "another run's");
    ASSERT_TRUE(encoder.Start());
    RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 3u);
    EXPECT_TRUE(run.ends[0].finished) << run.ends[0].error.toStdString();
    // "_(new)" was taken, so the task moved to "_(new_1)". TaskOutputFile reports the same name.
    EXPECT_EQ(run.ends[0].outputFile, ScratchPath("enc-name_(new_1).avi"));
    EXPECT_EQ(encoder.TaskOutputFile(0), ScratchPath("enc-name_(new_1).avi"));
    EXPECT_TRUE(encoder.TaskCreatedFile(0));
    // The fixed name already existed, so the task made no file. TaskCreatedFile is false for it.
    EXPECT_FALSE(encoder.TaskCreatedFile(1));  // refused: "enc-fixed.avi" is not its file
    EXPECT_EQ(CountVideoFrames(ScratchPath("enc-name_(new_1).avi")), 10);
    EXPECT_TRUE(run.ends[1].failed);
    EXPECT_TRUE(run.ends[1].error.contains("exists already")) << run.ends[1].error.toStdString();
    EXPECT_TRUE(run.ends[1].outputFile.isEmpty());
    // Both files written by the other run keep their contents.
    EXPECT_EQ(ReadAll(others), "another run's");
    EXPECT_EQ(ReadAll(ScratchPath("enc-fixed.avi")), "another run's");

    // Two encoders planning the same name and starting at once.
    Encoder a, b;
    int ended = 0;
    QStringList files;
    QEventLoop loop;
    for (Encoder* e : {&a, &b}) {
        ASSERT_EQ(e->AddTask({source, {}}), 0);
        ASSERT_TRUE(e->SetTaskOutput(0, named("enc-race"), {}));
        // The handlers are tied to `loop`, so they are disconnected once the loop goes away. The
        // loop quits after both ends of all tasks, or after the timeout.
        QObject::connect(e, &Encoder::terminated, &loop, [&](const TTerminateInfo& info) {
            if (info.task == 0) files << info.outputFile;
            if (info.task == -1 && ++ended == 2) loop.quit();
        });
    }
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    files.sort();
    EXPECT_EQ(files, (QStringList{ScratchPath("enc-race_(new).avi"),
                                  ScratchPath("enc-race_(new_1).avi")}));
    for (const QString& file : files) EXPECT_EQ(CountVideoFrames(file), 10) << file.toStdString();
}

// Bases whose last part is longer than 255 bytes in UTF-8: 300 one-byte, 200 two-byte and 100
// four-byte characters. A short stem checks that nothing is cut when nothing needs to be.
TEST(OutputName, NamesTooLongForTheFileSystemLoseWholeCharactersOffTheBase) {
    const struct {
        const char* what;
        QString stem;
    } cases[] = {
        {"one byte each", QString(300, QChar('a'))},
        {"two bytes each", QString(200, QChar(0xE9))},
        {"four bytes each", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100)},
        {"short enough", QStringLiteral("clip")},
    };
    for (const auto& c : cases) {
        const QString base = QStringLiteral("/videos/out/") + c.stem;
        // The claim callback reports Taken `taken` times and then Claimed, so the name ends in
        // "_(new)" for 0 and in "_(new_12)" for 12.
        for (int taken : {0, 12}) {
            int tries = 0;
            const QString name =
                ClaimOutputName(base, ".mp4", "/videos/in.mp4", [&](const QString&) {
                    return tries++ < taken ? NameTry::Taken : NameTry::Claimed;
                });
            const QString ending =
                taken ? QStringLiteral("_(new_%1).mp4").arg(taken) : QStringLiteral("_(new).mp4");
            ASSERT_TRUE(name.endsWith(ending)) << c.what << " " << name.toStdString();
            // What is left once the ending is removed must be a prefix of the base.
            const QString kept = name.chopped(ending.size());
            EXPECT_TRUE(base.startsWith(kept)) << c.what;
            // A cut through a four-byte character would leave half of a surrogate pair. Such a
            // half does not survive the round trip through UTF-8, so the comparison fails on it.
            EXPECT_EQ(QString::fromUtf8(kept.toUtf8()), kept) << c.what << ": half a character";
            // mid(12) drops the 12 characters of "/videos/out/", which leaves the file name of the
            // hidden temporary path. The file system limit of 255 bytes applies to that name.
            const QByteArray hidden =
                QFile::encodeName(encoding::TemporaryOutputName(name).mid(12));
            EXPECT_LE(hidden.size(), 255) << c.what;
            // Only as much as needed goes.
            if (kept != base)
                EXPECT_GT(hidden.size(), 255 - 4) << c.what;
            else
                EXPECT_EQ(c.stem, QStringLiteral("clip"));
        }
    }
}

// 125 two-byte characters make a 250-byte stem. Two tasks with the same options must both finish,
// as "_(new)" and "_(new_1)", and leave no temporary file behind.
TEST(Encoder, AnInputNamedToTheFileSystemsLimitIsConvertedTwice) {
    EnsureApplication();
    // 250 bytes of name before ".mp4": "_(new)" would not fit beside it.
    const QString stem = QString(125, QChar(0xE9));
    const QString source = MakeVideo(
        {.fileName = stem + ".mp4", .width = 160, .height = 120, .seconds = "0.4", .audio = false});
    ASSERT_FALSE(source.isEmpty());
    TOutputOptions out;
    out.NameBase = ScratchPath(QStringLiteral("long-") + stem);
    out.FileSuffix = ".avi";
    out.OutputFileName = out.NameBase + "_(new).avi";
    Encoder encoder;
    for (int task : {0, 1}) {
        ASSERT_EQ(encoder.AddTask({source, {}}), task);
        ASSERT_TRUE(encoder.SetTaskOutput(task, out, {}));
    }
    ASSERT_TRUE(encoder.Start());
    RunRecord run = WaitForRun(encoder);
    ASSERT_EQ(run.ends.size(), 3u);
    QStringList files;
    for (int task : {0, 1}) {
        EXPECT_TRUE(run.ends[task].finished) << run.ends[task].error.toStdString();
        files << run.ends[task].outputFile;
        EXPECT_EQ(CountVideoFrames(run.ends[task].outputFile), 10);
        EXPECT_FALSE(QFile::exists(encoding::TemporaryOutputName(run.ends[task].outputFile)));
    }
    EXPECT_TRUE(files[0].endsWith("_(new).avi")) << files[0].toStdString();
    EXPECT_TRUE(files[1].endsWith("_(new_1).avi")) << files[1].toStdString();
}

TEST(Encoder, FilesAreWrittenUnderAHiddenNameThatReservesTheFinalOne) {
    EnsureApplication();
    const QString source = MakeVideo({.fileName = "enc-small.mp4",
                                      .width = 160,
                                      .height = 120,
                                      .seconds = "0.4",
                                      .audio = true});
    ASSERT_FALSE(source.isEmpty());
    // The hidden name puts a dot before the file name and ".tessaly-part" after it, and keeps the
    // folder.
    EXPECT_EQ(encoding::TemporaryOutputName("/a/b_(new).avi"), "/a/.b_(new).avi.tessaly-part");
    EXPECT_EQ(encoding::TemporaryOutputName("b.avi"), ".b.avi.tessaly-part");
    // Left by a writer killed outright: nobody holds it, so it is taken over.
    const QString left = WriteScratchFile(".enc-left_(new).avi.tessaly-part", "killed half");
    // Held by a writer still at work: its name is reserved.
    const QString held = WriteScratchFile(".enc-held_(new).avi.tessaly-part", "being written");
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A zeroed flock with l_start and l_len at 0 covers the whole file. F_OFD_SETLK takes the lock
    // without waiting, and the lock belongs to this open file description.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

    Encoder encoder;
    for (const char* base : {"enc-left", "enc-held"}) {
        TOutputOptions out;
        out.NameBase = ScratchPath(base);
        out.FileSuffix = ".avi";
        out.OutputFileName = out.NameBase + "_(new).avi";
        const int task = encoder.AddTask({source, {}});
        ASSERT_GE(task, 0);
        ASSERT_TRUE(encoder.SetTaskOutput(task, out, {}));
    }
    ASSERT_TRUE(encoder.Start());
    const RunRecord run = WaitForRun(encoder);
    ::close(fd);
    ASSERT_EQ(run.ends.size(), 3u);
    // The unlocked leftover is taken over. The output gets "_(new)", and the leftover hidden file
    // is gone.
    EXPECT_EQ(run.ends[0].outputFile, ScratchPath("enc-left_(new).avi"));
    EXPECT_EQ(CountVideoFrames(ScratchPath("enc-left_(new).avi")), 10);
    EXPECT_FALSE(QFile::exists(left));
    // The locked hidden file reserves "_(new)", so the task writes "_(new_1)". The held file keeps
    // its contents, "_(new)" is never created, and no hidden file is left for "_(new_1)".
    EXPECT_EQ(run.ends[1].outputFile, ScratchPath("enc-held_(new_1).avi"));
    EXPECT_EQ(CountVideoFrames(ScratchPath("enc-held_(new_1).avi")), 10);
    EXPECT_EQ(ReadAll(held), "being written");
    EXPECT_FALSE(QFile::exists(ScratchPath("enc-held_(new).avi")));
    EXPECT_FALSE(QFile::exists(ScratchPath(".enc-held_(new_1).avi.tessaly-part")));
}
