#pragma once
// The player's picture thread: decodes the video stream ahead of the clock
// into a short queue of upright RGB32 pictures, so that the UI thread only
// draws the watermark and scales. A seek empties the queue and makes the
// next picture the one shown at the target.

#include "media/Decoder.h"
#include "media/HandoffQueue.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace media {

struct PlayerFrame {
    QImage image;  // Format_RGB32, upright, the video's own size
    int64_t time = -1;
};

class PlayerVideo {
  public:
    // Pictures decoded ahead of the one shown: enough to ride out a slow
    // frame, few enough for 1080p (8 MB each).
    static constexpr size_t kQueuedFrames = 4;

    // Takes an open decoder and starts decoding from its current place.
    // `wake` is called on the decoding thread when a picture arrives in an
    // empty queue or the stream ends; it must only post to the UI thread.
    PlayerVideo(std::unique_ptr<Decoder> decoder, std::function<void()> wake);
    ~PlayerVideo();
    PlayerVideo(const PlayerVideo&) = delete;
    PlayerVideo& operator=(const PlayerVideo&) = delete;

    // Drops the queued pictures; the next one is the picture shown at
    // `microseconds` (the last whose time is <= it), then those after it.
    void Seek(int64_t microseconds);

    // Times of the first and second queued pictures; -1 when there are none.
    int64_t FrontTime() const;
    int64_t SecondTime() const;
    // Takes the first queued picture (an empty frame when none is queued).
    PlayerFrame Pop();
    // Pictures queued now.
    size_t Queued() const;
    // Nothing queued and nothing more to come until the next seek.
    bool Ended() const;
    // Waits up to `timeout` for a picture or the end; true when a picture is queued.
    bool WaitForFront(std::chrono::milliseconds timeout);

  private:
    void Run();
    PlayerFrame TakePicture();

    std::unique_ptr<Decoder> decoder_;
    const int rotation_;
    std::function<void()> wake_;

    // A seek restarts it: pictures decoded before the seek are dropped.
    HandoffQueue<PlayerFrame> queue_{kQueuedFrames};
    std::thread thread_;
};

}  // namespace media
