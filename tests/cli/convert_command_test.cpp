// `tessaly-batch convert` on real files: every output format read back with
// ffprobe, padding and naming, the watermark in the decoded output, a bad
// job among good ones, the refusals of bad usage, two runs into one folder,
// a cut input, a file named twice, names that are not UTF-8, the stop
// signals and a full disk.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>

#include "media_fixtures.h"

namespace {

using namespace media_fixtures;

// Result of one convert run: the exit code (-1 until set), the non-empty stdout lines, each of
// which is one output path in the tests below, and all of stderr, whose last line is the summary
// that the tests match with endsWith.
struct BatchRun {
    int exitCode = -1;
    QStringList outputs;  // lines on stdout
    QString err;
};

// Prepends "convert" to the arguments and waits up to ten minutes. Empty pieces are dropped when
// stdout is split on newlines, so the trailing newline adds no entry and outputs.size() equals the
// number of files written.
BatchRun Convert(const QStringList& args) {
    QProcess process;
    process.start(TESSALY_BATCH, QStringList{"convert"} + args);
    process.waitForFinished(600000);
    BatchRun run{process.exitCode(), {}, QString::fromUtf8(process.readAllStandardError())};
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
        if (!line.isEmpty()) run.outputs << line;
    return run;
}

// A fresh, empty folder in the scratch folder.
QString Folder(const QString& name) {
    // Removing the folder first keeps files from an earlier run from clashing with the planned
    // names, which would turn "_(new)" into "_(new_1)", and from spoiling the file counts. mkpath
    // then recreates it along with any missing parents.
    QDir dir(ScratchPath(name));
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

// Returns the first stream of the given codec_type, or an empty object when there is none. Lookups
// on the empty object give empty strings and zeros, so a missing stream fails the comparisons
// instead of crashing the test.
QJsonObject Stream(const ProbeView& view, const QString& type) {
    for (const QJsonValue& s : view.json.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type) return s.toObject();
    return {};
}

// The picture ffmpeg decodes at `seconds` as RGB.
QImage FrameAt(const QString& path, const QString& seconds) {
    // The PNG goes beside the video with ".png" appended, and -y overwrites one left by an earlier
    // run. If ffmpeg writes nothing, the QImage is null, which the caller asserts against.
    const QString png = path + ".png";
    RunTool("ffmpeg", {"-v", "error", "-y", "-ss", seconds, "-i", path, "-frames:v", "1", png});
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// A one-second 320x240 clip with audio. From it, the format table expects about 1.0 s of duration
// and, where counted, 30 frames.
QString Source() {
    VideoRecipe r;
    r.fileName = "convert-src.mp4";
    r.width = 320;
    r.height = 240;
    r.seconds = "1";
    r.audio = true;
    return MakeVideo(r);
}

// 20 s at 640 x 480: long enough to stop half-way or to fill a small disk.
QString LongSource() {
    // No audio is requested. A stopped conversion of this clip must hold fewer than 599 frames,
    // less than the whole 20 s gives at the 30000/1001 rate the MP4 row expects.
    VideoRecipe r;
    r.fileName = "convert-long.mp4";
    r.width = 640;
    r.height = 480;
    r.seconds = "20";
    return MakeVideo(r);
}

}  // namespace

// Converts the same source once per format into one shared folder. Each row's output name differs
// from every other row's, so none of them is pushed to a "_(new_1)" name.
TEST(BatchConvert, EveryFormatOfTheTable) {
    const QString source = Source();
    ASSERT_FALSE(source.isEmpty());
    // One row per format: ffprobe's format_name for the container, the video and audio codec
    // names, the frame size, and r_frame_rate, where nullptr skips the check (as in the RM row).
    struct Case {
        const char* format;
        const char* file;  // output name
        const char* container;
        const char* video;
        const char* audio;
        int width, height;
        const char* rate;  // r_frame_rate
        int sampleRate, channels;
        // -1: not counted (variable-rate containers keep the source's
        // frames; the DVD's navigation stream confuses the count)
        int frames;
    } cases[] = {
        {"AVI", "convert-src_(new).avi", "avi", "mpeg4", "mp3", 320, 240, "30000/1001", 48000, 2,
         30},
        {"MPG", "convert-src_(new).mpg", "mpeg", "mpeg1video", "mp2", 320, 240, "30000/1001", 48000,
         2, 30},
        {"MP4", "convert-src_(new).mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", 320, 240,
         "30000/1001", 48000, 2, 30},
        {"WMV", "convert-src_(new).wmv", "asf", "wmv2", "wmav2", 320, 240, "30000/1001", 48000, 2,
         30},
        {"MKV", "convert-src_(new).mkv", "matroska,webm", "h264", "vorbis", 320, 240, "30000/1001",
         48000, 2, -1},
        {"MOV", "convert-src_(new).mov", "mov,mp4,m4a,3gp,3g2,mj2", "h264", "aac", 320, 240,
         "30000/1001", 48000, 2, 30},
        {"RM", "convert-src_(new).rm", "rm", "rv20", "ac3", 320, 240, nullptr, 48000, 2, 30},
        {"3GP", "convert-src_(new).3gp", "mov,mp4,m4a,3gp,3g2,mj2", "h263", "aac", 128, 96,
         "30000/1001", 8000, 1, 30},
        {"FLV", "convert-src_(new).flv", "flv", "flv1", "mp3", 320, 240, "30000/1001", 22050, 2,
         -1},
        {"SWF", "convert-src_(new).swf", "swf", "flv1", "mp3", 320, 240, "30000/1001", 22050, 2,
         30},
        {"VCD", "convert-src_(new)_vcd_ntsc.mpg", "mpeg", "mpeg1video", "mp2", 352, 240,
         "30000/1001", 44100, 2, 30},
        {"DVD", "convert-src_(new)_dvd_ntsc.mpg", "mpeg", "mpeg2video", "ac3", 720, 480,
         "30000/1001", 48000, 2, -1},
    };
    const QString out = Folder("convert-formats");
    for (const Case& c : cases) {
        // Failures inside the loop are labelled with the format they came from.
        SCOPED_TRACE(c.format);
        const BatchRun run = Convert({"--format", c.format, "--to", out, source});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString file = out + "/" + c.file;
        // Stdout must hold exactly one line, the path of the file just written.
        ASSERT_EQ(run.outputs, QStringList{file});
        EXPECT_TRUE(run.err.endsWith("1 converted, 0 failed\n")) << run.err.toStdString();

        const ProbeView view = Probe(file);
        EXPECT_EQ(view.json.value("format").toObject().value("format_name").toString(),
                  c.container);
        const QJsonObject video = Stream(view, "video");
        const QJsonObject audio = Stream(view, "audio");
        EXPECT_EQ(video.value("codec_name").toString(), c.video);
        EXPECT_EQ(video.value("width").toInt(), c.width);
        EXPECT_EQ(video.value("height").toInt(), c.height);
        // The RM row has no rate to compare, so the check is skipped.
        if (c.rate) {
            EXPECT_EQ(video.value("r_frame_rate").toString(), c.rate);
        }
        EXPECT_EQ(audio.value("codec_name").toString(), c.audio);
        // ffprobe's JSON gives sample_rate as a string, so it is converted to an int before the
        // comparison.
        EXPECT_EQ(audio.value("sample_rate").toString().toInt(), c.sampleRate);
        EXPECT_EQ(audio.value("channels").toInt(), c.channels);
        if (c.frames >= 0) {
            EXPECT_EQ(CountVideoFrames(file), c.frames);
        }
        // The expected duration is within 0.1 s of the one-second source. An empty string means
        // ffprobe stated no duration, and the check is skipped.
        const QString duration = view.json.value("format").toObject().value("duration").toString();
        if (!duration.isEmpty()) {  // SWF does not state one
            EXPECT_NEAR(duration.toDouble(), 1.0, 0.1);
        }
    }
}

TEST(BatchConvert, PaddingNamingAndTheWatermarkInTheOutput) {
    VideoRecipe r;
    r.fileName = "convert-wide.mp4";
    r.source = "color=c=0x808080";
    r.width = 1280;
    r.height = 720;
    r.seconds = "0.5";
    // A flat grey 1280x720 clip (16:9), so fitting it into a 4:3 frame size needs bars.
    const QString wide = MakeVideo(r);
    ASSERT_FALSE(wide.isEmpty());
    // One filled shape layer with two corner points, green fill and green outline, which is the
    // rectangle the pixel checks below look for.
    const QString mark =
        WriteScratchFile("convert-box.tessaly.json",
                         R"({"format": "tessaly-watermark", "version": 1, "effects": {}, "layers": [
            {"kind": "shape", "ShapeKind": 2, "state": {"Points": [[100, 100], [400, 300]],
             "Filled": 1, "FillColor": "#00FF00", "LineColor": "#00FF00", "LineWidth": 1}}]})");
    const QString out = Folder("convert-pad");
    // The same list is reused for the second run so that it plans the same output name as the
    // first.
    const QStringList args{
        "--format", "MP4",         "--resolution", "320x240", "--video-bitrate", "2000", "--to",
        out,        "--watermark", mark,           wide};

