#include "media/PlayerVideo.h"

#include "media/UprightFrame.h"

namespace media {

PlayerVideo::PlayerVideo(std::unique_ptr<Decoder> decoder, std::function<void()> wake)
    : decoder_(std::move(decoder)), rotation_(decoder_->Video().rotation), wake_(std::move(wake)) {
    thread_ = std::thread([this] { Run(); });
}

PlayerVideo::~PlayerVideo() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    thread_.join();
}

void PlayerVideo::Seek(int64_t microseconds) {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        ++serial_;
        seekPending_ = true;
        seekTarget_ = microseconds;
        ended_ = false;
    }
    work_.notify_all();
}

int64_t PlayerVideo::FrontTime() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() ? -1 : queue_.front().time;
}

int64_t PlayerVideo::SecondTime() const {
    std::lock_guard lock(mutex_);
    return queue_.size() < 2 ? -1 : queue_[1].time;
}

PlayerFrame PlayerVideo::Pop() {
    PlayerFrame frame;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return frame;
        frame = std::move(queue_.front());
        queue_.pop_front();
    }
    work_.notify_all();
    return frame;
}

size_t PlayerVideo::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool PlayerVideo::Ended() const {
    std::lock_guard lock(mutex_);
    return queue_.empty() && ended_ && !seekPending_;
}

bool PlayerVideo::WaitForFront(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout,
                    [this] { return !queue_.empty() || (ended_ && !seekPending_) || quit_; });
    return !queue_.empty();
}

// Converted here, off the UI thread: colour conversion and the turn upright
// are the costly part of a picture after decoding.
PlayerFrame PlayerVideo::TakePicture() {
    PlayerFrame frame;
    frame.image = UprightFrame(decoder_->CopyFrame(), rotation_);
    frame.time = decoder_->FrameTime();
    return frame;
}

void PlayerVideo::Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        const bool seeking = seekPending_;
        if (!seeking && (ended_ || queue_.size() >= kQueuedFrames)) {
            work_.wait(lock);
            continue;
        }
        const uint64_t serial = serial_;
        const int64_t target = seekTarget_;
        seekPending_ = false;
        lock.unlock();

        PlayerFrame frame;
        const bool decoded = seeking ? decoder_->Seek(target) : decoder_->DecodeNextFrame();
        if (decoded) frame = TakePicture();

        lock.lock();
        // A seek that came in meanwhile makes this result stale; the seek
        // repositions the decoder anyway.
        if (serial != serial_) continue;
        const bool wasEmpty = queue_.empty();
        if (decoded && !frame.image.isNull()) {
            queue_.push_back(std::move(frame));
        } else if (!decoded) {
            ended_ = true;
        } else {
            continue;  // a picture that could not be converted is skipped
        }
        ready_.notify_all();
        if (wasEmpty) {
            lock.unlock();
            wake_();
            lock.lock();
        }
    }
    ready_.notify_all();
}

}  // namespace media
