// Checking a task's settings before it runs: everything that can be known
// without decoding a frame is decided here, so that a task which plans well
// fails only on what its input holds.

#include <QFileInfo>

#include <cmath>

#include "media/Decoder.h"
#include "media/EncodeJob.h"
#include "media/EncodeRules.h"
#include "media/EncodeSetup.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoding {

bool ReadInputFacts(const TInputOptions& input, InputFacts* facts, QString* error) {
    Decoder decoder;
    decoder.SetThreadCount(1);
    if (!decoder.Open(input.SourcePath)) {
        *error = decoder.ErrorText();
        return false;
    }
    const MediaVideoFacts& v = decoder.Video();
    facts->rotation = v.rotation;
    const bool sideways = std::abs(NormalisedQuarterTurn(v.rotation)) == 90;
    facts->uprightSize = sideways ? QSize(v.height, v.width) : QSize(v.width, v.height);
    facts->sarNum = sideways ? v.sampleAspectDen : v.sampleAspectNum;
    facts->sarDen = sideways ? v.sampleAspectNum : v.sampleAspectDen;
    if (facts->sarNum <= 0 || facts->sarDen <= 0) facts->sarNum = 0, facts->sarDen = 1;
    facts->rateNum = v.frameRateNum;
    facts->rateDen = v.frameRateDen;
    facts->duration = decoder.File().duration;
    facts->hasAudio = decoder.Audio().streamIndex >= 0;
    facts->channels = std::max(0, decoder.Audio().channels);
    facts->sampleRate = std::max(0, decoder.Audio().sampleRate);
    if (facts->uprightSize.isEmpty()) {
        *error = input.SourcePath + QStringLiteral(": the video stream has no picture size");
        return false;
    }
    return true;
}

namespace {

int EvenDown(double v) {
    return std::max(2, static_cast<int>(v) & ~1);
}

// Whether the container can hold the codec: FFmpeg's answer where it has
// one, else the rules for the muxers that give none. Muxers that check in
// their header only are asked when the encoders are tried.
bool Holds(const AVOutputFormat* muxer, const AVCodec* codec) {
    const int answer = avformat_query_codec(muxer, codec->id, FF_COMPLIANCE_NORMAL);
    if (answer >= 0) return answer == 1;
    return MuxerCarries(QString::fromLatin1(muxer->name),
                        QString::fromLatin1(avcodec_get_name(codec->id)));
}

}  // namespace

