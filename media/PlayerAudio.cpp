/*
 * The audio half of the player. Open reads the chosen stream through its own InputFile with every
 * other stream discarded, opens a decoder and a paused SDL device, then starts Run on a thread.
 * Run takes turns from the handoff queue: a Restart turn seeks the demuxer and sets the time
 * before which samples are cut; any other turn decodes until Resample has made chunks of S16
 * samples at the device's rate and channels, which are pushed under that turn's serial. Fill,
 * called on SDL's audio thread, consumes those chunks, applies mute or volume, and moves the
 * clock. Release undoes Open, closing the device before joining the thread.
 */
#include "media/PlayerAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace media {
namespace {

// Samples per device buffer: about 23 ms at 44.1 kHz, short enough for the
// clock to be fine-grained, long enough not to starve on a busy machine.
constexpr int kDeviceSamples = 1024;
// Sound decoded ahead, in fractions of a second.
constexpr int kQueuedPerSecond = 2;  // half a second

// SDL's callback entry; `opaque` is the PlayerAudio that Open put in `userdata`.
void SDLCALL FillDevice(void* opaque, Uint8* out, int len) {
    static_cast<PlayerAudio*>(opaque)->Fill(out, len);
}

}  // namespace

PlayerAudio::PlayerAudio(PlayerClock& clock) : clock_(clock) {}

PlayerAudio::~PlayerAudio() {
    Release();
}

// Open calls this on every failure, so each step must cope with a half-done Open: the free calls
// take null pointers and reset them to null, and the join happens only if the thread was started.
void PlayerAudio::Release() {
    // The device first: once closed, its callback no longer runs.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    // Closing the queue makes Run's next turn Quit; the join must come before the codec and
    // resampler that Run uses are freed.
    if (thread_.joinable()) {
        queue_.Close();
        thread_.join();
    }
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    input_.Close();
    fmt_ = nullptr;
    stream_ = nullptr;
    // Only balances a successful SDL_InitSubSystem from Open.
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlStarted_ = false;
}

bool PlayerAudio::Open(const QString& path, int audioStream, int videoStream) {
    if (audioStream < 0) return false;
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_ || !input_.Open(path)) {
        Release();
        return false;
    }
    fmt_ = input_.Format();
    if (audioStream >= static_cast<int>(fmt_->nb_streams) ||
        fmt_->streams[audioStream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        Release();
        return false;
    }
    stream_ = fmt_->streams[audioStream];
    // With the other streams discarded, av_read_frame mostly returns this stream's packets;
    // DecodePacket still checks the index.
    for (unsigned i = 0; i < fmt_->nb_streams; ++i)
        if (fmt_->streams[i] != stream_) fmt_->streams[i]->discard = AVDISCARD_ALL;

    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    codec_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec_ || avcodec_parameters_to_context(codec_, stream_->codecpar) < 0) {
        Release();
        return false;
    }
    // The decoder then reads packet timestamps in the stream's time base, which Resample assumes
    // when it rescales best_effort_timestamp.
    codec_->pkt_timebase = stream_->time_base;
    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        Release();
        return false;
    }

    // The same time 0 as the pictures': the video stream's start.
    const AVStream* video = videoStream >= 0 && videoStream < static_cast<int>(fmt_->nb_streams)
                                ? fmt_->streams[videoStream]
                                : nullptr;
    // Video start first, then the container's, else 0. Example: a video start_time of 90000 in a
    // 1/90000 base gives 1,000,000 µs, so a sample at stream time 1.5 s gets time 500,000.
    if (video && video->start_time != AV_NOPTS_VALUE)
        startTime_ = av_rescale_q(video->start_time, video->time_base, AV_TIME_BASE_Q);
    else if (fmt_->start_time != AV_NOPTS_VALUE)
        startTime_ = fmt_->start_time;

    // SDL must leave Ctrl-C to the program; the subsystem is counted, so
    // the completion sound and the player can share it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Release();
        return false;
    }
    sdlStarted_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = codec_->sample_rate > 0 ? codec_->sample_rate : 44100;
    wanted.format = AUDIO_S16SYS;
    // A preview needs no more than stereo; swresample mixes down.
    wanted.channels = codec_->ch_layout.nb_channels >= 2 ? 2 : 1;
    wanted.samples = kDeviceSamples;
    wanted.callback = &FillDevice;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // Rate and channel count may differ from those asked for; rate_ and channels_ come from
    // `obtained` and the resampler converts to them. The format may not change, so S16 holds.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0 || obtained.freq <= 0 || obtained.channels <= 0) {
        Release();
        return false;
    }
    rate_ = obtained.freq;
    channels_ = obtained.channels;
    // Example: 1024 samples at 48000 Hz give 21,333 µs.
    deviceLatency_ = int64_t{obtained.samples} * 1'000'000 / rate_;
    // The queue's weight counts samples per channel, so at 48000 Hz it holds up to 24000, half a
    // second.
    queue_.SetCapacity(static_cast<size_t>(rate_ / kQueuedPerSecond));

    // Started last, once every field Run reads is set.
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PlayerAudio::SetPlaying(bool playing) {
    // SDL takes 0 to play and 1 to pause.
    if (device_ != 0) SDL_PauseAudioDevice(device_, playing ? 0 : 1);
}

