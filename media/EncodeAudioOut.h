#pragma once
// A conversion's audio output stage: the decoded sound resampled to the
// encoder's layout, rate and format, its volume applied, cut into the
// encoder's frame sizes, encoded and handed to the muxer.

#include <QString>
#include <cstdint>

#include "media/EncodeJob.h"
#include "media/EncodeMux.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace encoding {

class AudioOut {
  public:
    AudioOut() = default;
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the encoder and adds its stream to the muxer; without an audio
    // encoder in the settings the task writes no audio and this does
    // nothing.
    QString Open(const TOutputOptions& out, const InputFacts& facts, Muxer& mux);
    // Decoded audio at its time from the video's start (AV_NOPTS_VALUE
    // when unknown).
    QString Add(AVFrame* in, int64_t time);
    // The resampler's tail, the last partial frame, then the encoder drained.
    QString Finish();

  private:
    QString QueueSamples(AVFrame* samples, int count);
    QString EncodeFifo(bool last);
    void ApplyVolume(AVFrame* f, int count);

    Muxer* mux_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrRate_ = 0, swrFormat_ = -1;
    AVChannelLayout swrLayout_{};
    AVAudioFifo* fifo_ = nullptr;
    int64_t audioPts_ = AV_NOPTS_VALUE;
    int64_t skipSamples_ = 0;
    int volume_ = -1;
};

}  // namespace encoding