    BatchRun run = Convert(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.outputs, QStringList{out + "/convert-wide_(new).mp4"});
    // 16:9 into 320x240: letterboxed to 320x180 with 30 black rows above
    // and below; the display aspect is that of the 320x240 canvas.
    const QJsonObject video = Stream(Probe(run.outputs[0]), "video");
    EXPECT_EQ(video.value("width").toInt(), 320);
    EXPECT_EQ(video.value("height").toInt(), 240);
    EXPECT_EQ(video.value("display_aspect_ratio").toString(), "4:3");
    const QImage frame = FrameAt(run.outputs[0], "0.2");
    ASSERT_FALSE(frame.isNull());
    // Rows 10 and 230 lie in the 30-row bars (0..29 and 210..239). The limit of 24 leaves room for
    // codec noise around black.
    EXPECT_LT(qGray(frame.pixel(160, 10)), 24);          // the bar above
    EXPECT_LT(qGray(frame.pixel(160, 230)), 24);         // the bar below
    // (300, 200) is inside the picture rows 30..209 and right of the rectangle, which spans x
    // 25..100. The source's grey 0x80 is 128.
    EXPECT_NEAR(qGray(frame.pixel(300, 200)), 128, 12);  // the grey picture
    // The rectangle drawn at (100..400, 100..300) of the 1280x720 source
    // lands at a quarter of that, 30 rows down: its middle (250, 200) at
    // (62, 80).
    const QRgb inside = frame.pixel(62, 80);
    // The loose channel limits leave room for H.264 loss at the requested 2000 bitrate.
    EXPECT_GT(qGreen(inside), 220);
    EXPECT_LT(qRed(inside), 40);
    EXPECT_LT(qBlue(inside), 40);

