/*
 * Builds and checks the encoders for a planned conversion: FindMuxer picks the container, and
 * NewVideoEncoder and NewAudioEncoder fill unopened codec contexts from the source facts and the
 * planned options. Along the way they snap rates, formats and layouts to what each encoder
 * accepts, and OpenEncoder then opens a context. TryOpenEncoders runs the whole sequence as a
 * trial: video context and open, audio context and open, then a container header written into a
 * sink that discards every byte, so a container that refuses the codecs fails here. Each context
 * it makes is freed before it returns.
 */
#include "media/EncodeSetup.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/AvErrorText.h"
#include "media/EncodeRules.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace encoding {

int NormalisedQuarterTurn(int degrees) {
    // Brings any angle into 0..359 (C++ % keeps the sign, hence the +360), then rounds to the
    // nearest multiple of 90; e.g. -100 gives 260, (260+45)/90*90 = 270, returned as -90, and 330
    // gives 375/90*90 = 360, wrapped to 0.
    int d = ((degrees % 360) + 360) % 360;
    d = (d + 45) / 90 * 90 % 360;
    return d == 270 ? -90 : d;
}

const AVOutputFormat* FindMuxer(const TOutputOptions& out) {
    // Container is taken as a short muxer name; otherwise the muxer is guessed from the file
    // name's extension, passed in the local file name encoding.
    if (!out.Container.isEmpty())
        return av_guess_format(out.Container.toLatin1().constData(), nullptr, nullptr);
    return av_guess_format(nullptr, QFile::encodeName(out.OutputFileName).constData(), nullptr);
}

bool ContainerTakesTag(const AVOutputFormat* muxer, const AVCodec* codec, const QString& tag) {
    const QByteArray t = tag.toLatin1();
    // Only a four-character FourCC can be packed; anything else is refused.
    if (t.size() != 4) return false;
    // A muxer with no tag tables is taken to accept any tag.
    if (!muxer->codec_tag) return true;
    // MKTAG puts the first character in the lowest byte; the tag is accepted only when the muxer's
    // tables map it back to this codec's id.
    const unsigned int code = MKTAG(t[0], t[1], t[2], t[3]);
    return av_codec_get_id(muxer->codec_tag, code) == codec->id;
}

const char* X264PresetFor(const QString& presetFile) {
    // The old "libx264-default" preset file held x264's default settings,
    // which are its "medium" preset.
    if (presetFile.isEmpty() || presetFile == QLatin1String("libx264-default")) return "medium";
    // A name that is exactly one of these presets passes through; any other name falls back to
    // medium.
    static const char* const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster",  "fast",
                                           "medium",    "slow",      "slower",   "veryslow"};
    for (const char* p : kPresets)
        if (presetFile == QLatin1String(p)) return p;
    return "medium";
}

namespace {

AVRational SaneSourceRate(const InputFacts& facts) {
    // Variable-rate inputs can report their time base as a rate; a
    // constant-rate output would then repeat every frame many times.
    if (facts.rateNum > 0 && facts.rateDen > 0) {
        const double fps = static_cast<double>(facts.rateNum) / facts.rateDen;
        // Only 1 to 120 frames/s counts as a real rate; e.g. 30000/1001 (29.97) is kept, while a
        // reported 90000/1 falls to 25/1.
        if (fps >= 1 && fps <= 120) return {facts.rateNum, facts.rateDen};
    }
    return {25, 1};
}

AVPixelFormat ChoosePixelFormat(const AVCodec* codec) {
    // Prefers 4:2:0 planar YUV when the encoder lists it, else its first listed format; an encoder
    // that lists none is given 4:2:0.
    if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) return *f;
    return codec->pix_fmts[0];
}

// A context for the encoder named `name` ("video" or "audio" as `kind`),
// or nullptr with *error.
AVCodecContext* NewEncoderContext(const QString& name, const char* kind, QString* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.toLatin1().constData());
    if (!codec) {
        *error = QStringLiteral("This FFmpeg build has no %1 encoder \"%2\"")
                     .arg(QLatin1String(kind), name);
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // On allocation failure c is null, so the caller gets nullptr with the memory error set.
    if (!c) *error = AvErrorText(AVERROR(ENOMEM));
    return c;
}

}  // namespace

