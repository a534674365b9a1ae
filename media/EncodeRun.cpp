// Running one task. Two threads: the decoding thread reads the input,
// decodes the video into upright 32-bit RGB frames and the audio into
// sample frames, and hands them over in file order through a short queue;
// the calling thread draws the watermark, converts, pads, encodes and
// muxes. The codecs' own threads come on top of both.

#include <QDateTime>
#include <QFile>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

#include "media/EncodeJob.h"
#include "media/EncodeRules.h"
#include "media/EncodeSetup.h"
#include "media/FrameConvert.h"
#include "media/OutputFile.h"
#include "media/RegionPass.h"
#include "media/UprightFrame.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace encoding {

void RunControl::WaitWhilePaused() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !paused || stop.load(); });
}

void ApplyThreadPriority(EncoderPriority priority) {
    const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (priority == EncoderPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        if (::sched_setscheduler(0, SCHED_IDLE, &param) == 0) return;
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19);
        return;
    }
    static constexpr int kNice[] = {0, 15, 10, 0, -5, -10};
    // Raising the priority needs a right the user may not have; the
    // thread then keeps the priority it has.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), kNice[static_cast<int>(priority)]);
}

namespace {

using Clock = std::chrono::steady_clock;

// Frames decoded ahead of the drawing thread; bounds the memory held.
constexpr size_t kQueueDepth = 2;

// How far (microseconds, and at least a tenth of the duration) an input may
// end before its stated duration, or its time stamps stray beyond it.
constexpr int64_t kShortfallTolerance = 1'000'000;

// Time stamps of a damaged file can lie anywhere in 64 bits.
int64_t AddSaturated(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}
int64_t SubtractSaturated(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

struct Item {
    enum Kind { Video, Audio, End } kind = End;
    QImage picture;         // Video drawn as RGB, or
    AVFrame* frame = nullptr;  // Video kept as decoded (owned)
    int64_t time = 0;       // Video: microseconds from the video stream's start
    AVFrame* audio = nullptr;  // Audio: owned by the item
    int64_t audioTime = 0;     // Audio: microseconds from the video stream's start
    QString error;          // End: why the input ended early, if it did
    int64_t reached = -1;   // End: where the decoded input ended, as `time`; -1 nowhere
    int64_t strayed = 0;    // End: microseconds of pictures dropped for stray time stamps
};

// A bounded hand-over queue between the two threads of a task.
class ItemQueue {
  public:
    ~ItemQueue() {
        for (Item& i : items_) {
            av_frame_free(&i.audio);
            av_frame_free(&i.frame);
        }
    }
    // False when the queue was closed (the item is then dropped).
    bool Push(Item item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || items_.size() < kQueueDepth ||
                                         item.kind == Item::Audio; });
        if (closed_) {
            av_frame_free(&item.audio);
            av_frame_free(&item.frame);
            return false;
        }
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }
    Item Pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !items_.empty(); });
        Item item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // Pictures handed back for reuse, so the decoding thread does not
    // allocate (and fault in) a new frame buffer every time.
    void Recycle(QImage picture) {
        std::lock_guard lock(mutex_);
        if (spare_.size() < 2) spare_.push_back(std::move(picture));
    }
    QImage Spare() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        QImage p = std::move(spare_.back());
        spare_.pop_back();
        return p;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::vector<QImage> spare_;
    bool closed_ = false;
};

struct AvFrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

// The input side: demuxer and decoders, used by the decoding thread only.
struct Input {
    AVFormatContext* fmt = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    AVCodecContext* videoDec = nullptr;
    AVCodecContext* audioDec = nullptr;
    int64_t videoStart = 0;  // microseconds: time 0 of the frame times
    int64_t lastVideoTime = -1;
    int64_t frameDuration = 40000;
    // Frame times outside [earliest, latest] are broken time stamps: such
    // frames are dropped, so a jump does not stretch the output.
    int64_t earliest = INT64_MIN;
    int64_t latest = INT64_MAX;

    ~Input() {
        avcodec_free_context(&videoDec);
        avcodec_free_context(&audioDec);
        avformat_close_input(&fmt);
    }