    // The same job again: a new name, the first file kept.
    run = Convert(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outputs, QStringList{out + "/convert-wide_(new_1).mp4"});
    EXPECT_TRUE(QFile::exists(out + "/convert-wide_(new).mp4"));

    // Two jobs of one name in one run, beside their sources.
    const QString a = Folder("convert-a"), b = Folder("convert-b");
    ASSERT_TRUE(QFile::copy(wide, a + "/clip.mp4"));
    ASSERT_TRUE(QFile::copy(wide, b + "/clip.mp4"));
    run = Convert({"--format", "AVI", "--to", out, a + "/clip.mp4", b + "/clip.mp4"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outputs, (QStringList{out + "/clip_(new).avi", out + "/clip_(new_1).avi"}));
    // With --beside-source there is no --to, so the output goes next to the input. Folder a holds
    // no converted file yet, so the name is the plain "_(new)".
    run = Convert({"--format", "AVI", "--beside-source", a + "/clip.mp4"});
    EXPECT_EQ(run.outputs, QStringList{a + "/clip_(new).avi"});
}

TEST(BatchConvert, ABadJobAmongGoodOnesAndRefusals) {
    const QString source = Source();
    ASSERT_FALSE(source.isEmpty());
    // 4096 bytes of 'x', which no demuxer accepts as a video.
    const QString broken = WriteScratchFile("convert-broken.mp4", QByteArray(4096, 'x'));
    const QString out = Folder("convert-mixed");

    // A failed job makes the exit code 1, but the good job still prints its path and the summary
    // counts both jobs.
    BatchRun run = Convert({"--format", "MP4", "--to", out, source, broken});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.outputs.size(), 1);
    EXPECT_TRUE(run.err.contains("convert-broken.mp4")) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("1 converted, 1 failed\n")) << run.err.toStdString();

    // A template whose text layer has an Opacity of 300; the refusal must name that field.
    const QString badTemplate = WriteScratchFile(
        "convert-bad.tessaly.json",
        R"({"format": "tessaly-watermark", "version": 1, "layers": [{"kind": "text", "state": {"Opacity": 300}}]})");
    // An image layer naming a picture that this test never writes.
    const QString lostPicture = WriteScratchFile(
        "convert-lost.tessaly.json",
        R"({"format": "tessaly-watermark", "version": 1, "layers": [{"kind": "image", "FileName": "convert-lost.png"}]})");
    // Each refusal must exit with 2, mention the given text on stderr and print nothing on stdout.
    struct Case {
        QStringList args;
        const char* message;
    } refusals[] = {
        {{"--format", "OGG", source}, "--format"},
        {{"--resolution", "big", source}, "--resolution"},
        {{"--volume", "300", source}, "--volume"},
        {{"--jobs", "0", source}, "--jobs"},
        {{"--to", out}, "No input"},
        {{"--to", out + "/missing", source}, "Can not find the output folder"},
        {{"--to", out, "--watermark", badTemplate, source}, "Opacity"},
        {{"--to", out, "--watermark", lostPicture, source},
         "layers[0].FileName: cannot read the picture"},
        {{"--to", out, "--bogus", source}, "Unknown option"},
    };
    for (const Case& c : refusals) {
        run = Convert(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.outputs.isEmpty());
    }
    // Only the good file from the mixed run is in the folder, so none of the refusals wrote
    // anything there.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 1);
}

