/*
 * Converts decoded audio of any rate, sample format and channel layout to the encoder's format,
 * scales it by the volume and encodes it into the muxer's audio stream. Open comes first, then Add
 * for each input frame with its time in microseconds, then Finish once. Add resamples;
 * QueueSamples drops samples before the first picture, scales the rest and buffers them in a FIFO;
 * EncodeFifo cuts that FIFO into encoder-sized frames whose pts count samples. Errors come back as
 * non-empty texts.
 */
#include "media/EncodeAudioOut.h"

#include <algorithm>
#include <cmath>

#include "media/AvErrorText.h"
#include "media/EncodeInput.h"
#include "media/EncodeSetup.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace encoding {

AudioOut::~AudioOut() {
    swr_free(&swr_);
    av_audio_fifo_free(fifo_);
    av_channel_layout_uninit(&swrLayout_);
    avcodec_free_context(&audio_);
}

// Returns an empty text on success; the muxer is kept for all later encoding, and the encoder is
// opened before its stream is added.
QString AudioOut::Open(const TOutputOptions& out, const InputFacts& facts, Muxer& mux) {
    mux_ = &mux;
    QString error;
    audio_ = NewAudioEncoder(facts, out, mux.Format(), &error);
    if (!audio_) return error;
    if (!OpenEncoder(audio_, &error)) return error;
    stream_ = mux.AddStream(audio_);
    if (!stream_) return AvErrorText(AVERROR(ENOMEM));
    // The FIFO starts with room for one encoder frame, or 1024 samples when the encoder gives no
    // frame size.
    fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, audio_->ch_layout.nb_channels,
                                std::max(audio_->frame_size, 1024));
    volume_ = out.Volume;
    return {};
}

QString AudioOut::Add(AVFrame* in, int64_t time) {
    // Without an opened encoder the input audio is dropped.
    if (!audio_) return {};
    // The resampler is rebuilt whenever the input's rate, sample format or channel layout differs
    // from the one it was built for, so input that changes partway still converts.
    if (!swr_ || in->sample_rate != swrRate_ || in->format != swrFormat_ ||
        av_channel_layout_compare(&in->ch_layout, &swrLayout_)) {
        swr_free(&swr_);
        int r = swr_alloc_set_opts2(
            &swr_, &audio_->ch_layout, audio_->sample_fmt, audio_->sample_rate, &in->ch_layout,
            static_cast<AVSampleFormat>(in->format), in->sample_rate, 0, nullptr);
        if (r < 0 || (r = swr_init(swr_)) < 0)
            return QStringLiteral("Cannot resample the audio: ") + AvErrorText(r);
        swrRate_ = in->sample_rate;
        swrFormat_ = in->format;
        // The stored layout must match the new resampler for the next comparison.
        av_channel_layout_uninit(&swrLayout_);
        av_channel_layout_copy(&swrLayout_, &in->ch_layout);
    }
    if (audioPts_ == AV_NOPTS_VALUE) {
        // The audio starts where its first sample lies relative to the
        // first picture; samples before the first picture are cut.
        const int64_t start = time == AV_NOPTS_VALUE ? 0 : time;
        audioPts_ = 0;
        skipSamples_ = 0;
        // At 48000 Hz, a first frame at 500000 µs gives audioPts_ 24000, so the audio starts half
        // a second in; one at -20000 µs leaves audioPts_ at 0 and skips 960 samples.
        if (start > 0)
            audioPts_ = av_rescale(start, audio_->sample_rate, AV_TIME_BASE);
        else if (start < 0)
            skipSamples_ = av_rescale(-start, audio_->sample_rate, AV_TIME_BASE);
    }
    // The capacity covers this input plus what the resampler still buffers; at least one sample is
    // allocated because av_frame_get_buffer needs a positive count.
    const int capacity = swr_get_out_samples(swr_, in->nb_samples);
    FramePtr converted(av_frame_alloc());
    converted->format = audio_->sample_fmt;
    converted->sample_rate = audio_->sample_rate;
    av_channel_layout_copy(&converted->ch_layout, &audio_->ch_layout);
    converted->nb_samples = std::max(capacity, 1);
    int r = av_frame_get_buffer(converted.get(), 0);
    if (r < 0) return AvErrorText(r);
    const int got = swr_convert(swr_, converted->data, capacity,
                                const_cast<const uint8_t**>(in->extended_data), in->nb_samples);
    if (got < 0) return QStringLiteral("Cannot resample the audio: ") + AvErrorText(got);
    return QueueSamples(converted.get(), got);
}

