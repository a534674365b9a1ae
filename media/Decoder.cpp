#include "media/Decoder.h"
#include "media/AvErrorText.h"
#include "media/FrameConvert.h"
#include "media/InputFile.h"
#include "media/MediaTexts.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Decode errors in a row after which the rest of the stream is given up.
constexpr int kMaxDecodeErrorsInRow = 100;

// After a seek lands later than its target (a coarse index), the seek is
// repeated this much earlier, doubling each time, before falling back to the
// start of the file.
constexpr int64_t kSeekBackStep = AV_TIME_BASE;
constexpr int kSeekRetries = 4;

// FFmpeg's own one-line codec description of a stream.
QString CodecDescription(const AVStream* st) {
    AVCodecContext* ctx = avcodec_alloc_context3(nullptr);
    if (!ctx) return {};
    QString text;
    if (avcodec_parameters_to_context(ctx, st->codecpar) >= 0) {
        // The same buffer size as FFmpeg's stream dump, so long descriptions
        // are cut where ffprobe cuts them.
        char buf[256] = {};
        avcodec_string(buf, sizeof buf, ctx, 0);
        text = QString::fromUtf8(buf);
    }
    avcodec_free_context(&ctx);
    return text;
}

// Rates as FFmpeg's stream dump prints them ("25 fps", "29.97 fps", "1k tbn").
QString RateText(double value, const char* unit) {
    const uint64_t hundredths = static_cast<uint64_t>(std::lrint(value * 100));
    if (!hundredths) return QString::asprintf("%1.4f %s", value, unit);
    if (hundredths % 100) return QString::asprintf("%3.2f %s", value, unit);
    if (hundredths % (100 * 1000)) return QString::asprintf("%1.0f %s", value, unit);
    return QString::asprintf("%1.0fk %s", value / 1000, unit);
}

// One stream line of the information text, laid out as FFmpeg's stream dump
// (without its metadata and disposition parts).
QString StreamLine(const AVFormatContext* fmt, unsigned index) {
    const AVStream* st = fmt->streams[index];
    QString line = QStringLiteral("Stream #0:%1").arg(index);
    if (fmt->iformat->flags & AVFMT_SHOW_IDS) line += QString::asprintf("[0x%x]", st->id);
    if (const AVDictionaryEntry* lang = av_dict_get(st->metadata, "language", nullptr, 0))
        line += QStringLiteral("(%1)").arg(QString::fromUtf8(lang->value));
    line += QStringLiteral(": ") + CodecDescription(st);

    const AVCodecParameters* par = st->codecpar;
    if (st->sample_aspect_ratio.num &&
        av_cmp_q(st->sample_aspect_ratio, par->sample_aspect_ratio)) {
        AVRational dar;
        av_reduce(&dar.num, &dar.den, par->width * int64_t{st->sample_aspect_ratio.num},
                  par->height * int64_t{st->sample_aspect_ratio.den}, 1024 * 1024);
        line += QString::asprintf(", SAR %d:%d DAR %d:%d", st->sample_aspect_ratio.num,
                                  st->sample_aspect_ratio.den, dar.num, dar.den);
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        QStringList rates;
        if (st->avg_frame_rate.num && st->avg_frame_rate.den)
            rates << RateText(av_q2d(st->avg_frame_rate), "fps");
        if (st->r_frame_rate.num && st->r_frame_rate.den)
            rates << RateText(av_q2d(st->r_frame_rate), "tbr");
        if (st->time_base.num && st->time_base.den)
            rates << RateText(1 / av_q2d(st->time_base), "tbn");
        if (!rates.isEmpty()) line += QStringLiteral(", ") + rates.join(QStringLiteral(", "));
    }
    return line;
}

}  // namespace

struct Decoder::State {
    int threadCount = 0;
    QString error;

    media::InputFile input;
    AVFormatContext* fmt = nullptr;  // input's
    AVCodecContext* codec = nullptr;
    AVStream* video = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* current = nullptr;  // the held frame (empty when none)
    AVFrame* pending = nullptr;  // decoded past a seek target, returned next
    AVFrame* scratch = nullptr;
    int64_t currentTime = -1;
    int64_t pendingTime = -1;
    int64_t lastDecodedTime = -1;  // for frames without a timestamp
    int64_t startTime = 0;         // microseconds; time 0 of the frame times
    int64_t frameDuration = 0;     // microseconds, from the frame rate
    bool draining = false;
    bool atEnd = false;

