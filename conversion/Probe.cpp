#include "conversion/Probe.h"

#include "conversion/ShortenPath.h"
#include "media/Decoder.h"
#include "media/MediaTexts.h"
#include "media/UprightFrame.h"

namespace {

// A one-frame source, such as a still picture read as video, lasts one 25 fps
// frame: 40 whole milliseconds.
constexpr int64_t kOneFrame = 40000;
constexpr int kShortPathLimit = 45;

// The decoder's complaint without the path it begins with, as a reason.
QString NotRecognised(const QString& path, QString error) {
    const QString prefix = path + QStringLiteral(": ");
    if (error.startsWith(prefix)) error.remove(0, prefix.size());
    if (!error.isEmpty()) error[0] = error[0].toLower();
    return QStringLiteral("not recognised: ") + error;
}

}  // namespace

ProbeResult ProbeVideoFile(const QString& path) {
    return ProbeNamedVideoFile(path, path);
}

ProbeResult ProbeNamedVideoFile(const QString& path, const QString& name, ProbeExtent extent) {
    Decoder decoder;
    decoder.SetThreadCount(1);  // probes run one per pool thread
    if (!decoder.Open(path)) return {std::nullopt, NotRecognised(path, decoder.ErrorText())};
    if (!decoder.DecodeNextFrame()) return {std::nullopt, QLatin1String(kNoVideoPicture)};
    const MediaFileFacts& file = decoder.File();
    if (file.duration / 1000 == kOneFrame / 1000)
        return {std::nullopt, QLatin1String(kOneFramePicture)};
    // The thumbnail shows the second picture: the first is often black. A
    // file without one and without a longer duration is a still picture
    // too (picture demuxers report no duration at all). Without a thumbnail
    // a longer duration tells enough, and a conversion's probe of a large
    // picture saves decoding one.
    const bool second = (extent == ProbeExtent::WithThumbnail || file.duration <= kOneFrame) &&
                        decoder.DecodeNextFrame();
    if (!second && file.duration <= kOneFrame)
        return {std::nullopt, QLatin1String(kOneFramePicture)};

    const MediaVideoFacts& video = decoder.Video();
    const MediaAudioFacts& audio = decoder.Audio();
    const QString info = decoder.InformationText();
    TList_item job;
    job.SourcePath = name;
    job.ShortPath = ShortenPath(job.SourcePath, kShortPathLimit);
    job.FileSize = file.size;
    job.VideoCodecText = StreamCodecText(info, QStringLiteral("Video: "));
    job.AudioCodecText = StreamCodecText(info, QStringLiteral("Audio: "));
    job.Width = video.width;
    job.Height = video.height;
    job.Rotation = video.rotation;
    job.SampleAspectNum = video.sampleAspectNum;
    job.SampleAspectDen = video.sampleAspectDen;
    job.Duration = file.duration;
    job.BitRate = file.bitRate >= 1 ? file.bitRate : kUnknownBitRate;
    job.AudioBitRate = audio.streamIndex < 0 ? kNoAudio : audio.bitRate;
    job.FrameRateNum = video.frameRateNum;
    job.FrameRateDen = video.frameRateDen;

    // The thumbnail is the picture as the player shows it: upright, with
    // its sample aspect.
    if (second && extent == ProbeExtent::WithThumbnail) {
        const QImage upright = UprightFrame(decoder.CopyFrame(), video.rotation);
        job.Thumbnail =
            MakeThumbnail(upright, DisplaySize(upright.size(), video.rotation,
                                               video.sampleAspectNum, video.sampleAspectDen));
    }
    return {std::move(job), QString()};
}
