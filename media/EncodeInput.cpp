/*
 * Opens the source file and its decoders, then runs the decoding thread that turns every packet of
 * the chosen video and audio streams into items for the queue. Open must succeed before
 * DecodeInput runs, since the loop relies on fmt, video and videoDec being set. Each picture's
 * time is counted in microseconds from the video stream's start; pictures and sound outside
 * [earliest, latest] are dropped. A picture is either kept as decoded, for the drawing to work on
 * in parts, or converted into an upright RGB image. The end item comes last and reports the error,
 * how far the decoded input reached and how much was lost to stray stamps.
 */
#include "media/EncodeInput.h"

#include <algorithm>

#include "media/AvErrorText.h"
#include "media/EncodeSetup.h"
#include "media/FrameConvert.h"
#include "media/RegionPass.h"
#include "media/UprightFrame.h"

namespace encoding {

int64_t AddSaturated(int64_t a, int64_t b) {
    int64_t sum = 0;
    // On overflow the sum can only have passed the limit on b's side. For example, INT64_MAX - 1
    // plus 5 gives INT64_MAX.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

int64_t SubtractSaturated(int64_t a, int64_t b) {
    int64_t difference = 0;
    // Subtracting a negative b can only overflow upward. For example, INT64_MIN minus 1 gives
    // INT64_MIN.
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? INT64_MAX : INT64_MIN;
    return difference;
}

void PicturePool::Recycle(QImage picture) {
    std::lock_guard lock(mutex_);
    // At most two spare pictures are kept, and any further one is dropped here.
    if (spare_.size() < 2) spare_.push_back(std::move(picture));
}

QImage PicturePool::Spare() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    QImage p = std::move(spare_.back());
    spare_.pop_back();
    return p;
}

namespace {

// On failure *ctx may still hold the allocated context, so it must not be left unfreed;
// TaskInput's destructor frees both decoder contexts.
QString OpenDecoder(AVStream* st, const AVCodec* codec, int cores, AVCodecContext** ctx) {
    *ctx = avcodec_alloc_context3(codec);
    if (!*ctx) return AvErrorText(AVERROR(ENOMEM));
    int r = avcodec_parameters_to_context(*ctx, st->codecpar);
    if (r >= 0) {
        (*ctx)->pkt_timebase = st->time_base;
        // One decoding thread per core of the task's share (FFmpeg's
        // default adds one): each frame thread holds pictures of its own, and
        // the encoder needs the memory more.
        (*ctx)->thread_count = std::clamp(cores, 1, 8);
        (*ctx)->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        r = avcodec_open2(*ctx, codec, nullptr);
    }
    if (r < 0)
        return QStringLiteral("Cannot open the %1 decoder: %2")
            .arg(QString::fromLatin1(codec->name), AvErrorText(r));
    return {};
}

}  // namespace

TaskInput::~TaskInput() {
    avcodec_free_context(&videoDec);
    avcodec_free_context(&audioDec);
}

QString TaskInput::Open(const QString& path, int cores) {
    // The message tells a file that could not be opened apart from one that opened but could not
    // be read.
    if (!file.Open(path))
        return (file.FailedStep() == media::InputFile::Step::Opening
                    ? QStringLiteral("Cannot open \"%1\": %2")
                    : QStringLiteral("Cannot read \"%1\": %2"))
            .arg(path, file.Error());
    fmt = file.Format();
    const AVCodec* vcodec = nullptr;
    int r = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
    if (r < 0 || !vcodec)
        return QStringLiteral("\"%1\" has no video stream it can decode").arg(path);
    video = fmt->streams[r];
    const AVCodec* acodec = nullptr;
    // The video stream is passed as the related stream, so audio belonging to it is preferred.
    r = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, video->index, &acodec, 0);
    if (r >= 0 && acodec) audio = fmt->streams[r];

    QString error = OpenDecoder(video, vcodec, cores, &videoDec);
    if (!error.isEmpty()) return error;
    // An audio decoder that fails to open is not fatal: the conversion goes on without sound, and
    // the context left in audioDec is still freed by the destructor.
    if (audio && !OpenDecoder(audio, acodec, 1, &audioDec).isEmpty()) audio = nullptr;
    // Marking the other streams as discarded lets the demuxer skip their packets.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i] != video && fmt->streams[i] != audio)
            fmt->streams[i]->discard = AVDISCARD_ALL;

    // Frame times count from the video stream's start, as in the decoder
    // the editors and the player use.
    if (video->start_time != AV_NOPTS_VALUE)
        videoStart = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
    else if (fmt->start_time != AV_NOPTS_VALUE)
        videoStart = fmt->start_time;
    const AVRational rate = av_guess_frame_rate(fmt, video, nullptr);
    // For example, 25/1 fps gives 1000000 * 1 / 25 = 40000 µs. Without a usable rate the default
    // stays.
    if (rate.num > 0 && rate.den > 0) frameDuration = av_rescale(AV_TIME_BASE, rate.den, rate.num);
    return {};
}

int64_t TaskInput::FileStart() const {
    // For example, a file starting at 1000000 µs with its video at 1200000 µs gives -200000.
    return fmt->start_time == AV_NOPTS_VALUE ? 0 : SubtractSaturated(fmt->start_time, videoStart);
}

bool TaskInput::DurationIsMeasured() const {
    return fmt->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
}

int64_t TaskInput::VideoTime(const AVFrame* f) {
    int64_t t = f->best_effort_timestamp;
    // A picture without a stamp follows the last one by one frame duration; the first such picture
    // gets 0.
    if (t == AV_NOPTS_VALUE)
        return lastVideoTime < 0 ? 0 : AddSaturated(lastVideoTime, frameDuration);
    return SubtractSaturated(av_rescale_q(t, video->time_base, AV_TIME_BASE_Q), videoStart);
}