    MediaFileFacts file;
    MediaVideoFacts videoFacts;
    MediaAudioFacts audio;
    QString information;

    // Colour conversion for CopyFrame.
    mutable media::RgbConverter rgb;

    ~State() { Release(); }

    void Release() {
        av_frame_free(&current);
        av_frame_free(&pending);
        av_frame_free(&scratch);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        input.Close();
        fmt = nullptr;
        video = nullptr;
        currentTime = pendingTime = lastDecodedTime = -1;
        draining = atEnd = false;
        file = {};
        videoFacts = {};
        audio = {};
        information.clear();
    }

    bool Fail(const QString& text) {
        const QString path = file.path;
        Release();
        error = path.isEmpty() ? text : path + QStringLiteral(": ") + text;
        return false;
    }

    bool Open(const QString& path);
    void ReadFacts();
    int64_t TimeOf(const AVFrame* frame);
    bool ReadFrame(AVFrame* out);
    void ResetDecoding();
    bool SeekDemuxer(int64_t microseconds);
    bool SeekToStart();
    // Back to the start with the first frame decoded into `pending`, so that
    // it comes next; false when no frame can be decoded.
    bool RestartWithFirstFrame();
    // Decodes forward from where the demuxer stands, holding the last frame
    // not after the target and keeping the one after it in `pending`. Unless
    // `fromStart`, a first frame already past the target is refused.
    enum class Landing { Held, TooLate, Nothing };
    Landing DecodeUpTo(int64_t target, bool fromStart);
};

bool Decoder::State::Open(const QString& path) {
    Release();
    error.clear();
    file.path = path;

    packet = av_packet_alloc();
    current = av_frame_alloc();
    pending = av_frame_alloc();
    scratch = av_frame_alloc();
    if (!packet || !current || !pending || !scratch) return Fail(AvErrorText(AVERROR(ENOMEM)));
    if (!input.Open(path)) return Fail(input.Error());
    fmt = input.Format();

    const AVCodec* decoder = nullptr;
    int r = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (r == AVERROR_STREAM_NOT_FOUND) return Fail(QStringLiteral("No video stream"));
    if (r < 0 || !decoder)
        return Fail(QStringLiteral("No decoder for the video stream (%1)")
                        .arg(QString::fromUtf8(avcodec_get_name(
                            r >= 0 ? fmt->streams[r]->codecpar->codec_id : AV_CODEC_ID_NONE))));
    video = fmt->streams[r];

    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail(AvErrorText(AVERROR(ENOMEM)));
    r = avcodec_parameters_to_context(codec, video->codecpar);
    if (r < 0) return Fail(AvErrorText(r));
    codec->pkt_timebase = video->time_base;
    codec->thread_count = threadCount;
    codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    r = avcodec_open2(codec, decoder, nullptr);
    if (r < 0) return Fail(QStringLiteral("Cannot open the video decoder: ") + AvErrorText(r));

    ReadFacts();

    // Only the video stream's packets are wanted from here on.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i] != video) fmt->streams[i]->discard = AVDISCARD_ALL;
    return true;
}

