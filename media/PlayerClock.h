#pragma once
// The time the player's pictures follow: a media time in microseconds that
// runs with the steady clock from the last point it was set. Without sound
// the player sets it when playback starts, seeks or steps (a wall clock);
// with sound the audio callback also sets it each time it hands samples to
// the device, so the pictures follow what is heard. Thread-safe.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace media {

class PlayerClock {
  public:
    using Steady = std::chrono::steady_clock;

    // The time is `pts` at the moment `at`.
    void Set(int64_t pts, Steady::time_point at = Steady::now()) {
        std::lock_guard lock(mutex_);
        pts_ = pts;
        at_ = at;
    }
    // As Set, but only while the clock runs: the audio callback's updates
    // must not move a clock that was stopped for a pause or a seek.
    void Follow(int64_t pts, Steady::time_point at) {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        pts_ = pts;
        at_ = at;
    }
    // Stopping keeps the time reached; starting runs on from it.
    void SetRunning(bool running) {
        std::lock_guard lock(mutex_);
        if (running == running_) return;
        const Steady::time_point now = Steady::now();
        if (!running) pts_ = NowLocked(now);
        at_ = now;
        running_ = running;
    }
    bool Running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    int64_t Now() const {
        std::lock_guard lock(mutex_);
        return NowLocked(Steady::now());
    }

  private:
    int64_t NowLocked(Steady::time_point now) const {
        if (!running_) return pts_;
        return pts_ + std::chrono::duration_cast<std::chrono::microseconds>(now - at_).count();
    }

    mutable std::mutex mutex_;
    int64_t pts_ = 0;
    Steady::time_point at_ = Steady::now();
    bool running_ = false;
};

// Whether the picture at the front of the queue (`front`) is skipped at
// clock time `now`: only when it is more than a frame period late and the
// next picture (`second`, negative when none is queued yet) is due too, so
// the video catches up with the sound instead of drifting behind it.
inline bool SkipLatePicture(int64_t front, int64_t second, int64_t now, int64_t framePeriod) {
    return second >= 0 && second <= now && now - front > framePeriod;
}

}  // namespace media