    QString Open(const QString& path) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        int r = avformat_open_input(&fmt, ("file:" + QFile::encodeName(path)).constData(),
                                    nullptr, &options);
        av_dict_free(&options);
        if (r < 0) {
            fmt = nullptr;
            return QStringLiteral("Cannot open \"%1\": %2").arg(path, AvErrorText(r));
        }
        r = avformat_find_stream_info(fmt, nullptr);
        if (r < 0) return QStringLiteral("Cannot read \"%1\": %2").arg(path, AvErrorText(r));
        const AVCodec* vcodec = nullptr;
        r = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
        if (r < 0 || !vcodec) return QStringLiteral("\"%1\" has no video stream it can decode").arg(path);
        video = fmt->streams[r];
        const AVCodec* acodec = nullptr;
        r = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, video->index, &acodec, 0);
        if (r >= 0 && acodec) audio = fmt->streams[r];

        QString error = OpenDecoder(video, vcodec, &videoDec);
        if (!error.isEmpty()) return error;
        if (audio && !OpenDecoder(audio, acodec, &audioDec).isEmpty()) audio = nullptr;
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (fmt->streams[i] != video && fmt->streams[i] != audio)
                fmt->streams[i]->discard = AVDISCARD_ALL;

        // Frame times count from the video stream's start, as in the
        // decoder the editors and the player use.
        if (video->start_time != AV_NOPTS_VALUE)
            videoStart = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
        else if (fmt->start_time != AV_NOPTS_VALUE)
            videoStart = fmt->start_time;
        const AVRational rate = av_guess_frame_rate(fmt, video, nullptr);
        if (rate.num > 0 && rate.den > 0) frameDuration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
        return {};
    }

    // The file's start in frame times: where a duration counts from.
    int64_t FileStart() const {
        return fmt->start_time == AV_NOPTS_VALUE ? 0
                                                 : SubtractSaturated(fmt->start_time, videoStart);
    }

    // A duration read from the time stamps or the header, not guessed from
    // the bit rate and the file size.
    bool DurationIsMeasured() const {
        return fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
    }

    bool InBounds(int64_t time) const { return time >= earliest && time <= latest; }

    static QString OpenDecoder(AVStream* st, const AVCodec* codec, AVCodecContext** ctx) {
        *ctx = avcodec_alloc_context3(codec);
        if (!*ctx) return AvErrorText(AVERROR(ENOMEM));
        int r = avcodec_parameters_to_context(*ctx, st->codecpar);
        if (r >= 0) {
            (*ctx)->pkt_timebase = st->time_base;
            // One decoding thread per core (FFmpeg's default adds one):
            // each frame thread holds pictures of its own, and the encoder
            // needs the memory more.
            (*ctx)->thread_count =
                std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
            (*ctx)->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            r = avcodec_open2(*ctx, codec, nullptr);
        }
        if (r < 0)
            return QStringLiteral("Cannot open the %1 decoder: %2")
                .arg(QString::fromLatin1(codec->name), AvErrorText(r));
        return {};
    }

    int64_t VideoTime(const AVFrame* f) {
        int64_t t = f->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE)
            return lastVideoTime < 0 ? 0 : AddSaturated(lastVideoTime, frameDuration);
        return SubtractSaturated(av_rescale_q(t, video->time_base, AV_TIME_BASE_Q), videoStart);
    }
    int64_t AudioTime(const AVFrame* f) const {
        const int64_t t = f->best_effort_timestamp;
        if (t == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
        return SubtractSaturated(av_rescale_q(t, audio->time_base, AV_TIME_BASE_Q), videoStart);
    }
};