AVCodecContext* NewVideoEncoder(const InputFacts& facts, const TOutputOptions& out,
                                const AVOutputFormat* muxer, QString* error) {
    AVCodecContext* c = NewEncoderContext(out.VideoCodec, "video", error);
    if (!c) return nullptr;
    const AVCodec* codec = c->codec;
    const QSize inner = out.FrameSize;
    // The encoder works at the padded canvas size; the picture itself is FrameSize and is placed
    // on the canvas by the pad filter VideoOut builds.
    const QSize canvas = out.Pad.IsSet() ? out.Pad.canvas : inner;
    c->width = canvas.width();
    c->height = canvas.height();
    c->pix_fmt = ChoosePixelFormat(codec);

    // The screened source rate, unless FrameRate replaces it.
    AVRational rate = SaneSourceRate(facts);
    if (out.FrameRate.IsSet()) rate = {out.FrameRate.num, out.FrameRate.den};
    // MPEG-1 and MPEG-2 video take only their eight standard rates (the
    // encoder's list adds unofficial ones it then refuses): the nearest is
    // taken, as for frame sizes.
    static constexpr AVRational kMpegRates[] = {{24000, 1001}, {24, 1}, {25, 1},
                                                {30000, 1001}, {30, 1}, {50, 1},
                                                {60000, 1001}, {60, 1}, {0, 0}};
    const bool mpeg = codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO;
    // The nearest list entry is taken; both lists end with {0,0}, as av_find_nearest_q_idx needs.
    // E.g. 29/1 for MPEG-2 becomes 30000/1001.
    if (const AVRational* rates = mpeg ? kMpegRates : codec->supported_framerates)
        rate = rates[av_find_nearest_q_idx(rate, rates)];
    // av_reduce approximates the rate with numerator and denominator at most 65535; 30000/1001
    // passes unchanged.
    if (codec->id == AV_CODEC_ID_MPEG4 || codec->id == AV_CODEC_ID_H263 ||
        codec->id == AV_CODEC_ID_H263P || codec->id == AV_CODEC_ID_FLV1 ||
        codec->id == AV_CODEC_ID_RV10 || codec->id == AV_CODEC_ID_RV20 ||
        codec->id == AV_CODEC_ID_MSMPEG4V3 || codec->id == AV_CODEC_ID_WMV2) {
        // These keep the time base in 16 bits.
        av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    }
    c->framerate = rate;
    // Timestamps then count frames: frame n has pts n, as VideoOut::SendFrame sets.
    c->time_base = av_inv_q(rate);

    // Display aspect: the chosen one for the whole canvas; else the scaled
    // picture keeps the source's shape on screen, as FFmpeg's scaler does.
    AVRational sar{facts.sarNum, facts.sarDen};
    if (const Ratio dar = out.DisplayAspect; dar.IsSet()) {
        // SAR = DAR x height / width; e.g. 16:9 on a 720x576 canvas gives 9216/6480, reduced to
        // 64/45.
        av_reduce(&sar.num, &sar.den, int64_t{dar.num} * canvas.height(),
                  int64_t{dar.den} * canvas.width(), 65535);
    } else if (inner != facts.uprightSize) {
        const AVRational src = sar.num ? sar : AVRational{1, 1};
        // Scales the source SAR by how the picture's shape changed, an unknown SAR (0) counting as
        // square; e.g. square 1920x1080 scaled to 720x576 gives 576*1920 / (720*1080) = 64/45.
        // When the size is unchanged, the source SAR passes through as is.
        av_reduce(&sar.num, &sar.den, int64_t{src.num} * inner.height() * facts.uprightSize.width(),
                  int64_t{src.den} * inner.width() * facts.uprightSize.height(), 65535);
    }
    c->sample_aspect_ratio = sar;

    // A disc preset, applied after, overrides this bit rate and also sets the rate-control limits,
    // buffer and keyframe interval.
    if (out.VideoBitRate > 0) c->bit_rate = out.VideoBitRate;
    if (const DiscPreset* disc = FindDiscPreset(out.TargetPreset, out.TargetNorm)) {
        c->bit_rate = disc->videoBitRate;
        c->rc_max_rate = disc->maxRate;
        c->rc_min_rate = disc->minRate;
        c->rc_buffer_size = disc->bufferSize;
        c->gop_size = disc->gopSize;
    }
    // Only a four-character tag is packed; a tag of any other length is ignored.
    if (!out.VideoCodecTag.isEmpty() && out.VideoCodecTag.size() == 4) {
        const QByteArray t = out.VideoCodecTag.toLatin1();
        c->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
    }
    // Only the libx264 wrapper gets these private options; other H.264 encoders keep their
    // defaults.
    if (codec->id == AV_CODEC_ID_H264 && QByteArray(codec->name).startsWith("libx264")) {
        av_opt_set(c->priv_data, "preset", X264PresetFor(out.VideoPreset), 0);
        // x264 holds its look-ahead frames at full size: 16 instead of the
        // preset's 40 keeps a 1080p conversion under 400 MB resident.
        av_opt_set_int(c->priv_data, "rc-lookahead", kX264Lookahead, 0);
    }
    // Containers that keep codec setup data in their header need the encoder to emit it as
    // extradata.
    if (muxer->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
}

AVCodecContext* NewAudioEncoder(const InputFacts& facts, const TOutputOptions& out,
                                const AVOutputFormat* muxer, QString* error) {
    // Returns nullptr with *error untouched when there is no audio to write; TryOpenEncoders tells
    // this apart from failure by *error staying empty.
    if (!facts.hasAudio || out.AudioCodec.isEmpty()) return nullptr;
    AVCodecContext* c = NewEncoderContext(out.AudioCodec, "audio", error);
    if (!c) return nullptr;
    const AVCodec* codec = c->codec;
    // The encoder's first listed sample format, else planar float.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;

    // Option, else source, else 44100.
    int rate = out.SampleRate > 0 ? out.SampleRate : facts.sampleRate;
    if (rate <= 0) rate = 44100;
    if (codec->supported_samplerates) {
        // Nearest supported rate from the zero-terminated list, the earlier entry winning ties;
        // e.g. 22050 against {48000, 44100, 32000} gives 32000 (distance 9950).
        int best = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - rate) < std::abs(best - rate)) best = *r;
        rate = best;
    }
    c->sample_rate = rate;
    // Audio timestamps count samples.
    c->time_base = {1, rate};

    int channels = out.Channels > 0 ? out.Channels : facts.channels;
    // Option, else source, else stereo.
    if (channels <= 0) channels = 2;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    if (codec->ch_layouts) {
        // The layout with that many channels, else the fullest one below,
        // else the encoder's first.
        const AVChannelLayout* pick = nullptr;
        // The list ends at an entry with zero channels. E.g. 6 channels against an encoder
        // offering mono and stereo picks stereo; 1 channel against stereo only falls to the first
        // entry.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (l->nb_channels == channels) {
                pick = l;
                break;
            }
            if (l->nb_channels < channels && (!pick || l->nb_channels > pick->nb_channels))
                pick = l;
        }
        if (!pick) pick = codec->ch_layouts;
        // When the count matches, the default layout for that count is kept rather than the
        // encoder's entry.
        if (pick->nb_channels != channels) {
            av_channel_layout_uninit(&layout);
            av_channel_layout_copy(&layout, pick);
        }
    }
    // The local layout is copied into the context and then released on both paths.
    av_channel_layout_copy(&c->ch_layout, &layout);
    av_channel_layout_uninit(&layout);

    if (out.AudioBitRate > 0) c->bit_rate = out.AudioBitRate;
    // A disc preset overrides any audio bit rate given in the options.
    if (const DiscPreset* disc = FindDiscPreset(out.TargetPreset, out.TargetNorm))
        c->bit_rate = disc->audioBitRate;
    if (muxer->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return c;
}