void Decoder::State::ReadFacts() {
    file.duration = fmt->duration == AV_NOPTS_VALUE || fmt->duration < 0 ? -1 : fmt->duration;
    file.size = fmt->pb ? avio_size(fmt->pb) : -1;
    if (file.size < 0) {
        struct stat info;
        if (::stat(QFile::encodeName(file.path).constData(), &info) == 0) file.size = info.st_size;
    }
    file.bitRate = fmt->bit_rate > 0 ? fmt->bit_rate : 0;

    const AVCodecParameters* par = video->codecpar;
    videoFacts.streamIndex = video->index;
    videoFacts.width = par->width;
    videoFacts.height = par->height;
    const AVRational rate = av_guess_frame_rate(fmt, video, nullptr);
    videoFacts.frameRateNum = rate.num;
    videoFacts.frameRateDen = rate.den;
    const AVRational sar = av_guess_sample_aspect_ratio(fmt, video, nullptr);
    videoFacts.sampleAspectNum = sar.num;
    videoFacts.sampleAspectDen = sar.num ? sar.den : 1;
    size_t matrixSize = 0;
    const uint8_t* matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrix && matrixSize >= 9 * sizeof(int32_t)) {
        const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(degrees)) videoFacts.rotation = static_cast<int>(std::lround(degrees));
    }
    videoFacts.description = CodecDescription(video);
    frameDuration = rate.num > 0 && rate.den > 0 ? av_rescale(AV_TIME_BASE, rate.den, rate.num) : 0;

    const int audioIndex =
        av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, video->index, nullptr, 0);
    if (audioIndex >= 0) {
        const AVStream* st = fmt->streams[audioIndex];
        audio.streamIndex = audioIndex;
        audio.bitRate = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : 0;
        audio.sampleRate = st->codecpar->sample_rate;
        audio.channels = st->codecpar->ch_layout.nb_channels;
        audio.description = CodecDescription(st);
    }

    // Frame times count from the video stream's start, so the first picture
    // is at 0 even when an audio stream starts a little earlier (encoder
    // delay); the container's start stands in when the stream has none.
    if (video->start_time != AV_NOPTS_VALUE)
        startTime = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
    else if (fmt->start_time != AV_NOPTS_VALUE)
        startTime = fmt->start_time;
    else
        startTime = 0;

    QStringList lines;
    lines << QStringLiteral("File Name: ") + file.path
          << QStringLiteral("File Size: ") + FileSizeText(file.size)
          << QStringLiteral("Duration: ") + DurationText(file.duration)
          << QStringLiteral("Bit Rate: ") + BitRateText(file.bitRate);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) lines << StreamLine(fmt, i);
    information = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int64_t Decoder::State::TimeOf(const AVFrame* frame) {
    int64_t t;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        t = av_rescale_q(frame->best_effort_timestamp, video->time_base, AV_TIME_BASE_Q) -
            startTime;
    else
        t = lastDecodedTime < 0 ? 0 : lastDecodedTime + frameDuration;
    // A negative time means "no frame" to the callers; a frame stamped
    // before the start counts as the start.
    if (t < 0) t = 0;
    lastDecodedTime = t;
    return t;
}

// Decodes the next video picture into `out`; false at the end of the stream
// (after draining the decoder), which also sets atEnd.
bool Decoder::State::ReadFrame(AVFrame* out) {
    int errorsInRow = 0;
    for (;;) {
        int r = avcodec_receive_frame(codec, out);
        if (r == 0) return true;
        if (r == AVERROR_EOF) break;
        if (r != AVERROR(EAGAIN)) {
            // A broken picture: skip it, as the command-line tools do.
            if (++errorsInRow > kMaxDecodeErrorsInRow) break;
            continue;
        }
        if (draining) break;  // nothing more will come
        r = av_read_frame(fmt, packet);
        if (r < 0) {
            // End of file or a read error: flush the pictures still inside.
            avcodec_send_packet(codec, nullptr);
            draining = true;
            continue;
        }
        if (packet->stream_index == video->index) {
            if (avcodec_send_packet(codec, packet) < 0 && ++errorsInRow > kMaxDecodeErrorsInRow) {
                av_packet_unref(packet);
                break;
            }
        }
        av_packet_unref(packet);
    }
    atEnd = true;
    return false;
}

void Decoder::State::ResetDecoding() {
    avcodec_flush_buffers(codec);
    av_frame_unref(current);
    av_frame_unref(pending);
    currentTime = pendingTime = lastDecodedTime = -1;
    draining = atEnd = false;
}