void PlayerAudio::Seek(int64_t microseconds) {
    queue_.Restart(microseconds);
}

bool PlayerAudio::Drained() const {
    return queue_.Exhausted();
}

size_t PlayerAudio::QueuedSamples() const {
    return queue_.Weight();
}

void PlayerAudio::Fill(uint8_t* out, int len) {
    // Taken before any work, so the clock is stamped with the moment the buffer was asked for.
    const PlayerClock::Steady::time_point now = PlayerClock::Steady::now();
    auto* to = reinterpret_cast<int16_t*>(out);
    // Samples across all channels, interleaved: 4096 bytes of stereo are 2048 samples, 1024 per
    // channel.
    const size_t wanted = static_cast<size_t>(len) / sizeof(int16_t);
    const int volume = volume_.load();
    const bool muted = muted_.load();
    size_t written = 0;
    int64_t endTime = 0;
    // A chunk only partly copied keeps its `used` count and is resumed by the next callback;
    // returning false ends the consumption.
    queue_.Consume([&](Chunk& chunk) {
        const size_t n = std::min(wanted - written, chunk.samples.size() - chunk.used);
        const int16_t* from = chunk.samples.data() + chunk.used;
        if (muted) {
            std::memset(to + written, 0, n * sizeof(int16_t));
        } else if (volume == 128) {
            std::memcpy(to + written, from, n * sizeof(int16_t));
        } else {
            for (size_t i = 0; i < n; ++i) {
                // Example: volume 192 turns 30000 into 45000, clamped to 32767.
                const int v = from[i] * volume / 128;
                to[written + i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
            }
        }
        chunk.used += n;
        written += n;
        // The time just after the last sample handed out. Example: chunk.time 1,000,000 and 960
        // stereo samples used at 48000 Hz give 480 frames, so 1,010,000.
        endTime = chunk.time + static_cast<int64_t>(chunk.used / channels_) * 1'000'000 / rate_;
        return written < wanted;
    });
    // Whatever the queue could not supply is silence.
    std::memset(to + written, 0, (wanted - written) * sizeof(int16_t));
    if (written > 0) {
        // What was just handed over starts sounding once the buffer the
        // device is playing now has run out.
        const int64_t firstTime =
            endTime - static_cast<int64_t>(written / channels_) * 1'000'000 / rate_;
        clock_.Follow(firstTime - deviceLatency_, now);
    }
}

void PlayerAudio::Run() {
    // Nothing is trimmed until the first seek sets a target.
    int64_t skipUntil = std::numeric_limits<int64_t>::min();
    std::vector<Chunk> produced;
    for (;;) {
        const HandoffTurn turn = queue_.NextTurn();
        if (turn.kind == HandoffTurn::Quit) break;
        if (turn.kind == HandoffTurn::Restart) {
            SeekDemuxer(turn.restartAt);
            skipUntil = turn.restartAt;
            continue;
        }
        produced.clear();
        const bool more = DecodePacket(produced, skipUntil);
        // Chunks of a turn a seek made stale are dropped.
        for (Chunk& chunk : produced) queue_.Push(std::move(chunk), turn.serial);
        // A false result marks the end of the stream for this serial, which lets Drained become
        // true once the queue is empty.
        if (!more) queue_.End(turn.serial);
    }
}

void PlayerAudio::SeekDemuxer(int64_t microseconds) {
    // The target, moved back to stream time and converted to the stream's base. max_ts equals ts,
    // so the seek lands at or before the target; if it fails, a second attempt seeks over all
    // streams to the earliest position.
    const int64_t ts = av_rescale_q(microseconds + startTime_, AV_TIME_BASE_Q, stream_->time_base);
    if (avformat_seek_file(fmt_, stream_->index, INT64_MIN, ts, ts, 0) < 0)
        avformat_seek_file(fmt_, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    // Frames buffered in the decoder from before the seek are dropped.
    avcodec_flush_buffers(codec_);
    // A new resampler: the old one may still hold samples from before the seek.
    swr_free(&swr_);
    // The flush leaves the decoder able to take packets again, so reading resumes; nextTime_ gives
    // untimed frames the target as their base.
    draining_ = false;
    nextTime_ = microseconds;
}

bool PlayerAudio::DecodePacket(std::vector<Chunk>& out, int64_t skipUntil) {
    for (;;) {
        const int r = avcodec_receive_frame(codec_, frame_);
        if (r == 0) {
            Resample(frame_, out, skipUntil);
            av_frame_unref(frame_);
            continue;
        }
        if (r == AVERROR_EOF) return false;
        // The decoder wants more input and this call already produced chunks, so the turn ends
        // with them.
        if (!out.empty()) return true;
        if (draining_) return false;
        // Broken audio is skipped, as the command-line tools do.
        if (av_read_frame(fmt_, packet_) < 0) {
            // At end of file or on a read error, a null packet puts the decoder into draining; it
            // returns its remaining frames and then AVERROR_EOF.
            avcodec_send_packet(codec_, nullptr);
            draining_ = true;
            continue;
        }
        if (packet_->stream_index == stream_->index) avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
    }
}

bool PlayerAudio::Resample(const AVFrame* frame, std::vector<Chunk>& out, int64_t skipUntil) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0) return false;
    // Without a timestamp, the frame follows the previous one. Example: 1024 samples at 48000 Hz
    // move nextTime_ on by 21,333 µs.
    const int64_t time =
        frame->best_effort_timestamp != AV_NOPTS_VALUE
            ? av_rescale_q(frame->best_effort_timestamp, stream_->time_base, AV_TIME_BASE_Q) -
                  startTime_
            : nextTime_;
    nextTime_ = time + int64_t{frame->nb_samples} * 1'000'000 / frame->sample_rate;

    // Only native-order layouts carry a mask; all others compare as 0. The resampler is rebuilt
    // when the rate, format, channel count or mask changes.
    const uint64_t mask =
        frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
    if (!swr_ || frame->sample_rate != swrRate_ || frame->format != swrFormat_ ||
        frame->ch_layout.nb_channels != swrChannels_ || mask != swrLayoutMask_) {
        swr_free(&swr_);
        AVChannelLayout outLayout, inLayout{};
        av_channel_layout_default(&outLayout, channels_);
        // swresample takes the layouts as non-const pointers.
        int r = av_channel_layout_copy(&inLayout, &frame->ch_layout);
        if (r >= 0)
            r = swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, rate_, &inLayout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr);
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&inLayout);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
        swrRate_ = frame->sample_rate;
        swrFormat_ = frame->format;
        swrChannels_ = frame->ch_layout.nb_channels;
        swrLayoutMask_ = mask;
    }

    // Samples still inside the resampler come out first.
    const int64_t chunkTime = time - swr_get_delay(swr_, 1'000'000);
    // An upper bound per channel; the buffer is cut down to the real count after conversion.
    const int capacity = swr_get_out_samples(swr_, frame->nb_samples);
    if (capacity <= 0) return false;
    Chunk chunk;
    chunk.samples.resize(static_cast<size_t>(capacity) * channels_);
    auto* to = reinterpret_cast<uint8_t*>(chunk.samples.data());
    const int n = swr_convert(swr_, &to, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n <= 0) return false;
    chunk.samples.resize(static_cast<size_t>(n) * channels_);
    chunk.time = chunkTime;

    // After a seek, the sound starts exactly at the target.
    if (chunkTime < skipUntil) {
        // Whole frames per channel before the target. Example: skipUntil 2,000,000 and chunkTime
        // 1,990,000 at 48000 Hz drop 480 frames, and chunk.time becomes 2,000,000.
        const int64_t skip = (skipUntil - chunkTime) * rate_ / 1'000'000;
        // A chunk wholly before the target is dropped; this still counts as success.
        if (skip >= n) return true;
        chunk.samples.erase(chunk.samples.begin(),
                            chunk.samples.begin() + static_cast<ptrdiff_t>(skip) * channels_);
        chunk.time = chunkTime + skip * 1'000'000 / rate_;
    }
    out.push_back(std::move(chunk));
    return true;
}

}  // namespace media