bool OpenEncoder(AVCodecContext* ctx, QString* error) {
    // A failed open clears the codec and the channel layout: the text is
    // made first.
    const AVCodec* codec = ctx->codec;
    const bool video = ctx->codec_type == AVMEDIA_TYPE_VIDEO;
    // E.g. "Cannot open the audio encoder "aac" (48000 Hz, 2 channels, 128000 bit/s)".
    const QString text = QStringLiteral("Cannot open the %1 encoder \"%2\" (%3)")
                             .arg(video ? QStringLiteral("video") : QStringLiteral("audio"),
                                  QString::fromLatin1(codec->name),
                                  video ? QStringLiteral("%1x%2, %3/%4 frames/s")
                                              .arg(ctx->width)
                                              .arg(ctx->height)
                                              .arg(ctx->framerate.num)
                                              .arg(ctx->framerate.den)
                                        : QStringLiteral("%1 Hz, %2 channels, %3 bit/s")
                                              .arg(ctx->sample_rate)
                                              .arg(ctx->ch_layout.nb_channels)
                                              .arg(ctx->bit_rate));
    // Opens with the codec the context was allocated for and no extra options; *error is written
    // only on failure.
    const int r = avcodec_open2(ctx, codec, nullptr);
    if (r >= 0) return true;
    *error = text + QStringLiteral(": ") + AvErrorText(r);
    return false;
}

