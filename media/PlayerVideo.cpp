/*
 * Runs the decoding thread behind the player's picture queue. The constructor starts Run, which
 * takes turns from the handoff queue: it seeks the decoder on a Restart turn or decodes the next
 * frame, then pushes the converted picture under the turn's serial. The other methods only read or
 * pop the queue. The destructor closes the queue so that Run's next turn is Quit, then joins the
 * thread.
 */
#include "media/PlayerVideo.h"

#include "media/UprightFrame.h"

namespace media {

// decoder_ is declared before rotation_, so it is already set when rotation_ reads it.
PlayerVideo::PlayerVideo(std::unique_ptr<Decoder> decoder, std::function<void()> wake)
    : decoder_(std::move(decoder)), rotation_(decoder_->Video().rotation), wake_(std::move(wake)) {
    thread_ = std::thread([this] { Run(); });
}

PlayerVideo::~PlayerVideo() {
    queue_.Close();
    thread_.join();
}

void PlayerVideo::Seek(int64_t microseconds) {
    queue_.Restart(microseconds);
}

int64_t PlayerVideo::FrontTime() const {
    return queue_.Inspect([](const auto& frames) { return frames.empty() ? -1 : frames[0].time; });
}

int64_t PlayerVideo::SecondTime() const {
    return queue_.Inspect(
        [](const auto& frames) { return frames.size() < 2 ? -1 : frames[1].time; });
}

PlayerFrame PlayerVideo::Pop() {
    std::optional<PlayerFrame> frame = queue_.Pop();
    return frame ? std::move(*frame) : PlayerFrame{};
}

size_t PlayerVideo::Queued() const {
    return queue_.Size();
}

bool PlayerVideo::Ended() const {
    return queue_.Exhausted();
}

bool PlayerVideo::WaitForFront(std::chrono::milliseconds timeout) {
    return queue_.WaitForItem(timeout);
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
    for (;;) {
        const HandoffTurn turn = queue_.NextTurn();
        if (turn.kind == HandoffTurn::Quit) break;
        // A successful seek already leaves the picture at the target decoded, and it is pushed
        // like any other.
        const bool decoded = turn.kind == HandoffTurn::Restart ? decoder_->Seek(turn.restartAt)
                                                               : decoder_->DecodeNextFrame();
        Handed handed;
        if (!decoded) {
            handed = queue_.End(turn.serial);
        } else {
            PlayerFrame frame = TakePicture();
            if (frame.image.isNull()) continue;  // a picture that could not be converted is skipped
            handed = queue_.Push(std::move(frame), turn.serial);
        }
        // Only a hand-off into an empty queue posts to the UI thread, so that thread is woken once
        // per refill and not once per picture.
        if (handed == Handed::IntoEmpty) wake_();
    }
}

}  // namespace media