TEST(BatchConvert, ParallelJobsVolumeTagAndCtrlC) {
    const QString source = Source();
    ASSERT_FALSE(source.isEmpty());
    // Three copies of the source under different names. The folder itself is passed as the input,
    // so the program finds the files in it.
    const QString in = Folder("convert-many");
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
        ASSERT_TRUE(QFile::copy(source, in + "/" + name));
    const QString out = Folder("convert-many-out");

    // Three files two at a time, silenced, DivX-tagged: each output once.
    BatchRun run =
        Convert({"--jobs", "2", "--volume", "0", "--video-encoder", "DivX", "--to", out, in});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outputs.size(), 3);
    EXPECT_TRUE(run.err.endsWith("3 converted, 0 failed\n"));
    for (const QString& file : run.outputs) {
        const QJsonObject video = Stream(Probe(file), "video");
        EXPECT_EQ(video.value("codec_tag_string").toString(), "DIVX");
        // The volumedetect filter reports the level on stderr. The test takes a max_volume of -91
        // dB as the mark of silence.
        const ToolRun level = RunTool("ffmpeg", {"-hide_banner", "-i", file, "-af", "volumedetect",
                                                 "-vn", "-f", "null", "-"});
        EXPECT_TRUE(QString::fromUtf8(level.err).contains("max_volume: -91")) << file.toStdString();
    }

    // Ctrl-C half-way through a longer file: stopped, and what was written plays.
    const QString longer = LongSource();
    ASSERT_FALSE(longer.isEmpty());
    // Started by hand rather than through Convert, so that a signal can be sent while it runs.
    QProcess process;
    process.start(TESSALY_BATCH,
                  {"convert", "--format", "MP4", "--video-encoder", "H264", "--to", out, longer});
    ASSERT_TRUE(process.waitForStarted());
    QString err;
    // Stderr is read in rounds of at most one second until a "progress:" line appears, or until
    // the process ends early, in which case the loop stops as well.
    while (!err.contains("progress:") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        err += QString::fromUtf8(process.readAllStandardError());
    }
    // Waiting another 1.5 s lets some frames be written, so the stopped file is not empty.
    QThread::msleep(1500);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));
    err += QString::fromUtf8(process.readAllStandardError());
    // A stopped job counts as failed: exit 1 and "0 converted, 1 failed".
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains("stopped")) << err.toStdString();
    EXPECT_TRUE(err.endsWith("0 converted, 1 failed\n")) << err.toStdString();
    const int frames = CountVideoFrames(out + "/convert-long_(new).mp4");
    EXPECT_GT(frames, 0);
    // More than zero frames shows that something was written and can be decoded; fewer than 599
    // shows that the run was cut short.
    EXPECT_LT(frames, 599);
}