QString AudioOut::Finish() {
    if (!audio_) return {};
    QString e;
    // Converting with no input drains what the resampler still holds.
    if (swr_) {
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
    // Each stage runs only while no error has been reported: first the samples left in the FIFO,
    // then Encode with no frame as the stream's last call.
    if (e.isEmpty()) e = EncodeFifo(true);
    if (e.isEmpty()) e = mux_->Encode(audio_, stream_, nullptr);
    return e;
}

// Volume, then into the FIFO that cuts the encoder's frame sizes.
QString AudioOut::QueueSamples(AVFrame* samples, int count) {
    int offset = 0;
    // Samples to skip are taken from the front of this batch; a batch that lies wholly inside the
    // skip adds nothing.
    if (skipSamples_ > 0) {
        offset = static_cast<int>(std::min<int64_t>(skipSamples_, count));
        skipSamples_ -= offset;
    }
    if (count - offset <= 0) return {};
    ApplyVolume(samples, count);
    void* planes[AV_NUM_DATA_POINTERS] = {};
    const bool planar = av_sample_fmt_is_planar(audio_->sample_fmt);
    // Planar formats hold one channel per plane and packed ones interleave all channels. For
    // packed S16 stereo, an offset of 960 samples is 3840 bytes.
    const int bytes =
        av_get_bytes_per_sample(audio_->sample_fmt) * (planar ? 1 : audio_->ch_layout.nb_channels);
    for (int p = 0; p < (planar ? audio_->ch_layout.nb_channels : 1); ++p)
        planes[p] = samples->extended_data[p] + static_cast<size_t>(offset) * bytes;
    if (av_audio_fifo_write(fifo_, planes, count - offset) < count - offset)
        return AvErrorText(AVERROR(ENOMEM));
    return EncodeFifo(false);
}

QString AudioOut::EncodeFifo(bool last) {
    const bool variable = audio_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    const int size = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    // Full frames are cut while enough samples wait; with last set, a shorter remainder is sent
    // too.
    while (av_audio_fifo_size(fifo_) >= size || (last && av_audio_fifo_size(fifo_) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo_), size);
        // A short last frame is padded with silence unless the encoder
        // takes short frames.
        const bool shortOk =
            variable || (audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        FramePtr frame(av_frame_alloc());
        frame->format = audio_->sample_fmt;
        frame->sample_rate = audio_->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
        // With size 1024 and 300 samples left, an encoder that needs full frames gets a
        // 1024-sample frame whose last 724 samples are silence.
        frame->nb_samples = available < size && !shortOk ? size : available;
        int r = av_frame_get_buffer(frame.get(), 0);
        if (r < 0) return AvErrorText(r);
        // The whole frame is silenced first; the FIFO read then overwrites the first available
        // samples.
        if (frame->nb_samples > available)
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                                   audio_->ch_layout.nb_channels, audio_->sample_fmt);
        av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->extended_data), available);
        frame->pts = audioPts_;
        // Padding counts too, so the next pts follows the samples actually sent.
        audioPts_ += frame->nb_samples;
        QString e = mux_->Encode(audio_, stream_, frame.get());
        if (!e.isEmpty()) return e;
    }
    return {};
}

void AudioOut::ApplyVolume(AVFrame* f, int count) {
    // A volume of 256 is unity gain; a negative volume also leaves the samples unchanged.
    if (volume_ < 0 || volume_ == 256) return;
    const double gain = volume_ / 256.0;
    const bool planar = av_sample_fmt_is_planar(audio_->sample_fmt);
    const int channels = audio_->ch_layout.nb_channels;
    const int planes = planar ? channels : 1;
    const int n = planar ? count : count * channels;
    for (int p = 0; p < planes; ++p) {
        uint8_t* data = f->extended_data[p];
        // Planar and packed variants share one case; n is the number of samples in each plane.
        switch (av_get_packed_sample_fmt(audio_->sample_fmt)) {
            case AV_SAMPLE_FMT_S16: {
                auto* s = reinterpret_cast<int16_t*>(data);
                // At volume 512 (gain 2), 20000 becomes 40000, which is clamped to 32767.
                for (int i = 0; i < n; ++i)
                    s[i] =
                        static_cast<int16_t>(std::clamp(std::lrint(s[i] * gain), -32768L, 32767L));
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                auto* s = reinterpret_cast<int32_t*>(data);
                for (int i = 0; i < n; ++i)
                    s[i] = static_cast<int32_t>(
                        std::clamp<int64_t>(std::llrint(s[i] * gain), INT32_MIN, INT32_MAX));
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
                // Unsigned 8-bit samples centre on 128: at gain 0.5, 200 becomes 164.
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

}  // namespace encoding
