/*
 * Builds one conversion task's settings from the output window's choices and the facts the job
 * list stored for one input. BuildProfile fills TOutputOptions in a fixed order: the user's
 * choices first, then the format table's row, which may replace codecs and audio settings, then a
 * disc rule, which overrides those again, then padding, and last the output name. The order
 * matters because later steps read what earlier ones wrote; for example, the disc norm is picked
 * from the frame size already set. NameRegistry is shared across a run, so a name given to one job
 * counts as taken for the next even before any file exists.
 */
#include "conversion/OutputProfile.h"

#include <QFileInfo>
#include <cmath>
#include <numeric>

#include "media/EncodeRules.h"
#include "media/OutputName.h"

namespace {

// Bit rates beyond this many kbit/s are not bit rates but garbage.
constexpr int64_t kMaxKbps = 1000000000;
// These are the rates used when neither the choice nor the job gives a usable one: 200 kbit/s for
// video and 64 kbit/s for audio.
constexpr int64_t kFallbackVideoKbps = 200;
constexpr int64_t kFallbackAudioKbps = 64;
// Flash formats accept only these sample rates. Any other rate left after the choices and the row
// becomes 22050.
constexpr int kFlashSampleRates[] = {11025, 22050, 44100};
constexpr int kFlashFallbackSampleRate = 22050;

struct ChannelItem {
    const char* item;
    int count;
};
// "Keep Original" and any unlisted text match no row, so Channels stays as it was.
constexpr ChannelItem kChannelCounts[] = {{"Mono", 1}, {"Stereo", 2}, {"5.1 Channel Surround", 6}};

// "Auto" and "MPEG4" are absent: they leave the container's own encoder.
struct VideoEncoderItem {
    const char* item;
    const char* codec;
    const char* tag;
    const char* preset;
};
// DivX encodes with mpeg4 under the DIVX tag, and H264 brings its x264 preset. A matched row
// writes all three fields, empty ones included.
constexpr VideoEncoderItem kVideoEncoders[] = {
    {"DivX", "mpeg4", "DIVX", ""},
    {"XviD", "libxvid", "", ""},
    {"H264", "libx264", "", "libx264-default"},
};

struct AudioEncoderItem {
    const char* item;
    const char* codec;
};
// "Auto" and unknown texts match no row, so this step leaves AudioCodec alone.
constexpr AudioEncoderItem kAudioEncoders[] = {
    {"AAC", "libfaac"}, {"AC3", "ac3"}, {"FLAC", "flac"}, {"MP3", "libmp3lame"}};

bool IsKeepOriginal(const QString& choice) {
    return choice == QLatin1String(kKeepOriginal);
}

// Item texts carry their value before the first blank: "640x480 - vga".
QString FirstWord(const QString& text) {
    // A text without a blank, such as "1000x500" from the batch command, is returned whole.
    const int blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

bool ReadInt(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// A choice's kbit/s, 0 when it is "Keep Original" or unreadable.
int64_t ChosenKbps(const QString& choice) {
    if (IsKeepOriginal(choice)) return 0;
    bool ok = false;
    const qlonglong kbps = choice.toLongLong(&ok);
    // Zero, negative, unreadable and too-large values all give 0, so the caller falls back to the
    // source rate; for example, "-5" and "abc" both give 0.
    return ok && kbps > 0 && kbps < kMaxKbps ? kbps : 0;
}

// The source's rate in whole kbit/s, as the job list shows it.
int64_t VideoBitRate(const OutputChoices& choices, const TList_item& job) {
    // A chosen "900" gives 900000 bit/s. Otherwise the source rate is cut to whole kbit/s, so
    // 1234567 becomes 1234000, and a negative or huge rate falls back to 200000.
    if (const int64_t chosen = ChosenKbps(choices.videoBitrate)) return chosen * 1000;
    const int64_t kbps = job.BitRate < 0 ? -1 : job.BitRate / 1000;
    return (kbps >= 0 && kbps < kMaxKbps ? kbps : kFallbackVideoKbps) * 1000;
}

// The source's audio rate rounded to the nearest kbit/s (127999 bit/s is
// 128 kbit/s, not unknown).
int64_t AudioBitRate(const OutputChoices& choices, const TList_item& job) {
    if (const int64_t chosen = ChosenKbps(choices.audioBitrate)) return chosen * 1000;
    // A missing audio stream is read as kNoAudioBitRate first, so it goes through the same range
    // check and rounding as a real rate.
    const int64_t rate = job.AudioBitRate == kNoAudio ? kNoAudioBitRate : job.AudioBitRate;
    if (rate < 0 || rate / 1000 >= kMaxKbps) return kFallbackAudioKbps * 1000;
    // Adding 500 before dividing rounds to the nearest kbit/s: 127999 becomes 128000, while 127499
    // becomes 127000.
    return (rate + 500) / 1000 * 1000;
}

void ApplyVideoEncoder(const QString& choice, TOutputOptions& out) {
    for (const VideoEncoderItem& e : kVideoEncoders) {
        // Every row is tried, and only the row whose item equals the choice writes; "Auto",
        // "MPEG4" and unknown texts change nothing.
        if (choice != QLatin1String(e.item)) continue;
        out.VideoCodec = e.codec;
        out.VideoCodecTag = e.tag;
        out.VideoPreset = e.preset;
    }
}

void ApplyAudioEncoder(const QString& choice, TOutputOptions& out) {
    for (const AudioEncoderItem& e : kAudioEncoders)
        if (choice == QLatin1String(e.item)) out.AudioCodec = e.codec;
}

// A forced encoder takes its tag and preset with it: a DivX tag on an H.264
// or WMV stream, or an x264 preset on another encoder, would be wrong.
void ApplyFormatRow(const OutputFormat& row, TOutputOptions& out) {
    out.Container = row.container;
    // An empty codec text means the row forces no video encoder, so the user's encoder, tag and
    // preset stay.
    if (*row.videoCodec) {
        out.VideoCodec = row.videoCodec;
        out.VideoCodecTag.clear();
        out.VideoPreset = row.videoPreset;
    }
    if (*row.audioCodec) out.AudioCodec = row.audioCodec;
    // A -1 in the row keeps the user's value. The 3GP row forces mono, 8000 Hz, 7400 bit/s and
    // 128x96.
    if (row.channels > 0) out.Channels = row.channels;
    if (row.sampleRate > 0) out.SampleRate = row.sampleRate;
    if (row.audioBitRate > 0) out.AudioBitRate = row.audioBitRate;
    if (*row.frameSize) out.FrameSize = encoding::ParseFrameSize(row.frameSize);
    // This check runs after the row's own sample rate, so it tests the final value: a chosen 48000
    // for FLV becomes 22050, while 44100 stays.
    if (row.flashSampleRates) {
        bool allowed = false;
        for (int rate : kFlashSampleRates) allowed = allowed || out.SampleRate == rate;
        if (!allowed) out.SampleRate = kFlashFallbackSampleRate;
    }
}

// The target preset brings the disc's own codecs; a user encoder choice
// would make a file no player of that disc format reads, so it is dropped.
void ApplyDiscRule(const DiscRule& rule, bool keepSize, TOutputOptions& out) {
    out.TargetPreset = rule.target;
    out.VideoCodec.clear();
    out.VideoCodecTag.clear();
    out.VideoPreset.clear();
    out.AudioCodec.clear();
    // With "Keep Original", the disc's own size is used (VCD 352x240, DVD 720x480), so that size
    // is matched against the norm table.
    if (keepSize) out.FrameSize = encoding::ParseFrameSize(rule.keepFrameSize);
    out.TargetNorm = "auto";
    // A size listed in kDiscNormSizes fixes the norm and overrides the chosen frame rate; for
    // example, DVD at 720x576 gives pal at 25 fps. Any other size keeps "auto" and the chosen
    // rate.
    for (const DiscNormSize& s : kDiscNormSizes) {
        if (out.FrameSize != encoding::ParseFrameSize(s.frameSize)) continue;
        out.TargetNorm = s.norm;
        out.FrameRate = encoding::ParseFrameRate(s.frameRate);
    }
    out.SampleRate = rule.sampleRate;
    out.FallbackNorm = rule.fallbackNorm;
    // The norm goes into the name, so VCD at 352x240 gets "_vcd_ntsc.mpg" and an unmatched size
    // gets "_vcd_auto.mpg". This replaces the suffix BuildProfile took from the format text.
    out.FileSuffix = QString("_%1_%2.mpg").arg(rule.target, out.TargetNorm);
}

void ApplyPadding(const TList_item& job, TOutputOptions& out) {
    // Nothing happens without a parsed frame size. The display aspect is that size divided by its
    // gcd, so 1280x720 gives 16:9, replacing any chosen aspect ratio.
    if (out.FrameSize.isEmpty()) return;
    const int width = out.FrameSize.width(), height = out.FrameSize.height();
    const int divisor = std::gcd(width, height);
    out.DisplayAspect = {width / divisor, height / divisor};
    // When the source size is unknown, only the aspect is set; the full frame size stays and no
    // padding is added.
    if (job.Width <= 0 || job.Height <= 0) return;
    // The proportions of the picture as it is shown, which is how it is
    // converted.
    const bool sideways = (((job.Rotation % 180) + 180) % 180) == 90;
    const FrameFit fit = sideways ? FitIntoFrame(job.Height, job.Width, width, height)
                                  : FitIntoFrame(job.Width, job.Height, width, height);
    // Pad keeps the chosen canvas while FrameSize shrinks to the picture inside it. For example, a
    // 1920x1080 source in 640x480 gives a 640x360 picture with 60 px of padding at the top.
    if (fit.left != 0 || fit.top != 0) out.Pad = {out.FrameSize, QPoint(fit.left, fit.top)};
    if (fit.innerWidth > 0 && fit.innerHeight > 0)
        out.FrameSize = QSize(fit.innerWidth, fit.innerHeight);
}

// Strips the file name's last extension; a name whose only dot leads it
// (".clip") has none.
QString WithoutExtension(const QString& path) {
    // The dot must come after the first character of the last path part: "/a.b/clip" stays whole,
    // "/x/.clip" stays whole, and "/x/a.mp4" becomes "/x/a".
    const int nameStart = path.lastIndexOf('/') + 1;
    const int dot = path.lastIndexOf('.');
    return dot > nameStart ? path.left(dot) : path;
}

QString NameBase(const OutputChoices& choices, const QString& sourcePath) {
    // "Original Image Folder(s)" mode keeps the source's folder. Otherwise only the file name goes
    // into the chosen folder, with a slash added when it is missing.
    if (!choices.toFolder) return WithoutExtension(sourcePath);
    QString folder = choices.folder;
    if (!folder.endsWith('/')) folder += '/';
    return folder + WithoutExtension(sourcePath.mid(sourcePath.lastIndexOf('/') + 1));
}

}  // namespace

bool NameRegistry::IsTaken(const QString& path) const {
    // given_ holds normalised paths, so a lookup normalises the same way. isSymLink catches a link
    // whose target is gone, which QFileInfo::exists reports as absent.
    if (given_.contains(NormalisedPath(path))) return true;
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void NameRegistry::Claim(const QString& path) {
    given_.insert(NormalisedPath(path));
}

QString ChooseOutputName(const QString& base, const QString& suffix, const QString& sourcePath,
                         NameRegistry& taken) {
    // The callback checks and claims in one step, so the returned name is already in the registry
    // when the next job is named.
    return ClaimOutputName(base, suffix, sourcePath, [&](const QString& name) {
        if (taken.IsTaken(name)) return NameTry::Taken;
        taken.Claim(name);
        return NameTry::Claimed;
    });
}

FrameFit FitIntoFrame(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight) {
    // If any size is not positive, the full frame is returned with no padding.
    FrameFit fit{frameWidth, frameHeight, 0, 0};
    if (sourceWidth <= 0 || sourceHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return fit;
    // std::nearbyint rounds halves to the even neighbour; integer division
    // truncates, keeping each side's padding even.
    const double aspect = static_cast<double>(sourceWidth) / sourceHeight;
    const auto round = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    const auto pillarbox = [&](int pictureWidth) {
        // The spare width is halved for each side, then halved and doubled again to make it even:
        // 250 px spare gives left 124 and an inner width of frameWidth minus 248.
        fit.left = 2 * ((frameWidth - pictureWidth) / 2 / 2);
        fit.innerWidth = frameWidth - 2 * fit.left;
    };
    const auto letterbox = [&](int pictureHeight) {
        fit.top = 2 * ((frameHeight - pictureHeight) / 2 / 2);
        fit.innerHeight = frameHeight - 2 * fit.top;
    };
    // Landscape sources first try the full frame width and switch to the full height if the result
    // is too tall. Portrait and square sources try the full height first; for example, 500x500 in
    // 640x480 gives a 480 px picture with 80 px of padding on each side.
    if (sourceWidth > sourceHeight) {
        const int t = round(frameWidth / aspect);
        if (t > frameHeight)
            pillarbox(round(frameHeight * aspect));
        else
            letterbox(t);
    } else {
        const int t = round(frameHeight * aspect);
        if (t > frameWidth)
            letterbox(round(frameWidth / aspect));
        else
            pillarbox(t);
    }
    return fit;
}

Profile BuildProfile(const OutputChoices& choices, const TList_item& job, NameRegistry& taken) {
    Profile profile;
    profile.input.SourcePath = job.SourcePath;
    profile.input.InputFormat = job.InputFormat;
    TOutputOptions& out = profile.output;

    // The format text's first word, lower-cased, is the default suffix, so "AVI  (*.avi) ..."
    // gives ".avi". A disc rule replaces it.
    out.FileSuffix = "." + FirstWord(choices.format).toLower();
    for (const ChannelItem& c : kChannelCounts)
        if (choices.channels == QLatin1String(c.item)) out.Channels = c.count;
    int number = 0;
    // number is reused for both fields. "Keep Original" does not parse, so the field stays unset.
    // Volume accepts 0, but the sample rate must be positive.
    if (ReadInt(choices.sampleRate, number) && number > 0) out.SampleRate = number;
    if (ReadInt(choices.volume, number) && number >= 0) out.Volume = number;
    if (!IsKeepOriginal(choices.frameSize))
        out.FrameSize = encoding::ParseFrameSize(FirstWord(choices.frameSize));
    if (!IsKeepOriginal(choices.frameRate))
        out.FrameRate = encoding::ParseFrameRate(choices.frameRate);
    // Any aspect other than "Auto" is parsed here, but ApplyPadding replaces it whenever a frame
    // size is chosen.
    if (choices.aspectRatio != QLatin1String(kAuto))
        out.DisplayAspect = encoding::ParseAspect(choices.aspectRatio);
    out.VideoBitRate = VideoBitRate(choices, job);
    out.AudioBitRate = AudioBitRate(choices, job);
    ApplyVideoEncoder(choices.videoEncoder, out);
    ApplyAudioEncoder(choices.audioEncoder, out);
    out.VideoInputHook = true;

    // The row comes after the user's choices so its forced values win. A format text not in the
    // table skips both the row and the disc rule and keeps the first-word suffix.
    if (const OutputFormat* row = FindOutputFormat(choices.format)) {
        ApplyFormatRow(*row, out);
        if (const DiscRule* rule = FindDiscRule(row->disc))
            ApplyDiscRule(*rule, IsKeepOriginal(choices.frameSize), out);
    }

    out.Timestamp = "now";
    out.DiscardSubtitles = true;
    // Padding comes after the disc rule, so it sees the final frame size. With "Keep Original",
    // neither padding nor the gcd aspect is applied.
    if (!IsKeepOriginal(choices.frameSize)) ApplyPadding(job, out);

    out.NameBase = NameBase(choices, job.SourcePath);
    // The name uses the final suffix, so disc outputs carry their norm, and the claim in the
    // registry keeps the next job from getting the same name.
    out.OutputFileName = ChooseOutputName(out.NameBase, out.FileSuffix, job.SourcePath, taken);
    out.HookPictureDepth = 32;
    return profile;
}