TEST(BatchConvert, TwoProcessesIntoOneFolderWriteTwoFiles) {
    const QString source = Source();
    ASSERT_FALSE(source.isEmpty());
    const QString out = Folder("convert-twice");
    // Both plan "convert-src_(new).avi" before either has created it.
    QProcess first, second;
    // Both processes start before either is waited on. Without --format, the outputs end in .avi.
    for (QProcess* p : {&first, &second}) p->start(TESSALY_BATCH, {"convert", "--to", out, source});
    QStringList outputs;
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // Each process prints one path, and trimmed() drops its newline.
        outputs << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    // The processes may finish in either order, so the list is sorted before it is compared.
    outputs.sort();
    EXPECT_EQ(outputs,
              (QStringList{out + "/convert-src_(new).avi", out + "/convert-src_(new_1).avi"}));
    // Exactly two files, so neither process overwrote the other or left a temporary file.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2);
    for (const QString& file : outputs) EXPECT_EQ(CountVideoFrames(file), 30) << file.toStdString();
}

TEST(BatchConvert, ACutInputFailsAndAFileNamedTwiceIsSkipped) {
    VideoRecipe r;
    r.fileName = "convert-ten.mp4";
    r.width = 64;
    r.height = 48;
    r.seconds = "10";
    r.videoOptions = {"-movflags", "+faststart"};  // the index in front: the cut file opens
    r.audio = true;
    const QString whole = MakeVideo(r);
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = ScratchPath("convert-cut.mp4");
    QFile::remove(cut);
    ASSERT_TRUE(QFile::copy(whole, cut));
    // Only the first fifth of the bytes is kept. With the index at the front, the file still opens
    // and the reader runs out of data part-way.
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(whole).size() / 5));
    const QString out = Folder("convert-cut-out");

    // Without --format the output is AVI. The job fails with exit 1 and prints no path on stdout,
    // but stderr names the partial file and says it holds what was converted.
    BatchRun run = Convert({"--to", out, cut});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.outputs.isEmpty());
    EXPECT_TRUE(run.err.contains("The input ended at 1.")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(out + "/convert-cut_(new).avi holds what was converted"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("0 converted, 1 failed\n")) << run.err.toStdString();

    // The same file three times, spelt three ways: converted once.
    const QString source = Source();
    const QString folder = QFileInfo(source).path();
    run =
        Convert({"--to", out, source, folder + "/./convert-src.mp4", folder + "//convert-src.mp4"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outputs, QStringList{out + "/convert-src_(new).avi"});
    EXPECT_EQ(run.err.count("skipped, listed twice"), 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("1 converted, 0 failed, 2 skipped\n")) << run.err.toStdString();
}

// File names are bytes: two names that are not UTF-8 and differ only in
// those bytes read alike ("odd \xef\xbf\xbd\xef\xbf\xbd.mp4"). Each is found, converted once, and
// a second mention skipped, into the output folder or beside the source.
TEST(BatchConvert, NamesThatAreNotUtf8AreFoundAndTheirDuplicatesSkipped) {
    const QString source = Source();
    ASSERT_FALSE(source.isEmpty());
    const QString in = Folder("convert-raw-in");
    const QString out = Folder("convert-raw-out");
    // encodeName gives the path's local bytes, so std::filesystem can build and copy names that
    // QString cannot hold as they are.
    const std::string folder = QFile::encodeName(in).toStdString();
    // The two names hold the same two bytes in opposite order. The folder was just emptied, so
    // copy_file finds no existing target.
    for (const char* name : {"/odd \xff\xfe.mp4", "/odd \xfe\xff.mp4"})
        std::filesystem::copy_file(QFile::encodeName(source).toStdString(), folder + name);
    // The names reach the command as bytes through the shell's printf.
    const auto convert = [&](const QStringList& options, const QStringList& escapedNames) {
        QString script = QStringLiteral("exec \"$0\" convert");
        for (int i = 0; i < options.size(); ++i) script += QStringLiteral(" \"$%1\"").arg(i + 1);
        script += " --";
        for (const QString& name : escapedNames)
            script += " \"$(printf '%b' '" + in + "/" + name + "')\"";
        QProcess process;
        process.start("sh", QStringList{"-c", script, TESSALY_BATCH} + options);
        process.waitForFinished(600000);
        BatchRun run{process.exitCode(), {}, QString::fromUtf8(process.readAllStandardError())};
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n'))
            if (!line.isEmpty()) run.outputs << line;
        return run;
    };
    // How the program prints either name: both read the same, with a replacement character for
    // each byte that is not UTF-8.
    const QString readable = QStringLiteral("odd \uFFFD\uFFFD");

    // The first name, the second name, then the first name again. Only the third mention is a
    // duplicate, because the comparison is made on the bytes, not on the readable text.
    BatchRun run = convert(
        {"--to", out}, {"odd \\0377\\0376.mp4", "odd \\0376\\0377.mp4", "odd \\0377\\0376.mp4"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Both files convert. Their readable names clash in the output folder, so the second gets
    // "_(new_1)".
    EXPECT_EQ(run.outputs, (QStringList{out + "/" + readable + "_(new).avi",
                                        out + "/" + readable + "_(new_1).avi"}))
        << run.err.toStdString();
    for (const QString& file : run.outputs)
        EXPECT_EQ(CountVideoFrames(file), 30) << file.toStdString();
    EXPECT_TRUE(run.err.contains(in + "/" + readable + ".mp4: skipped, listed twice"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("2 converted, 0 failed, 1 skipped\n")) << run.err.toStdString();

    // Only the second name, written beside its source. That folder has no converted file yet, so
    // the name is the plain "_(new)".
    run = convert({"--beside-source"}, {"odd \\0376\\0377.mp4"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outputs, QStringList{in + "/" + readable + "_(new).avi"})
        << run.err.toStdString();
    // Qt lists no such name: the folder is read and removed by bytes.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file();
    // Three files: the two raw-named inputs and the one file written beside them.
    EXPECT_EQ(files, 3);
    std::filesystem::remove_all(folder);
}

TEST(BatchConvert, SigtermAndSighupStopLikeCtrlC) {
    const QString longer = LongSource();
    ASSERT_FALSE(longer.isEmpty());
    const QString out = Folder("convert-signals");
    // Both signals use the same output folder. The file stopped by SIGTERM stays there, so the
    // SIGHUP run writes "_(new_1)".
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess process;
        process.start(TESSALY_BATCH, {"convert", "--format", "MP4", "--to", out, longer});
        ASSERT_TRUE(process.waitForStarted());
        QString err;
        while (!err.contains("progress:") && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            err += QString::fromUtf8(process.readAllStandardError());
        }
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        err += QString::fromUtf8(process.readAllStandardError());
        // NormalExit shows that the program caught the signal and exited with its own code instead
        // of being killed by it.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(err.endsWith("0 converted, 1 failed\n")) << err.toStdString();
        // The file holds what was converted, finished so that it plays.
        const QString file =
            out + (signal == SIGTERM ? "/convert-long_(new).mp4" : "/convert-long_(new_1).mp4");
        EXPECT_TRUE(err.contains(": stopped; " + file + " holds what was converted"))
            << err.toStdString();
        const int frames = CountVideoFrames(file);
        EXPECT_GT(frames, 0);
        EXPECT_LT(frames, 599);
    }
}

namespace {

// A small tmpfs mounted on a scratch folder while the object lives (root
// only).
class SmallDisk {
  public:
    // Mounts a tmpfs of the given size over the folder. mounted_ records whether RunTool reported
    // success, which is the only case the destructor unmounts.
    SmallDisk(const QString& folder, const QString& size) : folder_(folder) {
        mounted_ = RunTool("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder}).ok;
    }
    // Unmounting shows the folder underneath again. Anything written to the tmpfs goes with it.
    ~SmallDisk() {
        if (mounted_) RunTool("umount", {folder_});
    }
    bool mounted() const { return mounted_; }

  private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace

TEST(BatchConvert, AFullDiskLeavesNoUnreadableFile) {
    const QString source = LongSource();
    ASSERT_FALSE(source.isEmpty());
    const QString out = Folder("convert-full");
    // The folder is created and emptied before the mount, so the tmpfs covers it. 48k is the whole
    // space the conversion can write into.
    const SmallDisk disk(out, "48k");
    // Without permission to mount, the test is skipped rather than failed.
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";

    const BatchRun run = Convert({"--format", "MP4", "--to", out, source});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.outputs.isEmpty());
    EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith("0 converted, 1 failed\n")) << run.err.toStdString();
    // No files remain: neither a partial output nor a temporary file.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{});
}
