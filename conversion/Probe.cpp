#include "conversion/Probe.h"

#include "conversion/ShortenPath.h"
#include "media/Decoder.h"

namespace {

// A one-frame source, such as a still picture read as video, lasts exactly
// one 25 fps frame.
const QString kStillDuration = QStringLiteral("00:00:00.040");
constexpr int64_t kOneFrame = 40000;
constexpr int kShortPathLimit = 45;

}  // namespace

ProbeResult ProbeVideoFile(const QString& path) {
    Decoder decoder;
    decoder.SetThreadCount(1);  // probes run one per pool thread
    if (!decoder.Open(path)) return {std::nullopt, decoder.ErrorText()};
    if (!decoder.DecodeNextFrame()) return {std::nullopt, QStringLiteral("no video picture")};
    const MediaFileFacts& file = decoder.File();
    const QString duration = DurationText(file.duration);
    if (duration == kStillDuration) return {std::nullopt, QStringLiteral("a single still picture")};
    // The thumbnail shows the second picture: the first is often black. A
    // file without one and without a longer duration is a still picture
    // too (picture demuxers report no duration at all).
    const bool second = decoder.DecodeNextFrame();
    if (!second && file.duration <= kOneFrame)
        return {std::nullopt, QStringLiteral("a single still picture")};

    const MediaVideoFacts& video = decoder.Video();
    const MediaAudioFacts& audio = decoder.Audio();
    const QString info = decoder.InformationText();
    TList_item job;
    job.SourcePath = path;
    job.ShortPath = ShortenPath(path, kShortPathLimit);
    job.DurationText = duration.left(8);
    job.SizeText = FileSizeText(file.size).toUpper();
    job.VideoCodecText = StreamCodecText(info, QStringLiteral("Video: "));
    job.AudioCodecText = StreamCodecText(info, QStringLiteral("Audio: "));
    job.Width = video.width;
    job.Height = video.height;
    job.Rotation = video.rotation;
    job.Duration = file.duration;
    job.BitRateText = file.bitRate >= 1 ? QString::number(file.bitRate / 1000) : QString();
    // Without an audio stream the rate reads as negative and the job keeps
    // the usual 128 kbit/s, the output profiles' fallback.
    job.AudioBitRateText = audio.streamIndex < 0 ? QStringLiteral("128") : AudioBitRateText(audio.bitRate);
    job.FrameRateText = FrameRateText(video.frameRateNum, video.frameRateDen);

    if (second) job.Thumbnail = MakeThumbnail(decoder.CopyFrame());
    return {std::move(job), QString()};
}