namespace {

// A seekable output that keeps nothing: the muxer's header goes nowhere.
struct NullSink {
    // Current write offset.
    int64_t position = 0;
    // Highest offset reached, reported for AVSEEK_SIZE and used as the base for SEEK_END.
    int64_t size = 0;
};

int NullWrite(void* opaque, uint8_t*, int size) {
    auto* sink = static_cast<NullSink*>(opaque);
    // Bytes are discarded but counted, and the full count is returned, so every write succeeds.
    sink->position += size;
    sink->size = std::max(sink->size, sink->position);
    return size;
}

int64_t NullSeek(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<NullSink*>(opaque);
    // The force bit is stripped; each seek returns the new position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return sink->size;
        case SEEK_SET:
            return sink->position = offset;
        case SEEK_CUR:
            return sink->position += offset;
        case SEEK_END:
            return sink->position = sink->size + offset;
        default:
            return AVERROR(EINVAL);
    }
}

// Writes the muxer's header for streams of these encoders into nothing:
// the muxer's own refusal of a codec it cannot hold (FLAC in a QuickTime
// file, anything but MP3 in SWF) comes now instead of after the file was
// created.
bool TryWriteHeader(const AVOutputFormat* muxer, AVCodecContext* video, AVCodecContext* audio,
                    QString* error) {
    AVFormatContext* fmt = nullptr;
    // A context for this muxer with no file name; nothing is opened.
    int r = avformat_alloc_output_context2(&fmt, muxer, nullptr, nullptr);
    if (r < 0) {
        *error = AvErrorText(r);
        return false;
    }
    NullSink sink;
    constexpr int kBufferSize = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // Write-only (flag 1) with no read callback; the sink lives on this stack frame and outlives
    // every use of io.
    AVIOContext* io =
        buffer ? avio_alloc_context(buffer, kBufferSize, 1, &sink, nullptr, NullWrite, NullSeek)
               : nullptr;
    r = io ? 0 : AVERROR(ENOMEM);
    // Without a context the buffer is freed here; with one it belongs to io.
    if (!io) av_free(buffer);
    for (AVCodecContext* encoder : {video, audio}) {
        // A missing audio encoder adds no stream; after the first failure the rest are skipped, so
        // r keeps that error.
        if (!encoder || r < 0) continue;
        AVStream* st = avformat_new_stream(fmt, nullptr);
        r = st ? avcodec_parameters_from_context(st->codecpar, encoder) : AVERROR(ENOMEM);
        // The stream time base is a request that the header write may change.
        if (st) st->time_base = encoder->time_base;
    }
    if (r >= 0) {
        fmt->pb = io;
        // With custom IO, libavformat leaves pb for the caller to free, as done below.
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        r = avformat_write_header(fmt, nullptr);
    }
    // pb is detached before fmt is freed, so freeing the context does not touch io.
    fmt->pb = nullptr;
    avformat_free_context(fmt);
    if (io) {
        // The buffer is freed through io, because avio may have replaced the one it was given.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    // The message names the codecs, not the muxer's error code; video is non-null on the only
    // call, from TryOpenEncoders.
    if (r >= 0) return true;
    *error =
        QStringLiteral("The \"%1\" container cannot hold %2 video%3")
            .arg(QString::fromLatin1(muxer->name),
                 QString::fromLatin1(avcodec_get_name(video->codec_id)),
                 audio ? QStringLiteral(" with %1 audio").arg(avcodec_get_name(audio->codec_id))
                       : QString());
    return false;
}

}  // namespace

bool TryOpenEncoders(const InputFacts& facts, const TOutputOptions& out, QString* error) {
    const AVOutputFormat* muxer = FindMuxer(out);
    AVCodecContext* video = NewVideoEncoder(facts, out, muxer, error);
    if (!video) return false;
    AVCodecContext* audio = nullptr;
    // The audio context is made only after video opened, so an error from the video step is never
    // overwritten.
    bool ok = OpenEncoder(video, error);
    if (ok) {
        audio = NewAudioEncoder(facts, out, muxer, error);
        // A null audio context counts as success only while *error is still empty, which needs
        // *error empty on entry.
        ok = audio ? OpenEncoder(audio, error) : error->isEmpty();
    }
    if (ok) ok = TryWriteHeader(muxer, video, audio, error);
    // Both contexts are freed on every path, including the audio one when it was never made.
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    return ok;
}

}  // namespace encoding
