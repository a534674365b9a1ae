#pragma once
// The player's sound: its own demuxer and decoder for the audio stream on a
// thread of its own, resampling to the SDL device's format into a short
// queue, and the SDL callback that hands the samples out with the volume and
// mute applied. The callback sets the player's clock to the time of what is
// being heard, so the pictures follow the sound.

#include "media/HandoffQueue.h"
#include "media/InputFile.h"
#include "media/PlayerClock.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace media {

class PlayerAudio {
  public:
    explicit PlayerAudio(PlayerClock& clock);
    ~PlayerAudio();
    PlayerAudio(const PlayerAudio&) = delete;
    PlayerAudio& operator=(const PlayerAudio&) = delete;

    // Opens stream `audioStream` of the file and an audio device for it, and
    // starts decoding (the device stays paused). Sample times count from the
    // start of stream `videoStream`, as the picture times do. False when
    // the stream or the device cannot be opened; nothing is left open then.
    bool Open(const QString& path, int audioStream, int videoStream);

    // Starts or pauses the device.
    void SetPlaying(bool playing);
    // Drops the queued sound; what follows starts at `microseconds`.
    void Seek(int64_t microseconds);
    // 0..255, 128 = unchanged.
    void SetVolume(int volume) { volume_.store(volume); }
    void SetMute(bool mute) { muted_.store(mute); }
    // The stream has ended and every sample has gone to the device.
    bool Drained() const;
    // Samples per channel decoded and waiting for the device.
    size_t QueuedSamples() const;

    // The device callback: fills `out` (len bytes) with the next samples.
    void Fill(uint8_t* out, int len);

  private:
    struct Chunk {
        std::vector<int16_t> samples;  // interleaved, the device's channels
        int64_t time = 0;              // of the first sample, microseconds
        size_t used = 0;               // samples already handed out
    };

    void Run();
    void Release();
    // Reads and decodes one packet into chunks; false at the end of the stream.
    bool DecodePacket(std::vector<Chunk>& out, int64_t skipUntil);
    bool Resample(const AVFrame* frame, std::vector<Chunk>& out, int64_t skipUntil);
    void SeekDemuxer(int64_t microseconds);

    PlayerClock& clock_;
    bool sdlStarted_ = false;
    uint32_t device_ = 0;
    int rate_ = 0;               // device samples per second
    int channels_ = 0;           // device channels
    int64_t deviceLatency_ = 0;  // microseconds of one device buffer

    InputFile input_;
    AVFormatContext* fmt_ = nullptr;  // input_'s
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrRate_ = 0, swrFormat_ = -1;
    uint64_t swrLayoutMask_ = 0;
    int swrChannels_ = 0;
    int64_t startTime_ = 0;  // microseconds; time 0 of the sample times
    int64_t nextTime_ = 0;   // for frames without a timestamp
    bool draining_ = false;

    std::atomic<int> volume_{128};
    std::atomic<bool> muted_{false};

    // Weighed in samples per channel not yet handed out; a seek restarts it.
    HandoffQueue<Chunk> queue_{0, [this](const Chunk& chunk) {
                                   return (chunk.samples.size() - chunk.used) /
                                          static_cast<size_t>(channels_);
                               }};
    std::thread thread_;
};

}  // namespace media