// The decoding thread's work: every packet of the two streams, decoded and
// handed over in file order; the end item last.
void DecodeInput(Input& in, ItemQueue& queue, const InputFacts& facts, bool partsKnown,
                 EncoderPriority priority, const std::atomic<bool>& stop) {
    ApplyThreadPriority(priority);
    AVPacket* packet = av_packet_alloc();
    FramePtr frame(av_frame_alloc());
    media::RgbConverter rgb;
    QString error;
    int videoFrames = 0;
    int64_t reached = -1;
    int64_t strayed = 0;
    const int turn = NormalisedQuarterTurn(facts.rotation);

    auto drain = [&](AVCodecContext* dec) -> bool {
        while (true) {
            const int r = avcodec_receive_frame(dec, frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true;  // a broken picture: go on with the next one
            if (dec == in.videoDec) {
                Item item;
                item.kind = Item::Video;
                item.time = in.VideoTime(frame.get());
                in.lastVideoTime = item.time;
                if (!in.InBounds(item.time)) {
                    strayed += in.frameDuration;
                    av_frame_unref(frame.get());
                    continue;
                }
                reached = std::max(reached, AddSaturated(item.time, in.frameDuration));
                if (!turn && partsKnown && media::RegionPass::Supports(frame->format)) {
                    // Drawn on part by part: no RGB picture needed here.
                    item.frame = av_frame_clone(frame.get());
                    av_frame_unref(frame.get());
                    if (!item.frame) continue;
                    ++videoFrames;
                    if (!queue.Push(std::move(item))) return false;
                    continue;
                }
                QImage coded = turn ? QImage() : queue.Spare();
                if (!rgb.Convert(frame.get(), coded)) {
                    av_frame_unref(frame.get());
                    continue;
                }
                item.picture = turn ? UprightFrame(coded, facts.rotation) : std::move(coded);
                av_frame_unref(frame.get());
                ++videoFrames;
                if (!queue.Push(std::move(item))) return false;
            } else {
                Item item;
                item.kind = Item::Audio;
                item.audioTime = in.AudioTime(frame.get());
                if (item.audioTime != AV_NOPTS_VALUE) {
                    if (!in.InBounds(item.audioTime)) {
                        av_frame_unref(frame.get());
                        continue;
                    }
                    if (frame->sample_rate > 0)
                        reached = std::max(
                            reached,
                            AddSaturated(item.audioTime, av_rescale(frame->nb_samples, AV_TIME_BASE,
                                                                    frame->sample_rate)));
                }
                item.audio = av_frame_clone(frame.get());
                av_frame_unref(frame.get());
                if (item.audio && !queue.Push(std::move(item))) return false;
            }
        }
    };

    bool open = true;
    while (open && !stop.load()) {
        const int r = av_read_frame(in.fmt, packet);
        if (r < 0) {
            // A read error other than the end keeps what was read so far,
            // as a player would show it.
            break;
        }
        AVCodecContext* dec = packet->stream_index == in.video->index ? in.videoDec
                              : in.audio && packet->stream_index == in.audio->index ? in.audioDec
                                                                                   : nullptr;
        if (dec) {
            // A decoder that is full takes the packet once its pictures
            // are out; a packet it refuses is skipped, as FFmpeg does.
            int sent = avcodec_send_packet(dec, packet);
            open = drain(dec);
            if (open && sent == AVERROR(EAGAIN)) {
                avcodec_send_packet(dec, packet);
                open = drain(dec);
            }
        }
        av_packet_unref(packet);
    }
    if (open && !stop.load()) {
        avcodec_send_packet(in.videoDec, nullptr);
        open = drain(in.videoDec);
        if (open && in.audioDec) {
            avcodec_send_packet(in.audioDec, nullptr);
            open = drain(in.audioDec);
        }
    }
    av_packet_free(&packet);
    if (!videoFrames && !stop.load()) error = QStringLiteral("No picture of the video could be decoded");
    Item end;
    end.error = error;
    end.reached = reached;
    end.strayed = strayed;
    queue.Push(std::move(end));
}

// The output side, used by the calling thread only.
class Output {
  public:
    ~Output() {
        avfilter_graph_free(&graph_);
        swr_free(&swr_);
        av_audio_fifo_free(fifo_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        av_packet_free(&packet_);
        if (fmt_) {
            fmt_->pb = nullptr;  // the file's own
            avformat_free_context(fmt_);
        }
    }

    // Sets up the encoders, then creates the file (see OutputFile) and
    // writes the header.
    QString Open(const TOutputOptions& out, const InputFacts& facts, const Input& in,
                 const QString& sourcePath) {
        out_ = out;
        const AVOutputFormat* muxer = FindMuxer(out);
        if (!muxer) return QStringLiteral("No container for \"%1\"").arg(out.OutputFileName);
        const QByteArray path = QFile::encodeName(out.OutputFileName);
        int r = avformat_alloc_output_context2(&fmt_, muxer, nullptr, path.constData());
        if (r < 0) return AvErrorText(r);
        packet_ = av_packet_alloc();
        cfr_ = !(muxer->flags & AVFMT_VARIABLE_FPS);

        QString error;
        video_ = NewVideoEncoder(facts, out, muxer, &error);
        if (!video_) return error;
        // The output keeps the source's colour description; the pictures
        // go back to YUV in the same colour space they came from.
        const AVCodecParameters* par = in.video->codecpar;
        video_->colorspace = par->color_space;
        video_->color_range = par->color_range == AVCOL_RANGE_JPEG ? AVCOL_RANGE_JPEG
                                                                    : AVCOL_RANGE_MPEG;
        video_->color_primaries = par->color_primaries;
        video_->color_trc = par->color_trc;
        if (!OpenEncoder(video_, &error)) return error;
        innerSize_ = ParseFrameSize(out.FrameSize);
        if (!out.VideoFilterChain.isEmpty()) {
            error = BuildFilter(out.VideoFilterChain);
            if (!error.isEmpty()) return error;
        }
        AVStream* vs = avformat_new_stream(fmt_, nullptr);
        if (!vs) return AvErrorText(AVERROR(ENOMEM));
        avcodec_parameters_from_context(vs->codecpar, video_);
        vs->time_base = video_->time_base;
        vs->avg_frame_rate = video_->framerate;
        vs->sample_aspect_ratio = video_->sample_aspect_ratio;
        videoStream_ = vs;

        if (in.audio) {
            audio_ = NewAudioEncoder(facts, out, muxer, &error);
            if (!audio_ && !error.isEmpty()) return error;
        }
        if (audio_) {
            if (!OpenEncoder(audio_, &error)) return error;
            AVStream* as = avformat_new_stream(fmt_, nullptr);
            if (!as) return AvErrorText(AVERROR(ENOMEM));
            avcodec_parameters_from_context(as->codecpar, audio_);
            as->time_base = audio_->time_base;
            audioStream_ = as;
            fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, audio_->ch_layout.nb_channels,
                                        std::max(audio_->frame_size, 1024));
            volume_ = out.Volume;
        }

        av_dict_copy(&fmt_->metadata, in.fmt->metadata, 0);
        av_dict_set(&fmt_->metadata, "creation_time",
                    QDateTime::currentDateTimeUtc()
                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"))
                        .toLatin1()
                        .constData(),
                    0);
        av_dict_set(&fmt_->metadata, "encoder", nullptr, 0);
        // The muxing delay FFmpeg's command line allows (0.7 s), and for
        // the disc targets their packet size, mux rate and preload.
        fmt_->max_delay = 700000;
        AVDictionary* muxOptions = nullptr;
        if (const DiscPreset* disc = FindDiscPreset(out.TargetPreset, out.TargetNorm)) {
            fmt_->packet_size = disc->packetSize;
            av_dict_set_int(&muxOptions, "muxrate", disc->muxRate / 8 * 8, 0);
            if (disc->muxPreload > 0)
                av_dict_set_int(&muxOptions, "preload",
                                static_cast<int64_t>(disc->muxPreload * AV_TIME_BASE), 0);
        }

        error = file_.Create(out, sourcePath);
        if (!error.isEmpty()) {
            av_dict_free(&muxOptions);
            return error;
        }
        av_freep(&fmt_->url);
        fmt_->url = av_strdup(QFile::encodeName(file_.Path()).constData());
        fmt_->pb = file_.Io();
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        r = avformat_write_header(fmt_, &muxOptions);
        av_dict_free(&muxOptions);
        if (r < 0) return QStringLiteral("Cannot start the output file: ") + AvErrorText(r);
        headerWritten_ = true;
        return {};
    }

    // One drawn frame at its time (microseconds from the video's start).
    QString AddPicture(const QImage& picture, int64_t time) {
        int64_t index = 0;
        if (!FrameIndex(time, &index)) return {};
        FramePtr frame(av_frame_alloc());
        frame->format = filterIn_ ? filterFormat_ : video_->pix_fmt;
        frame->width = innerSize_.width();
        frame->height = innerSize_.height();
        int r = av_frame_get_buffer(frame.get(), 0);
        if (r < 0) return AvErrorText(r);
        if (!yuv_.Convert(picture, frame.get(), video_->colorspace, video_->color_range))
            return QStringLiteral("Cannot convert the picture for the video encoder");
        return Submit(std::move(frame), index, time);
    }

    // A decoded picture (drawn on in place) at its time; scaled and
    // converted to what the encoder takes, without going through RGB.
    QString AddFrame(AVFrame* decoded, int64_t time) {
        int64_t index = 0;
        if (!FrameIndex(time, &index)) return {};
        const AVPixelFormat wanted = filterIn_ ? filterFormat_ : video_->pix_fmt;
        FramePtr frame(av_frame_alloc());
        if (decoded->format == wanted && decoded->width == innerSize_.width() &&
            decoded->height == innerSize_.height() &&
            (decoded->color_range == AVCOL_RANGE_JPEG) ==
                (video_->color_range == AVCOL_RANGE_JPEG)) {
            av_frame_ref(frame.get(), decoded);
        } else {
            frame->format = wanted;
            frame->width = innerSize_.width();
            frame->height = innerSize_.height();
            frame->color_range = video_->color_range;
            int r = av_frame_get_buffer(frame.get(), 0);
            if (r < 0) return AvErrorText(r);
            if (!scaler_.Convert(decoded, frame.get()))
                return QStringLiteral("Cannot convert the picture for the video encoder");
        }
        return Submit(std::move(frame), index, time);
    }

    // Output frame number by the frame rate; a constant-rate container
    // repeats the last picture over gaps and drops pictures that come too
    // close, as FFmpeg's command line does. False when dropped.
    bool FrameIndex(int64_t time, int64_t* index) const {
        const double exact = static_cast<double>(time) * video_->framerate.num /
                             (video_->framerate.den * 1e6);
        *index = std::llround(exact);
        if (*index < nextIndex_) {
            if (cfr_ || nextIndex_ - exact > 0.6) return false;
            *index = nextIndex_;
        }
        return true;
    }

    QString Submit(FramePtr frame, int64_t index, int64_t time) {
        frame->sample_aspect_ratio = video_->sample_aspect_ratio;
        frame->colorspace = video_->colorspace;
        frame->color_range = video_->color_range;
        frame->pict_type = AV_PICTURE_TYPE_NONE;

        if (cfr_) {
            // Fill a gap with the previous picture.
            while (last_ && nextIndex_ < index) {
                QString e = SendFrame(last_.get(), nextIndex_++);
                if (!e.isEmpty()) return e;
            }
        }
        QString e = SendFrame(frame.get(), index);
        nextIndex_ = index + 1;
        last_ = std::move(frame);
        position_ = time;
        return e;
    }

    // Decoded audio at its time from the video's start.
    QString AddAudio(AVFrame* in, int64_t time) {
        if (!audio_) return {};
        if (!swr_ || in->sample_rate != swrRate_ || in->format != swrFormat_ ||
            av_channel_layout_compare(&in->ch_layout, &swrLayout_)) {
            swr_free(&swr_);
            int r = swr_alloc_set_opts2(&swr_, &audio_->ch_layout, audio_->sample_fmt,
                                        audio_->sample_rate, &in->ch_layout,
                                        static_cast<AVSampleFormat>(in->format), in->sample_rate,
                                        0, nullptr);
            if (r < 0 || (r = swr_init(swr_)) < 0)
                return QStringLiteral("Cannot resample the audio: ") + AvErrorText(r);
            swrRate_ = in->sample_rate;
            swrFormat_ = in->format;
            av_channel_layout_uninit(&swrLayout_);
            av_channel_layout_copy(&swrLayout_, &in->ch_layout);
        }
        if (audioPts_ == AV_NOPTS_VALUE) {
            // The audio starts where its first sample lies relative to the
            // first picture; samples before the first picture are cut.
            const int64_t start = time == AV_NOPTS_VALUE ? 0 : time;
            audioPts_ = 0;
            skipSamples_ = 0;
            if (start > 0)
                audioPts_ = av_rescale(start, audio_->sample_rate, AV_TIME_BASE);
            else if (start < 0)
                skipSamples_ = av_rescale(-start, audio_->sample_rate, AV_TIME_BASE);
        }
        const int capacity = swr_get_out_samples(swr_, in->nb_samples);
        FramePtr converted(av_frame_alloc());
        converted->format = audio_->sample_fmt;
        converted->sample_rate = audio_->sample_rate;
        av_channel_layout_copy(&converted->ch_layout, &audio_->ch_layout);
        converted->nb_samples = std::max(capacity, 1);
        int r = av_frame_get_buffer(converted.get(), 0);
        if (r < 0) return AvErrorText(r);
        const int got = swr_convert(swr_, converted->data, capacity,
                                    const_cast<const uint8_t**>(in->extended_data),
                                    in->nb_samples);
        if (got < 0) return QStringLiteral("Cannot resample the audio: ") + AvErrorText(got);
        return QueueSamples(converted.get(), got);
    }

    // Flushes everything and finishes the file. A file whose header was
    // never written is not touched.
    QString Finish() {
        if (!headerWritten_) return file_.Close();
        QString e;
        if (audio_ && swr_) {
            // The resampler's tail, then the last partial frame.
            FramePtr tail(av_frame_alloc());
            tail->format = audio_->sample_fmt;
            tail->sample_rate = audio_->sample_rate;
            av_channel_layout_copy(&tail->ch_layout, &audio_->ch_layout);
            tail->nb_samples = 4096;
            if (av_frame_get_buffer(tail.get(), 0) >= 0) {
                const int got = swr_convert(swr_, tail->data, 4096, nullptr, 0);
                if (got > 0) e = QueueSamples(tail.get(), got);
            }
        }
        if (audio_ && e.isEmpty()) e = EncodeAudioFifo(true);
        if (audio_ && e.isEmpty()) e = Encode(audio_, nullptr, audioStream_);
        if (video_ && e.isEmpty()) {
            if (graph_) e = Filter(nullptr);
            if (e.isEmpty()) e = Encode(video_, nullptr, videoStream_);
        }
        if (headerWritten_) {
            const int r = av_write_trailer(fmt_);
            if (r < 0 && e.isEmpty()) e = QStringLiteral("Cannot finish the output file: ") + AvErrorText(r);
            headerWritten_ = false;
        }
        const QString closeError = file_.Close();
        return e.isEmpty() ? closeError : e;
    }

    int64_t position() const { return position_; }
    // The file created for the task; empty before Open created it.
    const QString& FilePath() const { return file_.Path(); }
    // Video packets in the file so far.
    int64_t VideoPackets() const { return videoPackets_; }
    // Leaves the file on disk; else it is removed when the output ends.
    void KeepFile() { file_.Keep(); }

  private:
    QString BuildFilter(const QString& chain) {
        graph_ = avfilter_graph_alloc();
        if (!graph_) return AvErrorText(AVERROR(ENOMEM));
        graph_->nb_threads = 1;
        filterFormat_ = video_->pix_fmt;
        const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:pixel_aspect=%6/%7")
                                    .arg(innerSize_.width())
                                    .arg(innerSize_.height())
                                    .arg(static_cast<int>(filterFormat_))
                                    .arg(video_->time_base.num)
                                    .arg(video_->time_base.den)
                                    .arg(std::max(1, video_->sample_aspect_ratio.num))
                                    .arg(std::max(1, video_->sample_aspect_ratio.den))
                                    .toLatin1();
        int r = avfilter_graph_create_filter(&filterIn_, avfilter_get_by_name("buffer"), "in",
                                             args.constData(), nullptr, graph_);
        if (r >= 0)
            r = avfilter_graph_create_filter(&filterOut_, avfilter_get_by_name("buffersink"),
                                             "out", nullptr, nullptr, graph_);
        if (r < 0) return QStringLiteral("Cannot set up the video filter: ") + AvErrorText(r);
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = filterIn_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = filterOut_;
        r = avfilter_graph_parse_ptr(graph_, chain.toLatin1().constData(), &inputs, &outputs,
                                     nullptr);
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (r >= 0) r = avfilter_graph_config(graph_, nullptr);
        if (r < 0)
            return QStringLiteral("Bad video filter \"%1\": %2").arg(chain, AvErrorText(r));
        return {};
    }

    QString SendFrame(AVFrame* frame, int64_t index) {
        FramePtr ref(av_frame_alloc());
        av_frame_ref(ref.get(), frame);
        ref->pts = index;
        if (graph_) return Filter(ref.get());
        return Encode(video_, ref.get(), videoStream_);
    }

    QString Filter(AVFrame* frame) {
        int r = av_buffersrc_add_frame_flags(filterIn_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
        if (r < 0) return QStringLiteral("Video filter: ") + AvErrorText(r);
        FramePtr out(av_frame_alloc());
        while ((r = av_buffersink_get_frame(filterOut_, out.get())) >= 0) {
            out->pict_type = AV_PICTURE_TYPE_NONE;
            QString e = Encode(video_, out.get(), videoStream_);
            av_frame_unref(out.get());
            if (!e.isEmpty()) return e;
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) return QStringLiteral("Video filter: ") + AvErrorText(r);
        return {};
    }

    QString Encode(AVCodecContext* enc, AVFrame* frame, AVStream* st) {
        int r = avcodec_send_frame(enc, frame);
        if (r < 0 && r != AVERROR_EOF)
            return QStringLiteral("The %1 encoder failed: %2")
                .arg(QString::fromLatin1(enc->codec->name), AvErrorText(r));
        while ((r = avcodec_receive_packet(enc, packet_)) >= 0) {
            av_packet_rescale_ts(packet_, enc->time_base, st->time_base);
            packet_->stream_index = st->index;
            if (st == videoStream_) ++videoPackets_;
            if (!TimeStampRises(packet_, st == videoStream_ ? lastDts_[0] : lastDts_[1])) {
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
    // where the muxer is not strict, at least stay). FLAC's last packet
    // holds no data, only the stream header updated, stamped like the
    // packet before it: the muxers that read that header take it, a strict
    // one (AVI) would fail the whole complete file for it, so there it is
    // left out.
    bool TimeStampRises(const AVPacket* packet, int64_t& last) const {
        if (packet->dts == AV_NOPTS_VALUE) return true;
        const int64_t least = last + !(fmt_->oformat->flags & AVFMT_TS_NONSTRICT);
        if (packet->size == 0 && last != AV_NOPTS_VALUE && packet->dts < least) return false;
        last = packet->dts;
        return true;
    }

    // Volume, then into the FIFO that cuts the encoder's frame sizes.
    QString QueueSamples(AVFrame* samples, int count) {
        int offset = 0;
        if (skipSamples_ > 0) {
            offset = static_cast<int>(std::min<int64_t>(skipSamples_, count));
            skipSamples_ -= offset;
        }
        if (count - offset <= 0) return {};
        ApplyVolume(samples, count);
        void* planes[AV_NUM_DATA_POINTERS] = {};
        const bool planar = av_sample_fmt_is_planar(audio_->sample_fmt);
        const int bytes = av_get_bytes_per_sample(audio_->sample_fmt) *
                          (planar ? 1 : audio_->ch_layout.nb_channels);
        for (int p = 0; p < (planar ? audio_->ch_layout.nb_channels : 1); ++p)
            planes[p] = samples->extended_data[p] + static_cast<size_t>(offset) * bytes;
        if (av_audio_fifo_write(fifo_, planes, count - offset) < count - offset)
            return AvErrorText(AVERROR(ENOMEM));
        return EncodeAudioFifo(false);
    }

    QString EncodeAudioFifo(bool last) {
        const bool variable = audio_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        const int size = audio_->frame_size > 0 ? audio_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_) >= size || (last && av_audio_fifo_size(fifo_) > 0)) {
            const int available = std::min(av_audio_fifo_size(fifo_), size);
            // A short last frame is padded with silence unless the encoder
            // takes short frames.
            const bool shortOk = variable || (audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
            FramePtr frame(av_frame_alloc());
            frame->format = audio_->sample_fmt;
            frame->sample_rate = audio_->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
            frame->nb_samples = available < size && !shortOk ? size : available;
            int r = av_frame_get_buffer(frame.get(), 0);
            if (r < 0) return AvErrorText(r);
            if (frame->nb_samples > available)
                av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                       audio_->ch_layout.nb_channels, audio_->sample_fmt);
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), available);
            frame->pts = audioPts_;
            audioPts_ += frame->nb_samples;
            QString e = Encode(audio_, frame.get(), audioStream_);
            if (!e.isEmpty()) return e;
        }
        return {};
    }

    void ApplyVolume(AVFrame* f, int count) {
        if (volume_ < 0 || volume_ == 256) return;
        const double gain = volume_ / 256.0;
        const bool planar = av_sample_fmt_is_planar(audio_->sample_fmt);
        const int channels = audio_->ch_layout.nb_channels;
        const int planes = planar ? channels : 1;
        const int n = planar ? count : count * channels;
        for (int p = 0; p < planes; ++p) {
            uint8_t* data = f->extended_data[p];
            switch (av_get_packed_sample_fmt(audio_->sample_fmt)) {
                case AV_SAMPLE_FMT_S16: {
                    auto* s = reinterpret_cast<int16_t*>(data);
                    for (int i = 0; i < n; ++i)
                        s[i] = static_cast<int16_t>(std::clamp(std::lrint(s[i] * gain), -32768L, 32767L));
                    break;
                }
                case AV_SAMPLE_FMT_S32: {
                    auto* s = reinterpret_cast<int32_t*>(data);
                    for (int i = 0; i < n; ++i)
                        s[i] = static_cast<int32_t>(std::clamp<int64_t>(
                            std::llrint(s[i] * gain), INT32_MIN, INT32_MAX));
                    break;
                }
                case AV_SAMPLE_FMT_FLT: {
                    auto* s = reinterpret_cast<float*>(data);
                    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(s[i] * gain);
                    break;
                }
                case AV_SAMPLE_FMT_DBL: {
                    auto* s = reinterpret_cast<double*>(data);
                    for (int i = 0; i < n; ++i) s[i] *= gain;
                    break;
                }
                case AV_SAMPLE_FMT_U8: {
                    for (int i = 0; i < n; ++i)
                        data[i] = static_cast<uint8_t>(
                            std::clamp(std::lrint((data[i] - 128) * gain) + 128, 0L, 255L));
                    break;
                }
                default:
                    break;
            }
        }
    }

    TOutputOptions out_;
    OutputFile file_;  // destroyed after the muxer that writes into it
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    bool cfr_ = true;
    QSize innerSize_;
    media::YuvConverter yuv_;
    media::FrameScaler scaler_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* filterIn_ = nullptr;
    AVFilterContext* filterOut_ = nullptr;
    AVPixelFormat filterFormat_ = AV_PIX_FMT_NONE;
    FramePtr last_;
    int64_t nextIndex_ = 0;
    int64_t position_ = 0;
    int64_t videoPackets_ = 0;
    int64_t lastDts_[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};  // video, audio

    SwrContext* swr_ = nullptr;
    int swrRate_ = 0, swrFormat_ = -1;
    AVChannelLayout swrLayout_{};
    AVAudioFifo* fifo_ = nullptr;
    int64_t audioPts_ = AV_NOPTS_VALUE;
    int64_t skipSamples_ = 0;
    int volume_ = -1;
};

}  // namespace

