/*
 * Google Test cases for the media Decoder, run against small videos that ffmpeg builds from the
 * recipes below through media_fixtures::MakeVideo. Each test opens a fixture, drives
 * DecodeNextFrame, Seek, Rewind and CopyFrame, and checks frame times against steps of kFrame and
 * against ffprobe's frame list and stream facts. DecodeAll collects every picture in decoding
 * order, and the seek checks compare later pictures with it. Counting the entries in /proc/self/fd
 * before and after use shows whether Open, Close and the destructor release every descriptor they
 * took.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "media/Decoder.h"
#include "media/MediaTexts.h"
#include "tests/media/media_fixtures.h"

namespace {

using media_fixtures::MakeVideo;
using media_fixtures::VideoRecipe;

// A time maps to the frame shown at it by t / kFrame, rounded down: 470,000 / 40,000 = 11, so
// frame 11 at 440,000.
constexpr int64_t kFrame = 40'000;  // microseconds per frame at 25 fps

// 2 s, 25 fps H.264 with B-frames and a key frame every 12 frames, so that
// seeks land between key frames and frames come out reordered.
VideoRecipe H264Mp4() {
    VideoRecipe r;
    r.fileName = "h264.mp4";
    // With a key frame every 12 frames the key frames fall at 0, 480,000, 960,000 and 1,440,000
    // µs, so most seek targets need decoding forward from an earlier key frame.
    r.videoOptions = {"-g", "12", "-bf", "2"};
    return r;
}

// AVI with a key frame every 10 frames and an audio stream, so that the reopen check can find
// Audio().streamIndex set.
VideoRecipe Mpeg4AviWithAudio() {
    VideoRecipe r;
    r.fileName = "mpeg4.avi";
    r.videoCodec = "mpeg4";
    r.videoOptions = {"-g", "10"};
    r.audio = true;
    // Uncompressed 16-bit audio also fixes the audio bit rate checked later: 44,100 × 16 × 1
    // channel = 705,600.
    r.audioCodec = "pcm_s16le";  // mp3 would make ffmpeg drop the second frame
    return r;
}

// Default H.264 video with AAC audio; the last part of FactsAgreeWithFfprobe pins its duration,
// sample rate and channel count.
VideoRecipe H264AacMp4() {
    VideoRecipe r;
    r.fileName = "h264-aac.mp4";
    r.audio = true;
    r.audioCodec = "aac";
    return r;
}

// Also stores a sample aspect ratio of 2:1.
VideoRecipe Mpeg4MkvWithVorbis() {
    VideoRecipe r;
    r.fileName = "mpeg4.mkv";
    r.videoCodec = "mpeg4";
    r.audio = true;
    r.audioCodec = "libvorbis";  // reports no bit rate of its own
    r.filter = "setsar=2/1";     // non-square pixels
    return r;
}

// One second of video whose file records a 90° turn; the tests expect the turn reported in
// Video().rotation while the pictures keep their stored 320×240 size.
VideoRecipe RotatedMp4() {
    VideoRecipe r;
    r.fileName = "rotated.mp4";
    r.seconds = "1";
    r.videoCodec = "mpeg4";
    r.rotate = 90;
    return r;
}

// EXPECT rather than ASSERT lets the test go on; an empty path then makes the following Open fail,
// so the failure shows twice.
QString Make(const VideoRecipe& recipe) {
    QString errors;
    const QString path = MakeVideo(recipe, &errors);
    EXPECT_FALSE(path.isEmpty()) << recipe.fileName.toStdString() << ": " << errors.toStdString();
    return path;
}

// The iterator's own descriptor is counted too, but every count is taken the same way, so equal
// counts mean nothing leaked.
int OpenFileCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Every picture of the file in order, with its time.
struct Decoded {
    std::vector<int64_t> times;
    std::vector<QImage> images;
};

// Decodes from wherever the decoder stands, so after a fresh Open it covers the whole file and
// leaves the decoder at its end.
Decoded DecodeAll(Decoder& d) {
    Decoded all;
    while (d.DecodeNextFrame()) {
        all.times.push_back(d.FrameTime());
        all.images.push_back(d.CopyFrame());
    }
    return all;
}

TEST(DecoderTest, OpenCloseAndReopen) {
    const QString mp4 = Make(H264Mp4());
    const QString avi = Make(Mpeg4AviWithAudio());
    // The baseline is taken after the fixtures are made, so that only descriptors opened by the
    // Decoder can change the count.
    const int files = OpenFileCount();

    Decoder d;
    EXPECT_FALSE(d.IsOpen());
    // A negative FrameTime and a null CopyFrame both mean that no frame is held.
    EXPECT_LT(d.FrameTime(), 0);
    EXPECT_TRUE(d.CopyFrame().isNull());
    EXPECT_FALSE(d.DecodeNextFrame());

    ASSERT_TRUE(d.Open(mp4)) << d.ErrorText().toStdString();
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(d.ErrorText().isEmpty());
    EXPECT_LT(d.FrameTime(), 0) << "no frame is held right after opening";
    EXPECT_FALSE(d.AtEnd());
    EXPECT_EQ(d.File().path, mp4);
    EXPECT_EQ(d.Video().width, 320);
    ASSERT_TRUE(d.DecodeNextFrame());
    EXPECT_EQ(d.FrameTime(), 0);

    // Opening another file replaces the first, with nothing of it left.
    ASSERT_TRUE(d.Open(avi)) << d.ErrorText().toStdString();
    EXPECT_EQ(d.File().path, avi);
    EXPECT_LT(d.FrameTime(), 0);
    // The AVI has audio and the MP4 has none, so a set audio index shows that the facts come from
    // the second file.
    EXPECT_GE(d.Audio().streamIndex, 0);
    ASSERT_TRUE(d.DecodeNextFrame());

    d.Close();
    EXPECT_FALSE(d.IsOpen());
    EXPECT_LT(d.FrameTime(), 0);
    EXPECT_TRUE(d.CopyFrame().isNull());
    EXPECT_TRUE(d.InformationText().isEmpty());
    EXPECT_EQ(d.Video().streamIndex, -1);
    EXPECT_EQ(d.Audio().streamIndex, -1);
    EXPECT_FALSE(d.DecodeNextFrame());
    EXPECT_FALSE(d.Seek(0));

    ASSERT_TRUE(d.Open(mp4));
    ASSERT_TRUE(d.DecodeNextFrame());
    EXPECT_EQ(d.FrameTime(), 0);
    d.Close();
    d.Close();  // twice is harmless
    // Back at the baseline after two opens and a double Close, so reopening did not keep the first
    // file open.
    EXPECT_EQ(OpenFileCount(), files);

    {
        Decoder held;
        ASSERT_TRUE(held.Open(mp4));
        ASSERT_TRUE(held.DecodeNextFrame());
    }  // the destructor closes
    // The only close here is the destructor's at the end of the block.
    EXPECT_EQ(OpenFileCount(), files);
}

TEST(DecoderTest, BadInputsAreRefusedWithoutLeaks) {
    using media_fixtures::ScratchPath;
    using media_fixtures::WriteScratchFile;
    const QString mp4 = Make(H264Mp4());
    QFile whole(mp4);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();

    const QString folder = ScratchPath("folder.avi");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = ScratchPath("fifo.mp4");
    // A named pipe with the mp4 name, which Open must refuse like the other bad inputs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString audioOnly = ScratchPath("tone.m4a");
    ASSERT_TRUE(media_fixtures::RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   "sine=d=1", "-c:a", "aac", audioOnly})
                    .ok);

    // Each path fails for a different reason: no bytes, text, a cut index, random bytes, no video
    // stream, a folder, a pipe, no file and an empty name.
    const QString bad[] = {
        WriteScratchFile("empty.mp4", {}),
        WriteScratchFile("text.mp4", QByteArray("This is not a video at all.\n").repeated(40)),
        // The index of an ffmpeg-made mp4 is at its end: a cut file has none.
        WriteScratchFile("cut.mp4", bytes.left(bytes.size() / 3)),
        WriteScratchFile("random.avi", QByteArray(4096, '\x5a')),
        audioOnly,
        folder,
        fifo,
        ScratchPath("missing.mp4"),
        QString(),
    };
    // Counted after the scratch files and the pipe exist, so only what the failed opens left
    // behind could raise it.
    const int files = OpenFileCount();
    Decoder d;
    for (const QString& path : bad) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(d.Open(path));
        EXPECT_FALSE(d.IsOpen());
        EXPECT_FALSE(d.ErrorText().isEmpty());
        EXPECT_FALSE(d.DecodeNextFrame());
        EXPECT_FALSE(d.Seek(0));
        EXPECT_LT(d.FrameTime(), 0);
        EXPECT_TRUE(d.CopyFrame().isNull());
        EXPECT_TRUE(d.InformationText().isEmpty());
        // A failed open reports no duration, as -1.
        EXPECT_EQ(d.File().duration, -1);
    }
    EXPECT_EQ(OpenFileCount(), files);

    // A failed open leaves the decoder usable.
    ASSERT_TRUE(d.Open(mp4));
    EXPECT_TRUE(d.ErrorText().isEmpty());
    EXPECT_TRUE(d.DecodeNextFrame());

    // FFmpeg's own complaints can be silenced (and are there to silence).
    for (bool shown : {true, false}) {
        SetMediaLibraryMessages(shown);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(d.Open(bad[2]));  // the cut mp4
        EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), !shown);
    }
    // Switched on again so that later tests run with the messages shown.
    SetMediaLibraryMessages(true);
}

TEST(DecoderTest, TruncatedStreamDecodesWhatIsThere) {
    VideoRecipe recipe = Mpeg4MkvWithVorbis();
    const QString mkv = Make(recipe);
    QFile whole(mkv);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // A third of the MKV, ending somewhere inside the stream, so Open still succeeds but the
    // frames stop early.
    const QString cut = media_fixtures::WriteScratchFile("cut.mkv", bytes.left(bytes.size() / 3));

    Decoder d;
    ASSERT_TRUE(d.Open(cut)) << d.ErrorText().toStdString();
    const Decoded all = DecodeAll(d);
    EXPECT_TRUE(d.AtEnd());
    EXPECT_GT(all.times.size(), 0u);
    // Fewer than the 50 frames of the whole file, but at least one.
    EXPECT_LT(all.times.size(), 50u);
    EXPECT_TRUE(std::is_sorted(all.times.begin(), all.times.end()));
    // Seeking past what is left lands on the last frame there is.
    ASSERT_TRUE(d.Seek(10'000'000));
    EXPECT_EQ(d.FrameTime(), all.times.back());
}

// Sequential decoding against ffprobe (frame count and times) in three
// containers, and seeks against sequential decoding: a seek shows the same
// picture as decoding from the start up to that time.
TEST(DecoderTest, DecodesEveryFrameAndSeeksToTheSamePictures) {
    // Three containers, and an encoder with and one without B-frames, all with the same 2 s, 25
    // fps picture.
    for (const VideoRecipe& recipe : {H264Mp4(), Mpeg4AviWithAudio(), Mpeg4MkvWithVorbis()}) {
        SCOPED_TRACE(recipe.fileName.toStdString());
        const QString path = Make(recipe);
        Decoder d;
        ASSERT_TRUE(d.Open(path)) << d.ErrorText().toStdString();
        const Decoded all = DecodeAll(d);
        EXPECT_TRUE(d.AtEnd());
        EXPECT_FALSE(d.DecodeNextFrame()) << "stays at the end";
        // Failing at the end does not drop the last picture, so it can still be shown or copied.
        EXPECT_EQ(d.FrameTime(), all.times.back()) << "the last picture stays held";
        EXPECT_FALSE(d.CopyFrame().isNull());

        EXPECT_EQ(all.times, media_fixtures::ProbeFrameTimes(path));
        // 2 s at 25 fps gives 50 frames, frame i at i × 40,000 µs.
        ASSERT_EQ(all.times.size(), 50u);
        for (size_t i = 0; i < all.times.size(); ++i)
            EXPECT_EQ(all.times[i], static_cast<int64_t>(i) * kFrame) << "frame " << i;
        for (const QImage& image : all.images) {
            EXPECT_EQ(image.size(), QSize(320, 240));
            EXPECT_EQ(image.format(), QImage::Format_RGB32);
        }
        // testsrc2 moves: neighbouring pictures differ.
        EXPECT_NE(all.images[0], all.images[1]);

        // One decoding thread gives the same pictures as FFmpeg's choice.
        Decoder single;
        // Set before Open; its pictures must equal the ones decoded with the default thread count.
        single.SetThreadCount(1);
        ASSERT_TRUE(single.Open(path));
        for (size_t i = 0; i < all.images.size(); ++i) {
            ASSERT_TRUE(single.DecodeNextFrame());
            EXPECT_TRUE(single.CopyFrame() == all.images[i]) << "frame " << i;
        }
        EXPECT_FALSE(single.DecodeNextFrame());

        // Forward and backward jumps, on frame times and between them.
        const int64_t targets[] = {1'500'000, 300'000, 1'230'000, 20'000,  1'990'000,
                                   770'000,   760'000, 1'000'000, 440'001, 1'400'000};
        for (int64_t t : targets) {
            SCOPED_TRACE(t);
            ASSERT_TRUE(d.Seek(t));
            const size_t index = static_cast<size_t>(t / kFrame);
            EXPECT_EQ(d.FrameTime(), all.times[index]);
            EXPECT_TRUE(d.CopyFrame() == all.images[index]);
            // The last frame has nothing after it, so only there may DecodeNextFrame return false.
            ASSERT_TRUE(d.DecodeNextFrame() || index + 1 == all.images.size());
            if (index + 1 < all.images.size()) {
                EXPECT_TRUE(d.CopyFrame() == all.images[index + 1]);
            }
        }
    }
}

// Each target lands on the frame shown at that moment, the latest frame not after it; a negative
// target goes to the first frame.
TEST(DecoderTest, SeekLandsOnTheFrameShownAtTheTarget) {
    const QString path = Make(H264Mp4());
    Decoder d;
    ASSERT_TRUE(d.Open(path));
    const struct {
        int64_t target;
        int64_t frame;
    } cases[] = {
        {1'000'000, 1'000'000},
        {1'020'000, 1'000'000},
        {1'039'999, 1'000'000},
        {0, 0},
        {39'999, 0},
        {40'000, 40'000},
        {-500'000, 0},
        {1'960'000, 1'960'000},
        {470'000, 440'000},
        {480'000, 480'000},  // a key frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(d.Seek(c.target));
        EXPECT_EQ(d.FrameTime(), c.frame);
        // Only the last frame has nothing after it.
        EXPECT_EQ(d.AtEnd(), c.frame == 1'960'000);
        // Decoding goes on with the frame after the one held.
        if (c.frame < 1'960'000) {
            // Two more frames follow in order, so the seek left the decoder where sequential
            // decoding would be.
            ASSERT_TRUE(d.DecodeNextFrame());
            EXPECT_EQ(d.FrameTime(), c.frame + kFrame);
            ASSERT_TRUE(d.DecodeNextFrame());
            EXPECT_EQ(d.FrameTime(), c.frame + 2 * kFrame);
        }
    }

    // Past the end: the last frame, at the end of the stream.
    ASSERT_TRUE(d.Seek(60'000'000));
    EXPECT_EQ(d.FrameTime(), 1'960'000);
    EXPECT_TRUE(d.AtEnd());
    EXPECT_FALSE(d.DecodeNextFrame());
    EXPECT_EQ(d.FrameTime(), 1'960'000);
    // And back from there.
    ASSERT_TRUE(d.Seek(0));
    EXPECT_FALSE(d.AtEnd());
    EXPECT_EQ(d.FrameTime(), 0);
}

TEST(DecoderTest, RewindStartsOverBeforeTheFirstFrame) {
    const QString path = Make(H264Mp4());
    Decoder d;
    ASSERT_TRUE(d.Open(path));
    ASSERT_TRUE(d.DecodeNextFrame());
    const QImage first = d.CopyFrame();
    while (d.DecodeNextFrame()) {
    }
    ASSERT_TRUE(d.AtEnd());

    // A second round shows that Rewind also works after an earlier Rewind.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(d.Rewind());
        EXPECT_FALSE(d.AtEnd());
        // After Rewind no frame is held until the next DecodeNextFrame.
        EXPECT_LT(d.FrameTime(), 0);
        EXPECT_TRUE(d.CopyFrame().isNull());
        ASSERT_TRUE(d.DecodeNextFrame());
        EXPECT_EQ(d.FrameTime(), 0);
        EXPECT_TRUE(d.CopyFrame() == first);
        ASSERT_TRUE(d.DecodeNextFrame());
        EXPECT_EQ(d.FrameTime(), kFrame);
    }
}

// Red picture with a blue top-left quadrant: catches swapped channels and
// upside-down copies.
TEST(DecoderTest, CopyFrameGivesTheColoursAtTheirPlaces) {
    // The box covers the 160×120 top-left quarter of the 320×240 picture; a picture turned upside
    // down would show the blue at the bottom, and swapped channels would turn red into blue.
    VideoRecipe recipe;
    recipe.fileName = "colours.mp4";
    recipe.source = "color=c=red";
    // 0.2 s at 25 fps is 5 frames, enough for the second DecodeNextFrame below.
    recipe.seconds = "0.2";
    recipe.filter = "drawbox=x=0:y=0:w=160:h=120:color=blue:t=fill";
    const QString path = Make(recipe);
    Decoder d;
    ASSERT_TRUE(d.Open(path));
    // No frame is held before the first DecodeNextFrame, so there is nothing to copy.
    EXPECT_TRUE(d.CopyFrame().isNull());
    ASSERT_TRUE(d.DecodeNextFrame());
    const QImage image = d.CopyFrame();
    ASSERT_EQ(image.size(), QSize(320, 240));
    ASSERT_EQ(image.format(), QImage::Format_RGB32);

    auto near = [](QRgb pixel, int r, int g, int b) {
        constexpr int kTolerance = 12;  // limited-range YUV 4:2:0 round trip
        return std::abs(qRed(pixel) - r) <= kTolerance &&
               std::abs(qGreen(pixel) - g) <= kTolerance &&
               std::abs(qBlue(pixel) - b) <= kTolerance && qAlpha(pixel) == 255;
    };
    const struct {
        int x, y, r, g, b;
    } points[] = {{40, 30, 0, 0, 255},  {120, 90, 0, 0, 255},  {240, 60, 255, 0, 0},
                  {80, 200, 255, 0, 0}, {300, 220, 255, 0, 0}, {0, 0, 0, 0, 255},
                  {319, 239, 255, 0, 0}};
    for (const auto& p : points) {
        const QRgb pixel = image.pixel(p.x, p.y);
        EXPECT_TRUE(near(pixel, p.r, p.g, p.b))
            << "(" << p.x << "," << p.y << ") = " << qRed(pixel) << "," << qGreen(pixel) << ","
            << qBlue(pixel) << "," << qAlpha(pixel);
    }
    // A copy is the caller's own: decoding on does not change it.
    const QImage before = image.copy();
    ASSERT_TRUE(d.DecodeNextFrame());
    EXPECT_TRUE(image == before);
}

// The facts and texts of each fixture against ffprobe's view of it.
TEST(DecoderTest, FactsAgreeWithFfprobe) {
    for (const VideoRecipe& recipe :
         {H264Mp4(), H264AacMp4(), Mpeg4AviWithAudio(), Mpeg4MkvWithVorbis(), RotatedMp4()}) {
        SCOPED_TRACE(recipe.fileName.toStdString());
        const QString path = Make(recipe);
        const media_fixtures::ProbeView probe = media_fixtures::Probe(path);
        const QJsonObject format = probe.json.value("format").toObject();
        const QJsonArray streams = probe.json.value("streams").toArray();
        ASSERT_FALSE(streams.isEmpty());

        Decoder d;
        ASSERT_TRUE(d.Open(path)) << d.ErrorText().toStdString();
        const MediaFileFacts& file = d.File();
        EXPECT_EQ(file.path, path);
        // ffprobe gives the duration in seconds as text; times 1e6 and rounded gives the
        // microseconds File() is expected to hold.
        EXPECT_EQ(file.duration,
                  std::llround(format.value("duration").toString().toDouble() * 1e6));
        EXPECT_EQ(file.size, format.value("size").toString().toLongLong());
        // ffprobe leaves out a bit rate it does not know, read here as 0.
        EXPECT_EQ(file.bitRate, format.value("bit_rate").toString("0").toLongLong());

        const MediaVideoFacts& video = d.Video();
        ASSERT_GE(video.streamIndex, 0);
        const QJsonObject vs = streams[video.streamIndex].toObject();
        EXPECT_EQ(vs.value("codec_type").toString(), "video");
        EXPECT_EQ(video.width, vs.value("width").toInt());
        EXPECT_EQ(video.height, vs.value("height").toInt());
        const QStringList rate = vs.value("r_frame_rate").toString().split('/');
        ASSERT_EQ(rate.size(), 2);
        // Fractions compared crosswise, so 25/1 and 50/2 agree: 25 × 2 = 1 × 50.
        EXPECT_EQ(int64_t{video.frameRateNum} * rate[1].toInt(),
                  int64_t{video.frameRateDen} * rate[0].toInt());
        EXPECT_EQ(FrameRateText(video.frameRateNum, video.frameRateDen), "25");
        const QString sar = vs.value("sample_aspect_ratio").toString("0:1");
        EXPECT_EQ(QStringLiteral("%1:%2").arg(video.sampleAspectNum).arg(video.sampleAspectDen),
                  sar == "0:1" ? "0:1" : sar);
        int rotation = 0;
        for (const QJsonValue& side : vs.value("side_data_list").toArray())
            if (side.toObject().contains("rotation"))
                rotation = side.toObject().value("rotation").toInt();
        EXPECT_EQ(video.rotation, rotation);
        EXPECT_TRUE(video.description.startsWith("Video: " + vs.value("codec_name").toString()));

        const MediaAudioFacts& audio = d.Audio();
        int audioIndex = -1;
        for (int i = 0; i < streams.size(); ++i)
            if (streams[i].toObject().value("codec_type").toString() == "audio") audioIndex = i;
        EXPECT_EQ(audio.streamIndex, audioIndex);
        if (audioIndex >= 0) {
            const QJsonObject as = streams[audioIndex].toObject();
            EXPECT_EQ(audio.bitRate, as.value("bit_rate").toString("0").toLongLong());
            EXPECT_EQ(audio.sampleRate, as.value("sample_rate").toString().toInt());
            EXPECT_EQ(audio.channels, as.value("channels").toInt());
            EXPECT_TRUE(
                audio.description.startsWith("Audio: " + as.value("codec_name").toString()));
        } else {
            EXPECT_EQ(audio.bitRate, -1);
            EXPECT_EQ(audio.sampleRate, -1);
            EXPECT_EQ(audio.channels, -1);
            EXPECT_TRUE(audio.description.isEmpty());
            EXPECT_TRUE(AudioBitRateText(audio.bitRate).contains('-'));
        }

        // The information text: the four file lines, then each stream line
        // as the start of ffprobe's own line for it.
        const QStringList lines = d.InformationText().split('\n');
        // Four file lines, one line per stream and an empty piece after the final line break.
        ASSERT_EQ(lines.size(), 4 + streams.size() + 1);
        EXPECT_EQ(lines[0], "File Name: " + path);
        EXPECT_EQ(lines[1], "File Size: " + FileSizeText(file.size));
        EXPECT_EQ(lines[2], "Duration: " + DurationText(file.duration));
        EXPECT_EQ(lines[3], "Bit Rate: " + BitRateText(file.bitRate));
        EXPECT_TRUE(lines.back().isEmpty()) << "every line ends in LF";
        const QStringList& probeLines = probe.streamLines;
        ASSERT_EQ(probeLines.size(), streams.size());
        for (int i = 0; i < streams.size(); ++i) {
            const QString& ours = lines[4 + i];
            EXPECT_TRUE(probeLines[i].startsWith(ours))
                << "ours:    " << ours.toStdString()
                << "\nffprobe: " << probeLines[i].toStdString();
            // Each stream line holds the description of its own stream, video or audio.
            EXPECT_TRUE(
                ours.contains(i == video.streamIndex ? video.description : audio.description));
        }
        // StreamCodecText finds the same codec text in the whole information text as in the video
        // description alone.
        EXPECT_EQ(StreamCodecText(d.InformationText(), "Video: "),
                  StreamCodecText(video.description, "Video: "));
    }

    // Values that the fixtures pin down exactly.
    Decoder d;
    ASSERT_TRUE(d.Open(Make(H264AacMp4())));
    // The fixture is exactly 2 s long; DurationText is printed to help when it is not.
    EXPECT_EQ(d.File().duration, 2'000'000) << DurationText(d.File().duration).toStdString();
    EXPECT_TRUE(d.InformationText().contains("\nDuration: 00:00:02.0"));
    EXPECT_EQ(StreamCodecText(d.Video().description, "Video: ").left(11), "h264 (High)");
    EXPECT_TRUE(StreamCodecText(d.Audio().description, "Audio: ").startsWith("aac (LC)"));
    EXPECT_EQ(d.Audio().sampleRate, 44100);
    EXPECT_EQ(d.Audio().channels, 1);
    EXPECT_GT(d.Audio().bitRate, 0);

    ASSERT_TRUE(d.Open(Make(Mpeg4AviWithAudio())));
    EXPECT_EQ(d.Audio().bitRate, 705'600);  // 44.1 kHz, 16 bits, mono
    EXPECT_EQ(AudioBitRateText(d.Audio().bitRate), "705.6");
    EXPECT_EQ(StreamCodecText(d.InformationText(), "Video: "),
              "mpeg4 (Simple Profile) (FMP4 / 0x34504D46)");

    ASSERT_TRUE(d.Open(Make(Mpeg4MkvWithVorbis())));
    // Vorbis in MKV reports no bit rate of its own, and the stored value is 0, not -1.
    EXPECT_EQ(d.Audio().bitRate, 0);
    EXPECT_EQ(AudioBitRateText(d.Audio().bitRate), "0");
    EXPECT_EQ(StreamCodecText(d.InformationText(), "Audio: "), "vorbis");
    EXPECT_EQ(d.Video().sampleAspectNum, 2);
    EXPECT_EQ(d.Video().sampleAspectDen, 1);
    EXPECT_EQ(d.Video().rotation, 0);
    ASSERT_TRUE(d.DecodeNextFrame());
    // The 2:1 sample aspect ratio does not widen the picture.
    EXPECT_EQ(d.CopyFrame().size(), QSize(320, 240)) << "the stored size, not the display size";

    ASSERT_TRUE(d.Open(Make(RotatedMp4())));
    EXPECT_EQ(std::abs(d.Video().rotation), 90);
    ASSERT_TRUE(d.DecodeNextFrame());
    EXPECT_EQ(d.CopyFrame().size(), QSize(320, 240)) << "pictures are not turned";
}

TEST(DecoderTest, NamesWithSpacesColonsAndNonAscii) {
    VideoRecipe recipe = H264Mp4();
    // Spaces, a colon and non-ASCII bytes in the name; the File Name line must show the path
    // unchanged.
    recipe.fileName = QString::fromUtf8("Ferien 2009: Strand \xC3\xBC\xE6\x97\xA5.mp4");
    recipe.seconds = "0.4";
    const QString path = Make(recipe);
    Decoder d;
    ASSERT_TRUE(d.Open(path)) << d.ErrorText().toStdString();
    EXPECT_TRUE(d.InformationText().startsWith("File Name: " + path + "\n"));
    EXPECT_TRUE(d.DecodeNextFrame());
}

}  // namespace