int64_t TaskInput::AudioTime(const AVFrame* f) const {
    const int64_t t = f->best_effort_timestamp;
    // Sound without a stamp stays unknown rather than being guessed, and it skips the bounds
    // check.
    if (t == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
    return SubtractSaturated(av_rescale_q(t, audio->time_base, AV_TIME_BASE_Q), videoStart);
}

void DecodeInput(TaskInput& in, DecodedQueue& queue, PicturePool& pool, const InputFacts& facts,
                 bool partsKnown, EncoderPriority priority, const std::atomic<bool>& stop) {
    ApplyThreadPriority(priority);
    const uint64_t serial = queue.Serial();
    AVPacket* packet = av_packet_alloc();
    FramePtr frame(av_frame_alloc());
    media::RgbConverter rgb;
    QString error;
    int videoFrames = 0;
    // The end of the latest decoded content, in frame time; -1 until anything lands in bounds.
    int64_t reached = -1;
    int64_t strayed = 0;
    const int turn = NormalisedQuarterTurn(facts.rotation);

    // Returns false only when the queue dropped an item, meaning nobody takes them any more;
    // decoder errors just skip the frame.
    auto drain = [&](AVCodecContext* dec) -> bool {
        while (true) {
            const int r = avcodec_receive_frame(dec, frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return true;  // a broken picture: go on with the next one
            if (dec == in.videoDec) {
                DecodedItem item;
                item.kind = DecodedItem::Video;
                item.time = in.VideoTime(frame.get());
                // This is set before the bounds check, so a following picture without a stamp
                // continues from a dropped one too.
                in.lastVideoTime = item.time;
                if (!in.InBounds(item.time)) {
                    strayed += in.frameDuration;
                    av_frame_unref(frame.get());
                    continue;
                }
                // For example, a picture at 2000000 µs with a 40000 µs duration moves reached to
                // 2040000.
                reached = std::max(reached, AddSaturated(item.time, in.frameDuration));
                if (!turn && partsKnown && media::RegionPass::Supports(frame->format)) {
                    // Drawn on part by part: no RGB picture needed here.
                    item.frame.reset(av_frame_clone(frame.get()));
                    av_frame_unref(frame.get());
                    // If the clone fails, the picture is dropped without counting it.
                    if (!item.frame) continue;
                    ++videoFrames;
                    if (queue.PushWhenRoom(std::move(item), serial) == media::Handed::Dropped)
                        return false;
                    continue;
                }
                // A rotated picture is rebuilt by UprightFrame anyway, so a spare buffer is only
                // reused when the conversion writes the final image.
                QImage coded = turn ? QImage() : pool.Spare();
                if (!rgb.Convert(frame.get(), coded)) {
                    av_frame_unref(frame.get());
                    continue;
                }
                item.picture = turn ? UprightFrame(coded, facts.rotation) : std::move(coded);
                av_frame_unref(frame.get());
                ++videoFrames;
                if (queue.PushWhenRoom(std::move(item), serial) == media::Handed::Dropped)
                    return false;
            } else {
                DecodedItem item;
                item.kind = DecodedItem::Audio;
                item.time = in.AudioTime(frame.get());
                if (item.time != AV_NOPTS_VALUE) {
                    if (!in.InBounds(item.time)) {
                        av_frame_unref(frame.get());
                        continue;
                    }
                    // For example, 1024 samples at 48000 Hz reach 21333 µs past the frame's time.
                    if (frame->sample_rate > 0)
                        reached = std::max(
                            reached,
                            AddSaturated(item.time, av_rescale(frame->nb_samples, AV_TIME_BASE,
                                                               frame->sample_rate)));
                }
                item.frame.reset(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
                // Push, not PushWhenRoom: sound is queued beyond the queue's capacity, so it never
                // waits for room.
                if (item.frame && queue.Push(std::move(item), serial) == media::Handed::Dropped)
                    return false;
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
        // Packets of the discarded streams get no decoder and are just released.
        AVCodecContext* dec = packet->stream_index == in.video->index               ? in.videoDec
                              : in.audio && packet->stream_index == in.audio->index ? in.audioDec
                                                                                    : nullptr;
        if (dec) {
            // A decoder that is full takes the packet once its pictures
            // are out; a packet it refuses is skipped, as FFmpeg does.
            int sent = avcodec_send_packet(dec, packet);
            open = drain(dec);
            // EAGAIN means the decoder was full. Once drained it takes the same packet again, and
            // the result of that second send is not checked.
            if (open && sent == AVERROR(EAGAIN)) {
                avcodec_send_packet(dec, packet);
                open = drain(dec);
            }
        }
        av_packet_unref(packet);
    }
    // The decoders are flushed only on a normal end, not after a stop or when the queue dropped
    // items.
    if (open && !stop.load()) {
        avcodec_send_packet(in.videoDec, nullptr);
        open = drain(in.videoDec);
        // Every picture is out: the decoder lets go of those it kept as
        // references, so the drawing need not copy the last few.
        avcodec_flush_buffers(in.videoDec);
        if (open && in.audioDec) {
            avcodec_send_packet(in.audioDec, nullptr);
            open = drain(in.audioDec);
        }
    }
    av_packet_free(&packet);
    // Stopping is not an error, even when no picture was handed over.
    if (!videoFrames && !stop.load())
        error = QStringLiteral("No picture of the video could be decoded");
    DecodedItem end;
    end.error = error;
    end.reached = reached;
    end.strayed = strayed;
    // The end item is pushed in every case, so the consumer always sees the input end.
    queue.PushWhenRoom(std::move(end), serial);
}

}  // namespace encoding