TaskResult RunTask(const TInputOptions& input, const TOutputOptions& output, const TaskHook& hook,
                   const InputFacts& facts, RunControl& control, const RunCallbacks& callbacks,
                   EncoderPriority priority) {
    ApplyThreadPriority(priority);
    Input in;
    QString error = in.Open(input.SourcePath);
    if (!error.isEmpty()) return {error, {}};
    const int64_t duration = facts.duration;
    const bool durationMeasured = duration > 0 && in.DurationIsMeasured();
    if (durationMeasured) {
        const int64_t margin = std::max(kShortfallTolerance, duration / 10);
        in.earliest = SubtractSaturated(in.FileStart(), margin);
        in.latest = AddSaturated(AddSaturated(in.FileStart(), duration), margin);
    }
    Output out;
    error = out.Open(output, facts, in, input.SourcePath);
    if (!error.isEmpty()) return {error, {}};
    if (callbacks.outputCreated) callbacks.outputCreated(out.FilePath());

    ItemQueue queue;
    std::atomic<bool> stopDecoding{false};
    // Pictures stay in YUV when nothing is drawn or the hook tells what it
    // changed; upright turns need the whole picture in RGB.
    const bool drawing = output.VideoInputHook && hook.draw;
    const bool partsKnown = !drawing || hook.changedAreas;
    std::thread decoding(
        [&] { DecodeInput(in, queue, facts, partsKnown, priority, stopDecoding); });
    media::RegionPass region;

    Clock::time_point nextReport = Clock::now();
    QString endError;
    int64_t reached = -1;
    int64_t strayed = 0;
    bool ended = false;
    while (true) {
        control.WaitWhilePaused();
        if (control.stop.load()) break;
        Item item = queue.Pop();
        if (item.kind == Item::End) {
            endError = item.error;
            reached = item.reached;
            strayed = item.strayed;
            ended = true;
            break;
        }
        if (item.kind == Item::Video && item.frame) {
            if (drawing && !region.Apply(item.frame, item.time, hook.draw, hook.changedAreas))
                error = QStringLiteral("Cannot convert the picture for drawing");
            if (error.isEmpty()) error = out.AddFrame(item.frame, item.time);
            av_frame_free(&item.frame);
        } else if (item.kind == Item::Video) {
            if (drawing) hook.draw(item.picture, item.time);
            error = out.AddPicture(item.picture, item.time);
            queue.Recycle(std::move(item.picture));
        } else {
            error = out.AddAudio(item.audio, item.audioTime);
            av_frame_free(&item.audio);
        }
        if (!error.isEmpty()) break;
        if (callbacks.progress && Clock::now() >= nextReport) {
            callbacks.progress(out.position(), duration);
            nextReport = Clock::now() + std::chrono::milliseconds(Encoder::kProgressIntervalMs);
        }
    }
    stopDecoding = true;
    queue.Close();
    decoding.join();

    const QString finishError = out.Finish();
    if (error.isEmpty()) error = endError;
    if (error.isEmpty() && ended && durationMeasured) {
        // An input that ends clearly before its stated duration is cut or
        // damaged, and so is one that left out many pictures for their time
        // stamps: what was converted stays, but the task did not finish.
        const auto seconds = [](int64_t us) { return QString::number(us / 1e6, 'f', 1); };
        const int64_t tolerance = std::max(kShortfallTolerance, duration / 10);
        const int64_t got = std::max<int64_t>(0, SubtractSaturated(reached, in.FileStart()));
        if (duration - got > tolerance)
            error = QStringLiteral("The input ended at %1 s of %2 s")
                        .arg(seconds(got), seconds(duration));
        else if (strayed > tolerance)
            error = QStringLiteral(
                        "%1 s of pictures were left out: their time stamps lie "
                        "outside the input's %2 s")
                        .arg(seconds(strayed), seconds(duration));
    }
    if (error.isEmpty()) error = finishError;
    // A finished file with pictures plays (a stopped or cut one as far as it
    // got); anything less is removed.
    const bool keep = finishError.isEmpty() && out.VideoPackets() > 0;
    if (keep) out.KeepFile();
    if (error.isEmpty() && callbacks.progress) callbacks.progress(out.position(), duration);
    return {error, keep ? out.FilePath() : QString()};
}

}  // namespace encoding
