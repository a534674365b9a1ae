/*
 * Exercises BuildProfile, which turns the output window's choices and a job-list record into input
 * and output options, along with the helpers it relies on: FitIntoFrame, PadFilterText,
 * ChooseOutputName with its NameRegistry, and AvailableEncoder. Tests make a record with Job, pick
 * a format row with Into and compare single fields of the result. Each Build call gets a fresh
 * registry, so only files on disk affect the chosen name. The naming tests share one registry
 * across calls to show that names given earlier in the same run are taken. The last test checks
 * every encoder name a profile can carry against the installed ffmpeg.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <iterator>

#include "conversion/OutputProfile.h"
#include "media/EncodeRules.h"

namespace {

// The defaults describe a 640x480 source with 1,534,000 bit/s video and 128,000 bit/s audio. Tests
// that check bit rates or fitting pass their own values.
TList_item Job(const QString& path, int width = 640, int height = 480, int64_t bitRate = 1'534'000,
               int64_t audioBitRate = 128'000) {
    TList_item job;
    job.SourcePath = path;
    job.Width = width;
    job.Height = height;
    job.BitRate = bitRate;
    job.AudioBitRate = audioBitRate;
    return job;
}

// The word must be followed by a space, so it only matches a row that starts with the whole word.
// With no match, the helper records a failure and returns an empty item.
QString FormatItem(const char* word) {
    for (const OutputFormat& row : kOutputFormats)
        if (QString(row.item).startsWith(QString(word) + " ")) return row.item;
    ADD_FAILURE() << "no format " << word;
    return {};
}

// Choices of a run into `folder` that differ from the initial ones only where
// a test says so.
OutputChoices Into(const QString& folder, const char* formatWord = "AVI") {
    OutputChoices c;
    c.folder = folder;
    c.format = FormatItem(formatWord);
    return c;
}

// A new registry on every call forgets earlier names, so repeated Build calls for one job differ
// only through what is on disk.
TOutputOptions Build(const OutputChoices& c, const TList_item& job) {
    NameRegistry run;
    return BuildProfile(c, job, run).output;
}

// Creates an empty file, or truncates an existing one; the QFile closes it when it goes out of
// scope.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Compares the choice text with each entry of a const char* table.
bool Contains(const auto& list, const QString& item) {
    for (const char* entry : list)
        if (item == entry) return true;
    return false;
}

}  // namespace

// Every default choice must be an item its control offers. The table sizes are pinned, so adding
// or removing an item shows up here.
TEST(OutputProfile, InitialChoicesAreItemsOfTheirControls) {
    const OutputChoices c;
    EXPECT_EQ(c.format, "AVI  (*.avi) Audio Video Interleaved");
    EXPECT_TRUE(Contains(kFrameSizeItems, c.frameSize));
    EXPECT_TRUE(Contains(kVideoBitrateItems, c.videoBitrate));
    EXPECT_TRUE(Contains(kVideoEncoderItems, c.videoEncoder));
    EXPECT_TRUE(Contains(kFrameRateItems, c.frameRate));
    EXPECT_TRUE(Contains(kAspectRatioItems, c.aspectRatio));
    EXPECT_TRUE(Contains(kChannelItems, c.channels));
    EXPECT_TRUE(Contains(kSampleRateItems, c.sampleRate));
    EXPECT_TRUE(Contains(kAudioBitrateItems, c.audioBitrate));
    EXPECT_TRUE(Contains(kAudioEncoderItems, c.audioEncoder));
    EXPECT_TRUE(Contains(kVolumeItems, c.volume));
    EXPECT_TRUE(c.toFolder);
    EXPECT_EQ(std::size(kFrameSizeItems), 30u);
    EXPECT_EQ(std::size(kVideoBitrateItems), 27u);
    EXPECT_EQ(std::size(kAudioBitrateItems), 14u);
    EXPECT_EQ(std::size(kOutputFormats), 12u);
}

// With the defaults, the source's size and aspect are kept, the frame rate becomes 29.97, and
// audio is stereo at 48000 Hz and 128 kbit/s. The video rate is the source's 1534 kbit/s, AVI
// forces no codecs, and the file takes the source's name plus _(new) in the chosen folder.
TEST(OutputProfile, InitialChoicesWithA640x480SourceToAvi) {
    QTemporaryDir dir;
    const TOutputOptions out = Build(Into(dir.path()), Job("/videos/clip.mp4"));
    EXPECT_EQ(out.OutputFileName, dir.path() + "/clip_(new).avi");
    EXPECT_EQ(out.FileSuffix, ".avi");
    EXPECT_EQ(out.Container, "avi");
    EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize(""));
    EXPECT_EQ(out.FrameRate, encoding::ParseFrameRate("29.97"));
    EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect(""));
    EXPECT_EQ(PadFilterText(out.Pad), "");
    EXPECT_EQ(out.Channels, 2);
    EXPECT_EQ(out.SampleRate, 48000);
    EXPECT_EQ(out.AudioBitRate, 128000);
    EXPECT_EQ(out.VideoBitRate, 1534000);
    EXPECT_EQ(out.Volume, -1);
    EXPECT_EQ(out.VideoCodec, "");
    EXPECT_EQ(out.AudioCodec, "");
    EXPECT_EQ(out.TargetPreset, "");
    EXPECT_EQ(out.FallbackNorm, "pal");
    EXPECT_TRUE(out.DiscardSubtitles);
    EXPECT_EQ(out.Timestamp, "now");
    EXPECT_TRUE(out.VideoInputHook);
    EXPECT_EQ(out.HookPictureDepth, 32);

    // The input options pass the source path and the recorded input format through unchanged.
    NameRegistry run;
    TList_item job = Job("/videos/clip.mp4");
    job.InputFormat = "";
    const TInputOptions in = BuildProfile(Into(dir.path()), job, run).input;
    EXPECT_EQ(in.SourcePath, "/videos/clip.mp4");
    EXPECT_EQ(in.InputFormat, "");
}

// Rows must follow the order of kOutputFormats. VCD and DVD put the norm into the suffix and name
// a target preset, while WMV, MKV and RM force their own codecs.
TEST(OutputProfile, FormatTableRows) {
    const struct {
        const char* word;
        const char* suffix;
        const char* container;
        const char* videoCodec;
        const char* videoPreset;
        const char* audioCodec;
        const char* target;
    } rows[] = {
        {"AVI", ".avi", "avi", "", "", "", ""},
        {"MPG", ".mpg", "mpeg", "", "", "", ""},
        {"MP4", ".mp4", "mp4", "", "", "", ""},
        {"WMV", ".wmv", "asf", "wmv2", "", "wmav2", ""},
        {"MKV", ".mkv", "matroska", "libx264", "libx264-default", "", ""},
        {"MOV", ".mov", "mov", "", "", "", ""},
        {"RM", ".rm", "rm", "rv20", "", "", ""},
        {"3GP", ".3gp", "3gp", "", "", "", ""},
        {"FLV", ".flv", "flv", "", "", "", ""},
        {"SWF", ".swf", "swf", "", "", "", ""},
        {"VCD", "_vcd_ntsc.mpg", "vcd", "", "", "", "vcd"},
        {"DVD", "_dvd_ntsc.mpg", "dvd", "", "", "", "dvd"},
    };
    // The counts are compared first, so the loop below is sure to check every row.
    ASSERT_EQ(std::size(rows), std::size(kOutputFormats));
    QTemporaryDir dir;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.word);
        // Checking the word at each index pins the order of the table as well as its contents.
        ASSERT_TRUE(QString(kOutputFormats[i].item).startsWith(QString(r.word) + " "));
        const TOutputOptions out = Build(Into(dir.path(), r.word), Job("/v/clip.mp4"));
        EXPECT_EQ(out.FileSuffix, r.suffix);
        EXPECT_EQ(out.OutputFileName, dir.path() + "/clip_(new)" + r.suffix);
        EXPECT_EQ(out.Container, r.container);
        EXPECT_EQ(out.VideoCodec, r.videoCodec);
        EXPECT_EQ(out.VideoPreset, r.videoPreset);
        EXPECT_EQ(out.AudioCodec, r.audioCodec);
        EXPECT_EQ(out.TargetPreset, r.target);
    }
}

// DivX maps to mpeg4 with the DIVX tag and H264 brings its preset. AAC maps to libfaac, a name
// that AvailableEncoder translates in the last test.
TEST(OutputProfile, EncoderChoices) {
    const struct {
        const char* choice;
        const char* codec;
        const char* tag;
        const char* preset;
    } video[] = {
        {"Auto", "", "", ""},        {"DivX", "mpeg4", "DIVX", ""},
        {"XviD", "libxvid", "", ""}, {"H264", "libx264", "", "libx264-default"},
        {"MPEG4", "", "", ""},  // the container's default, as "Auto"
    };
    for (const auto& v : video) {
        OutputChoices c = Into("/out");
        c.videoEncoder = v.choice;
        const TOutputOptions out = Build(c, Job("/v/clip.mp4"));
        EXPECT_EQ(out.VideoCodec, v.codec) << v.choice;
        EXPECT_EQ(out.VideoCodecTag, v.tag) << v.choice;
        EXPECT_EQ(out.VideoPreset, v.preset) << v.choice;
    }
    const struct {
        const char* choice;
        const char* codec;
    } audio[] = {
        {"Auto", ""}, {"AAC", "libfaac"}, {"AC3", "ac3"}, {"FLAC", "flac"}, {"MP3", "libmp3lame"}};
    for (const auto& a : audio) {
        OutputChoices c = Into("/out");
        c.audioEncoder = a.choice;
        EXPECT_EQ(Build(c, Job("/v/clip.mp4")).AudioCodec, a.codec) << a.choice;
    }
}

// A codec that a format forces replaces the chosen one and drops the chosen tag and preset,
// keeping only the forced codec's own preset: MKV with DivX gives libx264 with libx264-default and
// no DIVX tag. VCD and DVD clear every codec, while MP4 forces nothing, so H264 and AAC go through
// as chosen.
TEST(OutputProfile, ForcedCodecsReplaceTheChoiceAndItsCompanions) {
    const struct {
        const char* format;
        const char* videoEncoder;
        const char* audioEncoder;
        const char* codec;
        const char* preset;
        const char* audioCodec;
    } cases[] = {
        {"WMV", "DivX", "MP3", "wmv2", "", "wmav2"},
        {"MKV", "DivX", "AC3", "libx264", "libx264-default", "ac3"},
        {"RM", "H264", "AC3", "rv20", "", "ac3"},
        {"VCD", "H264", "MP3", "", "", ""},
        {"DVD", "DivX", "FLAC", "", "", ""},
        {"MP4", "H264", "AAC", "libx264", "libx264-default", "libfaac"},
    };
    for (const auto& k : cases) {
        OutputChoices c = Into("/out", k.format);
        c.videoEncoder = k.videoEncoder;
        c.audioEncoder = k.audioEncoder;
        const TOutputOptions out = Build(c, Job("/v/clip.mp4"));
        SCOPED_TRACE(k.format);
        EXPECT_EQ(out.VideoCodec, k.codec);
        EXPECT_EQ(out.VideoCodecTag, "");
        EXPECT_EQ(out.VideoPreset, k.preset);
        EXPECT_EQ(out.AudioCodec, k.audioCodec);
    }
}

// Keep Original maps channels and volume to -1, while the other volume items become their number.
TEST(OutputProfile, ChoiceMapping) {
    const struct {
        const char* channels;
        int count;
    } channels[] = {{"Keep Original", -1}, {"Mono", 1}, {"Stereo", 2}, {"5.1 Channel Surround", 6}};
    for (const auto& k : channels) {
        OutputChoices c = Into("/out");
        c.channels = k.channels;
        EXPECT_EQ(Build(c, Job("/v/a.mp4")).Channels, k.count) << k.channels;
    }
    const struct {
        const char* volume;
        int value;
    } volumes[] = {{"Keep Original", -1}, {"255", 255}, {"150", 150}, {"0", 0}};
    for (const auto& k : volumes) {
        OutputChoices c = Into("/out");
        c.volume = k.volume;
        EXPECT_EQ(Build(c, Job("/v/a.mp4")).Volume, k.value) << k.volume;
    }
    OutputChoices c = Into("/out");
    c.sampleRate = "11025";
    c.frameRate = "23.97";
    c.aspectRatio = "37:20";
    c.frameSize = "640x480 - vga";
    // Bit-rate items count kbit/s, so 2500 becomes 2,500,000 bit/s and 320 becomes 320,000.
    c.videoBitrate = "2500";
    c.audioBitrate = "320";
    const TOutputOptions out = Build(c, Job("/v/a.mp4", 640, 480, 1'534'000, 127'999));
    EXPECT_EQ(out.SampleRate, 11025);
    EXPECT_EQ(out.FrameRate, encoding::ParseFrameRate("23.97"));
    EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize("640x480"));
    EXPECT_EQ(out.VideoBitRate, 2500000);
    EXPECT_EQ(out.AudioBitRate, 320000);
    // A chosen size replaces the Aspect Ratio choice with its own W / H.
    EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect("1.33333333333333"));

    // Without a chosen size, the Aspect Ratio choice of 37:20 is used as it is.
    c.frameSize = "Keep Original";
    EXPECT_EQ(Build(c, Job("/v/a.mp4")).DisplayAspect, encoding::ParseAspect("37:20"));
}

// The 1279x719 source is neither resized nor padded. Its 812,000 and 96,000 bit/s rates are whole
// kbit/s, so they pass through unchanged.
TEST(OutputProfile, KeepOriginalEverywhereLeavesTheSourceSettings) {
    OutputChoices c = Into("/out", "MP4");
    c.frameRate = c.channels = c.sampleRate = c.audioBitrate = "Keep Original";
    const TOutputOptions out = Build(c, Job("/v/a.mkv", 1279, 719, 812'000, 96'000));
    EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize(""));
    EXPECT_EQ(out.FrameRate, encoding::ParseFrameRate(""));
    EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect(""));
    EXPECT_EQ(PadFilterText(out.Pad), "");
    EXPECT_EQ(out.Channels, -1);
    EXPECT_EQ(out.SampleRate, -1);
    EXPECT_EQ(out.Volume, -1);
    EXPECT_EQ(out.VideoBitRate, 812000);
    EXPECT_EQ(out.AudioBitRate, 96000);
}

TEST(OutputProfile, BitRateFallbacks) {
    // The source's rate counts in whole kbit/s; one that is unknown or too
    // large to be a rate falls back to 200.
    constexpr int64_t kTooLarge = 1'000'000'000'000;
    const struct {
        int64_t source;
        int64_t bitRate;
    } video[] = {{1'534'000, 1534000},
                 {kUnknownBitRate, 200000},
                 {kTooLarge, 200000},
                 {INT64_MAX, 200000},
                 {999, 0}};
    // 999 bit/s is 0 whole kbit/s and gives 0. This differs from the unknown and too-large cases,
    // which fall back to 200 kbit/s.
    for (const auto& v : video)
        EXPECT_EQ(Build(Into("/out"), Job("/v/a.mp4", 640, 480, v.source)).VideoBitRate, v.bitRate)
            << v.source;

    // Fractions round to the nearest kbit/s instead of dropping to 64.
    const struct {
        int64_t source;
        int64_t bitRate;
    } audio[] = {
        {128'000, 128000},        {127'999, 128000},  {95'600, 96000}, {191'400, 191000}, {0, 0},
        {kUnknownBitRate, 64000}, {kTooLarge, 64000}, {-3'000, 64000}, {INT64_MAX, 64000}};
    // Keep Original makes the source's audio rate count: 127,999 rounds to 128 kbit/s and 191,400
    // to 191. Zero stays zero, while unknown, negative or too-large rates fall back to 64 kbit/s.
    OutputChoices keep = Into("/out");
    keep.audioBitrate = "Keep Original";
    for (const auto& a : audio)
        EXPECT_EQ(Build(keep, Job("/v/a.mp4", 640, 480, 1'534'000, a.source)).AudioBitRate,
                  a.bitRate)
            << a.source;
}

// Keep Original with kNoAudio yields 128 kbit/s stereo, not the 64 kbit/s fallback that an unknown
// rate gets.
TEST(OutputProfile, SourceWithoutAudio) {
    // The job list records no audio rate and no codec for a file without
    // sound.
    TList_item job = Job("/v/silent.mp4", 640, 480, 900'000, kNoAudio);
    job.AudioCodecText = "";
    OutputChoices c = Into("/out");
    c.audioBitrate = "Keep Original";
    const TOutputOptions out = Build(c, job);
    EXPECT_EQ(out.AudioBitRate, 128000);
    EXPECT_EQ(out.Channels, 2);
    EXPECT_EQ(out.OutputFileName, "/out/silent_(new).avi");
}

// Traced for the first two rows: 1280x720 into 320x240 scales by 0.25 to 320x180 and is centred
// with (240 - 180) / 2 = 30 rows above. 640x480 into 1280x720 scales by 1.5 to 960x720, with (1280
// - 960) / 2 = 160 columns on the left.
TEST(OutputProfile, FitIntoFrame) {
    const struct {
        int w0, h0, w, h;
        int innerWidth, innerHeight, left, top;
    } cases[] = {
        {1280, 720, 320, 240, 320, 180, 0, 30},    // letterbox
        {640, 480, 1280, 720, 960, 720, 160, 0},   // pillarbox
        {640, 480, 800, 600, 800, 600, 0, 0},      // same aspect
        {720, 1280, 1280, 720, 408, 720, 436, 0},  // portrait: pillarbox
        {1000, 1000, 100, 200, 100, 100, 0, 50},   // square counts as portrait: letterbox
        {1279, 719, 640, 480, 640, 360, 0, 60},    // odd source
        {1280, 720, 720, 576, 720, 408, 0, 84},
        // Halves round to even: 321 / 2 = 160.5 -> 160, 161 x 0.5 = 80.5 -> 80.
        {200, 100, 321, 240, 321, 160, 0, 40},
        {100, 200, 240, 161, 80, 161, 80, 0},
    };
    for (const auto& k : cases) {
        const FrameFit fit = FitIntoFrame(k.w0, k.h0, k.w, k.h);
        SCOPED_TRACE(testing::Message() << k.w0 << "x" << k.h0 << " into " << k.w << "x" << k.h);
        EXPECT_EQ(fit.innerWidth, k.innerWidth);
        EXPECT_EQ(fit.innerHeight, k.innerHeight);
        EXPECT_EQ(fit.left, k.left);
        EXPECT_EQ(fit.top, k.top);
    }
}

// The pad filter names the chosen frame, then the left and top offsets of the fitted picture. It
// is empty when the fit fills the frame, as 854x480 into 852x480 does. The display aspect is the
// chosen size's W / H, for example 852 / 480 = 1.775.
TEST(OutputProfile, PaddingAndDisplayAspect) {
    const struct {
        int w0, h0;
        const char* resolution;
        const char* frameSize;
        const char* filter;
        const char* aspect;
    } cases[] = {
        {1280, 720, "320x240 - qvga", "320x180", "pad=320:240:0:30:black", "1.33333333333333"},
        {640, 480, "1280x720 - hd720", "960x720", "pad=1280:720:160:0:black", "1.77777777777778"},
        {640, 480, "800x600 - svga", "800x600", "", "1.33333333333333"},
        {1280, 720, "720x480 - NTSC", "720x408", "pad=720:480:0:36:black", "1.5"},
        {854, 480, "852x480 - hd480", "852x480", "", "1.775"},
        // Unknown source size: nothing to fit, the chosen size stays.
        {0, 0, "1920x1080 - hd1080", "1920x1080", "", "1.77777777777778"},
    };
    for (const auto& k : cases) {
        OutputChoices c = Into("/out");
        c.frameSize = k.resolution;
        const TOutputOptions out = Build(c, Job("/v/a.mp4", k.w0, k.h0));
        SCOPED_TRACE(k.resolution);
        EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize(k.frameSize));
        EXPECT_EQ(PadFilterText(out.Pad), k.filter);
        EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect(k.aspect));
    }
}

// 3GP overrides the 320 kbit/s and 5.1 choices with mono audio at 8000 Hz and 7400 bit/s. A
// 1280x720 source fitted into 128x96 becomes 128x72, with 12 rows of padding above.
TEST(OutputProfile, ThreeGppForcesSizeAndAudio) {
    OutputChoices c = Into("/out", "3GP");
    c.audioBitrate = "320";
    c.channels = "5.1 Channel Surround";
    TOutputOptions out = Build(c, Job("/v/a.mp4", 1280, 720));
    // "Keep Original": stretched to 128 x 96, no padding.
    EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize("128x96"));
    EXPECT_EQ(PadFilterText(out.Pad), "");
    EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect(""));
    EXPECT_EQ(out.Channels, 1);
    EXPECT_EQ(out.SampleRate, 8000);
    EXPECT_EQ(out.AudioBitRate, 7400);

    // Any chosen size fits into 128 x 96 instead.
    c.frameSize = "1920x1080 - hd1080";
    out = Build(c, Job("/v/a.mp4", 1280, 720));
    EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize("128x72"));
    EXPECT_EQ(PadFilterText(out.Pad), "pad=128:96:0:12:black");
    EXPECT_EQ(out.DisplayAspect, encoding::ParseAspect("1.33333333333333"));
}

// Flash formats keep 44100, 22050 and 11025 Hz. Any other choice, Keep Original included, becomes
// 22050 Hz.
TEST(OutputProfile, FlashSampleRates) {
    const struct {
        const char* choice;
        int rate;
    } cases[] = {{"48000", 22050}, {"44100", 44100}, {"22050", 22050},
                 {"11025", 11025}, {"8000", 22050},  {"Keep Original", 22050}};
    for (const char* format : {"FLV", "SWF"}) {
        for (const auto& k : cases) {
            OutputChoices c = Into("/out", format);
            c.sampleRate = k.choice;
            EXPECT_EQ(Build(c, Job("/v/a.mp4")).SampleRate, k.rate) << format << " " << k.choice;
        }
    }
}

// Every case chooses Frame Rate 12 and Sample Rate 8000. The sample rate always becomes 48000 for
// DVD or 44100 for VCD, and the frame rate becomes 29.97 for ntsc or 25 for pal. Keep Original
// takes the ntsc frame (720x480 or 352x240), while 720x576 and 352x288 give pal. The norm ends up
// in the file name, and discs fall back to ntsc where AVI falls back to pal.
TEST(OutputProfile, DiscRule) {
    const struct {
        const char* format;
        const char* resolution;
        int w0, h0;
        const char* frameSize;
        const char* norm;
        const char* frameRate;
        int sampleRate;
        const char* nameEnd;
        const char* filter;
    } cases[] = {
        {"DVD", "Keep Original", 1280, 720, "720x480", "ntsc", "29.97", 48000,
         "/a_(new)_dvd_ntsc.mpg", ""},
        {"DVD", "720x576 - PAL/SECAM", 1280, 720, "720x408", "pal", "25", 48000,
         "/a_(new)_dvd_pal.mpg", "pad=720:576:0:84:black"},
        {"DVD", "720x480 - NTSC", 720, 480, "720x480", "ntsc", "29.97", 48000,
         "/a_(new)_dvd_ntsc.mpg", ""},
        {"DVD", "352x288 - cif", 352, 288, "352x288", "pal", "25", 48000, "/a_(new)_dvd_pal.mpg",
         ""},
        {"VCD", "Keep Original", 640, 480, "352x240", "ntsc", "29.97", 44100,
         "/a_(new)_vcd_ntsc.mpg", ""},
        {"VCD", "352x288 - cif", 352, 288, "352x288", "pal", "25", 44100, "/a_(new)_vcd_pal.mpg",
         ""},
        // Any other size: "auto", and the Frame Rate choice stays.
        {"VCD", "640x480 - vga", 640, 480, "640x480", "auto", "12", 44100, "/a_(new)_vcd_auto.mpg",
         ""},
        {"DVD", "1280x720 - hd720", 640, 480, "960x720", "auto", "12", 48000,
         "/a_(new)_dvd_auto.mpg", "pad=1280:720:160:0:black"},
    };
    for (const auto& k : cases) {
        OutputChoices c = Into("/out", k.format);
        c.frameSize = k.resolution;
        c.frameRate = "12";
        c.sampleRate = "8000";
        const TOutputOptions out = Build(c, Job("/v/a.mp4", k.w0, k.h0));
        SCOPED_TRACE(testing::Message() << k.format << " " << k.resolution);
        EXPECT_EQ(out.TargetPreset, QString(k.format).toLower());
        EXPECT_EQ(out.FrameSize, encoding::ParseFrameSize(k.frameSize));
        EXPECT_EQ(out.TargetNorm, k.norm);
        EXPECT_EQ(out.FrameRate, encoding::ParseFrameRate(k.frameRate));
        EXPECT_EQ(out.SampleRate, k.sampleRate);
        EXPECT_EQ(out.FallbackNorm, "ntsc");
        EXPECT_TRUE(out.OutputFileName.endsWith(k.nameEnd)) << out.OutputFileName.toStdString();
        EXPECT_EQ(PadFilterText(out.Pad), k.filter);
    }
}

// Only the last suffix of the source name is dropped, and a dot in a folder name is ignored. A
// trailing slash on the folder adds no empty part, a name with a leading dot is kept whole, and
// with toFolder off the file lands beside its source.
TEST(OutputProfile, NameBase) {
    const struct {
        bool toFolder;
        const char* folder;
        const char* source;
        const char* name;
    } cases[] = {
        {true, "/out", "/v/clip.mp4", "/out/clip_(new).avi"},
        {true, "/out/", "/v/clip.mp4", "/out/clip_(new).avi"},
        {true, "/out", "/v.d/clip.part.mp4", "/out/clip.part_(new).avi"},
        {true, "/out", "/v.d/clip", "/out/clip_(new).avi"},
        {false, "/out", "/v/clip.mp4", "/v/clip_(new).avi"},
        {false, "/out", "/v.d/clip", "/v.d/clip_(new).avi"},
        {false, "/out", "/v/.clip", "/v/.clip_(new).avi"},
    };
    for (const auto& k : cases) {
        OutputChoices c = Into(k.folder);
        c.toFolder = k.toFolder;
        const TOutputOptions out = Build(c, Job(k.source));
        EXPECT_EQ(out.OutputFileName, k.name) << k.source;
        // The encoder names the file again from the base when it creates it.
        EXPECT_EQ(out.NameBase + "_(new)" + out.FileSuffix, k.name) << k.source;
    }
}

// Counting starts at 1 and skips every taken name. With clip_(new) and clip_(new_1) as files and
// clip_(new_2) as a folder, the next free name is clip_(new_3).
TEST(OutputProfile, FilesOnDiskAreTaken) {
    QTemporaryDir dir;
    const OutputChoices c = Into(dir.path());
    const TList_item job = Job("/v/clip.mp4");
    // Two runs of the same job into the same folder.
    EXPECT_EQ(Build(c, job).OutputFileName, dir.path() + "/clip_(new).avi");
    Touch(dir.filePath("clip_(new).avi"));
    EXPECT_EQ(Build(c, job).OutputFileName, dir.path() + "/clip_(new_1).avi");
    Touch(dir.filePath("clip_(new_1).avi"));
    QDir(dir.path()).mkdir("clip_(new_2).avi");  // a folder of that name blocks it too
    EXPECT_EQ(Build(c, job).OutputFileName, dir.path() + "/clip_(new_3).avi");
    // Another suffix is another name.
    EXPECT_EQ(Build(Into(dir.path(), "DVD"), job).OutputFileName,
              dir.path() + "/clip_(new)_dvd_ntsc.mpg");
}

// clip_(new_1).avi already exists, so the second clip skips it and gets new_2, and the third gets
// new_3. A different base starts again at _(new).
TEST(OutputProfile, NamesGivenEarlierInTheRunAreTaken) {
    QTemporaryDir dir;
    Touch(dir.filePath("clip_(new_1).avi"));
    const OutputChoices c = Into(dir.path() + "/");
    NameRegistry run;
    QStringList names;
    for (const char* source : {"/a/clip.mp4", "/b/clip.mov", "/c/clip.mkv", "/c/other.mkv"})
        names << BuildProfile(c, Job(source), run).output.OutputFileName;
    EXPECT_EQ(names,
              (QStringList{dir.path() + "/clip_(new).avi", dir.path() + "/clip_(new_2).avi",
                           dir.path() + "/clip_(new_3).avi", dir.path() + "/other_(new).avi"}));
    // The registry knows a name however it is spelt.
    EXPECT_TRUE(run.IsTaken(dir.path() + "//./clip_(new).avi"));
    // A new run starts afresh; only the disk remains.
    NameRegistry next;
    // next holds no names yet and the disk has only clip_(new_1), so clip_(new) is free again.
    EXPECT_EQ(BuildProfile(c, Job("/a/clip.mp4"), next).output.OutputFileName,
              dir.path() + "/clip_(new).avi");
}

TEST(OutputProfile, OutputNeverEqualsItsInput) {
    // The source need not exist on disk for the guard to hold.
    NameRegistry run;
    // The third argument is the source path. A candidate that names the same file, even when spelt
    // with sub/.., is skipped as though taken, while a different source leaves _(new) free.
    EXPECT_EQ(ChooseOutputName("/gone/clip", ".avi", "/gone/clip_(new).avi", run),
              "/gone/clip_(new_1).avi");
    EXPECT_EQ(ChooseOutputName("/gone/x", ".avi", "/gone/sub/../x_(new).avi", run),
              "/gone/x_(new_1).avi");
    EXPECT_EQ(ChooseOutputName("/gone/y", ".avi", "/gone/z.avi", run), "/gone/y_(new).avi");
}

namespace {

// Lists ffmpeg's encoders by taking the second word of every line after the dashed separator. The
// separator line itself is not taken, because listing is set only after the check. A failed start,
// a nonzero exit or a run longer than 30 seconds gives an empty set.
QSet<QString> FfmpegEncoders() {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-encoders"});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) return {};
    QSet<QString> names;
    bool listing = false;
    for (const QString& line : QString::fromUtf8(ffmpeg.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.simplified().split(' ');
        if (listing && words.size() >= 2) names.insert(words[1]);
        if (line.trimmed().startsWith("------")) listing = true;
    }
    return names;
}

}  // namespace

// Collects every codec that any format, video and audio choice puts into a profile. Each must be
// present once AvailableEncoder translates it; libfaac and amr_nb become aac, and libx264 stays as
// it is.
TEST(OutputProfile, EveryEncoderNameMapsToOneThisFfmpegHas) {
    const QSet<QString> present = FfmpegEncoders();
    if (present.isEmpty()) GTEST_SKIP() << "ffmpeg not runnable";
    ASSERT_FALSE(present.contains("libfaac"));  // so the mapping is exercised

    // Every encoder any choice can put into a profile, plus the AMR audio the
    // 3GP muxer asks for by default.
    QSet<QString> named{"amr_nb", "libopencore_amrnb"};
    for (const OutputFormat& row : kOutputFormats) {
        for (const char* video : kVideoEncoderItems) {
            for (const char* audio : kAudioEncoderItems) {
                OutputChoices c = Into("/out");
                c.format = row.item;
                c.videoEncoder = video;
                c.audioEncoder = audio;
                const TOutputOptions out = Build(c, Job("/v/a.mp4"));
                if (!out.VideoCodec.isEmpty()) named.insert(out.VideoCodec);
                if (!out.AudioCodec.isEmpty()) named.insert(out.AudioCodec);
            }
        }
    }
    EXPECT_TRUE(named.contains("libfaac"));
    for (const QString& name : named)
        EXPECT_TRUE(present.contains(AvailableEncoder(name)))
            << name.toStdString() << " -> " << AvailableEncoder(name).toStdString();
    EXPECT_EQ(AvailableEncoder("libfaac"), "aac");
    EXPECT_EQ(AvailableEncoder("amr_nb"), "aac");
    EXPECT_EQ(AvailableEncoder("libx264"), "libx264");
}
