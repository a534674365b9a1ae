#include "media/EncodeMux.h"

#include <QDateTime>
#include <QFile>

#include "media/AvErrorText.h"
#include "media/EncodeRules.h"
#include "media/EncodeSetup.h"

namespace encoding {

Muxer::~Muxer() {
    av_packet_free(&packet_);
    if (fmt_) {
        fmt_->pb = nullptr;  // the file's own
        avformat_free_context(fmt_);
    }
}

QString Muxer::Prepare(const TOutputOptions& out) {
    const AVOutputFormat* muxer = FindMuxer(out);
    if (!muxer) return QStringLiteral("No container for \"%1\"").arg(out.OutputFileName);
    const QByteArray path = QFile::encodeName(out.OutputFileName);
    const int r = avformat_alloc_output_context2(&fmt_, muxer, nullptr, path.constData());
    if (r < 0) return AvErrorText(r);
    packet_ = av_packet_alloc();
    return {};
}

AVStream* Muxer::AddStream(const AVCodecContext* encoder) {
    AVStream* st = avformat_new_stream(fmt_, nullptr);
    if (!st) return nullptr;
    avcodec_parameters_from_context(st->codecpar, encoder);
    st->time_base = encoder->time_base;
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = encoder->framerate;
        st->sample_aspect_ratio = encoder->sample_aspect_ratio;
    }
    return st;
}

QString Muxer::Start(const TOutputOptions& out, const AVDictionary* inputMetadata,
                     const QString& sourcePath) {
    av_dict_copy(&fmt_->metadata, inputMetadata, 0);
    av_dict_set(&fmt_->metadata, "creation_time",
                QDateTime::currentDateTimeUtc()
                    .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"))
                    .toLatin1()
                    .constData(),
                0);
    av_dict_set(&fmt_->metadata, "encoder", nullptr, 0);
    // The muxing delay FFmpeg's command line allows (0.7 s), and for the
    // disc targets their packet size, mux rate and preload.
    fmt_->max_delay = 700000;
    AVDictionary* muxOptions = nullptr;
    if (const DiscPreset* disc = FindDiscPreset(out.TargetPreset, out.TargetNorm)) {
        fmt_->packet_size = disc->packetSize;
        av_dict_set_int(&muxOptions, "muxrate", disc->muxRate / 8 * 8, 0);
        if (disc->muxPreload > 0)
            av_dict_set_int(&muxOptions, "preload",
                            static_cast<int64_t>(disc->muxPreload * AV_TIME_BASE), 0);
    }

    const QString error = file_.Create(out, sourcePath);
    if (!error.isEmpty()) {
        av_dict_free(&muxOptions);
        return error;
    }
    av_freep(&fmt_->url);
    // The file itself, should a muxer open it again by name.
    fmt_->url = av_strdup(QFile::encodeName(file_.TemporaryPath()).constData());
    fmt_->pb = file_.Io();
    fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int r = avformat_write_header(fmt_, &muxOptions);
    av_dict_free(&muxOptions);
    if (r < 0) return QStringLiteral("Cannot start the output file: ") + AvErrorText(r);
    headerWritten_ = true;
    return {};
}

QString Muxer::Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame) {
    int r = avcodec_send_frame(enc, frame);
    if (r < 0 && r != AVERROR_EOF)
        return QStringLiteral("The %1 encoder failed: %2")
            .arg(QString::fromLatin1(enc->codec->name), AvErrorText(r));
    const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
    while ((r = avcodec_receive_packet(enc, packet_)) >= 0) {
        av_packet_rescale_ts(packet_, enc->time_base, st->time_base);
        packet_->stream_index = st->index;
        if (video) ++videoPackets_;
        if (!TimeStampRises(packet_, lastDts_[video ? 0 : 1])) {
            av_packet_unref(packet_);
            continue;
        }
        r = av_interleaved_write_frame(fmt_, packet_);
        if (r < 0) return QStringLiteral("Cannot write the output file: ") + AvErrorText(r);
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        return QStringLiteral("The %1 encoder failed: %2")
            .arg(QString::fromLatin1(enc->codec->name), AvErrorText(r));
    return {};
}

// Whether the muxer takes the packet's decoding time: it must rise (or,
// where the muxer is not strict, at least stay). FLAC's last packet holds no
// data, only the stream header updated, stamped like the packet before it:
// the muxers that read that header take it, a strict one (AVI) would fail
// the whole complete file for it, so there it is left out.
bool Muxer::TimeStampRises(const AVPacket* packet, int64_t& last) const {
    if (packet->dts == AV_NOPTS_VALUE) return true;
    const int64_t least = last + !(fmt_->oformat->flags & AVFMT_TS_NONSTRICT);
    if (packet->size == 0 && last != AV_NOPTS_VALUE && packet->dts < least) return false;
    last = packet->dts;
    return true;
}

QString Muxer::Finish() {
    QString e;
    if (headerWritten_) {
        const int r = av_write_trailer(fmt_);
        if (r < 0) e = QStringLiteral("Cannot finish the output file: ") + AvErrorText(r);
        headerWritten_ = false;
    }
    const QString closeError = file_.Close();
    return e.isEmpty() ? closeError : e;
}

}  // namespace encoding