bool PlanOutput(const InputFacts& facts, TOutputOptions* out, QString* error) {
    const QFileInfo target(out->OutputFileName);
    if (out->OutputFileName.isEmpty()) {
        *error = QStringLiteral("No output file name");
        return false;
    }

    // Disc targets: the preset decides container and codecs; "auto" takes
    // its norm from the frame rate the output will have.
    if (!out->TargetPreset.isEmpty()) {
        QString norm = out->TargetNorm;
        if (norm.isEmpty() || norm == QLatin1String("auto")) {
            Ratio r = out->FrameRate;
            if (!r.IsSet()) r = {facts.rateNum, facts.rateDen};
            const double fps = r.den ? static_cast<double>(r.num) / r.den : 0.0;
            norm = DecideNorm(fps, out->FallbackNorm);
        }
        const DiscPreset* preset = FindDiscPreset(out->TargetPreset, norm);
        if (!preset) {
            *error = QStringLiteral("Unknown target \"%1\"").arg(out->TargetPreset);
            return false;
        }
        out->TargetNorm = norm;
        out->Container = QString::fromLatin1(preset->muxer);
        out->VideoCodec = QString::fromLatin1(preset->videoCodec);
        out->AudioCodec = QString::fromLatin1(preset->audioCodec);
        out->VideoCodecTag.clear();
        out->VideoPreset.clear();
        if (out->FrameSize.isEmpty()) out->FrameSize = QSize(preset->width, preset->height);
        if (!out->FrameRate.IsSet()) out->FrameRate = {preset->rateNum, preset->rateDen};
        if (out->SampleRate <= 0) out->SampleRate = preset->sampleRate;
        if (out->Channels <= 0) out->Channels = preset->channels;
        out->VideoBitRate = preset->videoBitRate;
        out->AudioBitRate = preset->audioBitRate;
    }

    const AVOutputFormat* muxer = FindMuxer(*out);
    if (!muxer) {
        *error =
            out->Container.isEmpty()
                ? QStringLiteral("No container format for \"%1\"").arg(target.fileName())
                : QStringLiteral("This FFmpeg build has no \"%1\" container").arg(out->Container);
        return false;
    }
    out->Container = QString::fromLatin1(muxer->name);

    // Codecs: the chosen ones, else the container's defaults; an encoder
    // this FFmpeg build lacks gives way to its stand-in.
    if (out->VideoCodec.isEmpty() && muxer->video_codec != AV_CODEC_ID_NONE &&
        !avcodec_find_encoder(muxer->video_codec))
        out->VideoCodec =
            AvailableEncoder(QString::fromLatin1(avcodec_get_name(muxer->video_codec)));
    if (out->AudioCodec.isEmpty() && muxer->audio_codec != AV_CODEC_ID_NONE &&
        !avcodec_find_encoder(muxer->audio_codec))
        out->AudioCodec =
            AvailableEncoder(QString::fromLatin1(avcodec_get_name(muxer->audio_codec)));
    if (!out->VideoCodec.isEmpty()) out->VideoCodec = AvailableEncoder(out->VideoCodec);
    if (!out->AudioCodec.isEmpty()) out->AudioCodec = AvailableEncoder(out->AudioCodec);
    const AVCodec* video =
        out->VideoCodec.isEmpty()
            ? avcodec_find_encoder(muxer->video_codec)
            : avcodec_find_encoder_by_name(out->VideoCodec.toLatin1().constData());
    if (!video || video->type != AVMEDIA_TYPE_VIDEO) {
        *error = out->VideoCodec.isEmpty()
                     ? QStringLiteral("The \"%1\" container has no video encoder").arg(muxer->name)
                     : QStringLiteral("This FFmpeg build has no video encoder \"%1\"")
                           .arg(out->VideoCodec);
        return false;
    }
    out->VideoCodec = QString::fromLatin1(video->name);
    if (!Holds(muxer, video)) {
        *error = QStringLiteral("The \"%1\" container cannot hold %2 video")
                     .arg(muxer->name, avcodec_get_name(video->id));
        return false;
    }
    if (!facts.hasAudio) {
        out->AudioCodec.clear();
    } else {
        const AVCodec* audio =
            out->AudioCodec.isEmpty()
                ? (muxer->audio_codec == AV_CODEC_ID_NONE
                       ? nullptr
                       : avcodec_find_encoder(muxer->audio_codec))
                : avcodec_find_encoder_by_name(out->AudioCodec.toLatin1().constData());
        if (!audio && !out->AudioCodec.isEmpty()) {
            *error = QStringLiteral("This FFmpeg build has no audio encoder \"%1\"")
                         .arg(out->AudioCodec);
            return false;
        }
        if (audio && !Holds(muxer, audio)) {
            *error = QStringLiteral("The \"%1\" container cannot hold %2 audio")
                         .arg(muxer->name, avcodec_get_name(audio->id));
            return false;
        }
        out->AudioCodec = audio ? QString::fromLatin1(audio->name) : QString();
    }
    // A FourCC the container does not know for the codec would make the
    // muxer refuse the file; the codec's own tag is written instead.
    if (!out->VideoCodecTag.isEmpty() && !ContainerTakesTag(muxer, video, out->VideoCodecTag))
        out->VideoCodecTag.clear();

    // Frame size: inner picture, then the padded canvas, then what the
    // encoder accepts.
    QSize inner = out->FrameSize.isEmpty() ? facts.uprightSize : out->FrameSize;
    Padding& pad = out->Pad;
    const QSize canvas = pad.IsSet() ? pad.canvas : inner;
    if (canvas.width() > kMaxFrameSide || canvas.height() > kMaxFrameSide) {
        *error = QStringLiteral("The frame size %1x%2 is larger than %3 x %3")
                     .arg(canvas.width())
                     .arg(canvas.height())
                     .arg(kMaxFrameSide);
        return false;
    }
    const QSize accepted = AcceptedFrameSize(out->VideoCodec, canvas);
    if (accepted != canvas) {
        if (pad.IsSet()) {
            const double sx = static_cast<double>(accepted.width()) / canvas.width();
            const double sy = static_cast<double>(accepted.height()) / canvas.height();
            inner = QSize(std::min(accepted.width(), EvenDown(inner.width() * sx + 0.5)),
                          std::min(accepted.height(), EvenDown(inner.height() * sy + 0.5)));
            pad = {accepted, QPoint(((accepted.width() - inner.width()) / 2) & ~1,
                                    ((accepted.height() - inner.height()) / 2) & ~1)};
        } else {
            inner = accepted;
        }
    }
    if (pad.IsSet() && (pad.picture.x() < 0 || pad.picture.y() < 0 ||
                        pad.picture.x() + inner.width() > pad.canvas.width() ||
                        pad.picture.y() + inner.height() > pad.canvas.height())) {
        *error = QStringLiteral("The padding \"%1\" is smaller than the picture %2x%3")
                     .arg(PadFilterText(pad))
                     .arg(inner.width())
                     .arg(inner.height());
        return false;
    }
    out->FrameSize = inner;
    if (!out->FrameRate.IsSet()) out->FrameRate = {};
    if (!out->DisplayAspect.IsSet()) out->DisplayAspect = {};

    // Open the encoders once with these settings: what the library refuses
    // is refused now, when the task is created, not after the run began.
    return TryOpenEncoders(facts, *out, error);
}

}  // namespace encoding