// Puts the demuxer on the key frame at or before the time.
bool Decoder::State::SeekDemuxer(int64_t microseconds) {
    const int64_t ts = av_rescale_q(startTime + microseconds, AV_TIME_BASE_Q, video->time_base);
    if (avformat_seek_file(fmt, video->index, INT64_MIN, ts, ts, 0) >= 0) return true;
    return av_seek_frame(fmt, video->index, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool Decoder::State::SeekToStart() {
    // Asking for a time well before the first frame: a seek to the start
    // time itself lands on the packet after the first key frame in formats
    // searched by decoding time stamps (MPEG program and transport streams).
    const int64_t early =
        av_rescale_q(startTime - 10 * int64_t{AV_TIME_BASE}, AV_TIME_BASE_Q, video->time_base);
    if (avformat_seek_file(fmt, video->index, INT64_MIN, early, early, 0) >= 0) return true;
    if (avformat_seek_file(fmt, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0) >= 0) return true;
    if (!(fmt->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
        return true;
    // A container that cannot seek at all: read it again from the top.
    const QString path = file.path;
    return Open(path);
}

bool Decoder::State::RestartWithFirstFrame() {
    // Some demuxers report a successful seek and then deliver nothing (a
    // single picture file); reading the file again from the top always works.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!(attempt == 0 ? SeekToStart() : Open(QString(file.path)))) return false;
        ResetDecoding();
        if (ReadFrame(scratch)) {
            pendingTime = TimeOf(scratch);
            av_frame_move_ref(pending, scratch);
            return true;
        }
    }
    return false;
}

Decoder::State::Landing Decoder::State::DecodeUpTo(int64_t target, bool fromStart) {
    bool held = false;
    for (;;) {
        int64_t t;
        if (pending->buf[0]) {
            av_frame_move_ref(scratch, pending);
            t = pendingTime;
            pendingTime = -1;
        } else if (ReadFrame(scratch)) {
            t = TimeOf(scratch);
        } else {
            break;
        }
        if (!held && t > target && !fromStart) {
            av_frame_unref(scratch);  // the index put us past the target
            return Landing::TooLate;
        }
        if (!held || t <= target) {
            av_frame_unref(current);
            av_frame_move_ref(current, scratch);
            currentTime = t;
            held = true;
            if (t > target) break;  // the target lies before the first frame
        } else {
            av_frame_move_ref(pending, scratch);
            pendingTime = t;
            break;
        }
    }
    return held ? Landing::Held : Landing::Nothing;
}

Decoder::Decoder() : d_(std::make_unique<State>()) {}
Decoder::~Decoder() = default;

void Decoder::SetThreadCount(int count) {
    d_->threadCount = count < 0 ? 0 : count;
}

bool Decoder::Open(const QString& path) {
    return d_->Open(path);
}

void Decoder::Close() {
    d_->Release();
}

bool Decoder::IsOpen() const {
    return d_->fmt != nullptr;
}

QString Decoder::ErrorText() const {
    return d_->error;
}

bool Decoder::DecodeNextFrame() {
    State& s = *d_;
    if (!s.fmt) return false;
    if (s.pending->buf[0]) {
        av_frame_unref(s.current);
        av_frame_move_ref(s.current, s.pending);
        s.currentTime = s.pendingTime;
        s.pendingTime = -1;
        return true;
    }
    if (s.atEnd || !s.ReadFrame(s.scratch)) return false;
    av_frame_unref(s.current);
    av_frame_move_ref(s.current, s.scratch);
    s.currentTime = s.TimeOf(s.current);
    return true;
}

bool Decoder::Seek(int64_t microseconds) {
    State& s = *d_;
    if (!s.fmt) return false;
    int64_t back = 0;
    for (int attempt = 0;; ++attempt) {
        const int64_t position = std::max<int64_t>(microseconds, 0) - back;
        const bool fromStart = position <= 0 || attempt > kSeekRetries || !s.SeekDemuxer(position);
        if (fromStart) {
            if (!s.RestartWithFirstFrame()) return false;
        } else {
            s.ResetDecoding();
        }
        switch (s.DecodeUpTo(microseconds, fromStart)) {
            case State::Landing::Held:
                return true;
            case State::Landing::Nothing:
                if (fromStart) return false;
                attempt = kSeekRetries;  // the demuxer lost its way: start over
                break;
            case State::Landing::TooLate:
                back = back ? back * 2 : kSeekBackStep;
                break;
        }
    }
}

bool Decoder::Rewind() {
    State& s = *d_;
    if (!s.fmt || !s.RestartWithFirstFrame()) return false;
    return true;
}

int64_t Decoder::FrameTime() const {
    return d_->current && d_->current->buf[0] ? d_->currentTime : -1;
}

bool Decoder::AtEnd() const {
    return d_->atEnd;
}

QImage Decoder::CopyFrame() const {
    const AVFrame* f = d_->current;
    if (!f || !f->buf[0]) return {};
    QImage image;
    if (!d_->rgb.Convert(f, image)) return {};
    return image;
}

const MediaFileFacts& Decoder::File() const {
    return d_->file;
}
const MediaVideoFacts& Decoder::Video() const {
    return d_->videoFacts;
}
const MediaAudioFacts& Decoder::Audio() const {
    return d_->audio;
}
QString Decoder::InformationText() const {
    return d_->information;
}

void SetMediaLibraryMessages(bool shown) {
    av_log_set_level(shown ? AV_LOG_WARNING : AV_LOG_QUIET);
}
