#include "media/EncodeDraw.h"

#include <algorithm>
#include <deque>

#include "media/RegionPass.h"

namespace encoding {

namespace {

// A picture the decoder still keeps as a reference must be copied before it
// is drawn on, and with a cheap encoder that copy costs more than drawing the
// watermark. The decoder lets go of most pictures within a few more, so
// while the watermark draws on parts of the pictures the stage lets up to
// this many wait in file order, and draws the oldest once it is the only
// holder, or copies it as before when the wait is full, the input has
// ended or the encoder has nothing left to encode. Bounded in bytes too, for
// large pictures. The decoder may run that
// far ahead meanwhile, so the encoder is not kept waiting for the pictures
// that free the oldest. (Six: an H.264 stream with B-pyramids lets go of
// almost all of them within five more; each one more costs a picture of
// memory in conversions whose encoder is slow.)
constexpr size_t kWaitingPictures = 6;
constexpr size_t kWaitingBytes = size_t{48} << 20;

size_t PictureBytes(const DecodedItem& item) {
    size_t bytes = 0;
    if (item.kind == DecodedItem::Video && item.frame)
        for (const AVBufferRef* b : item.frame->buf)
            if (b) bytes += b->size;
    return bytes;
}

// The items taken from the decoding stage and not yet handed on.
class Waiting {
  public:
    bool Empty() const { return items_.empty(); }
    size_t Pictures() const { return pictures_; }
    void Add(DecodedItem item) {
        ended_ = ended_ || item.kind == DecodedItem::End;
        if (item.kind == DecodedItem::Video) ++pictures_;
        bytes_ += PictureBytes(item);
        items_.push_back(std::move(item));
    }
    // Whether the oldest item is to be handed on now; `forWritable`: a
    // picture the decoder still holds waits while there is room.
    bool FrontReady(bool forWritable) const {
        const DecodedItem& front = items_.front();
        if (front.kind != DecodedItem::Video || !front.frame || !forWritable) return true;
        return av_frame_is_writable(front.frame.get()) || ended_ || pictures_ >= kWaitingPictures ||
               bytes_ >= kWaitingBytes;
    }
    DecodedItem TakeFront() {
        DecodedItem item = std::move(items_.front());
        items_.pop_front();
        if (item.kind == DecodedItem::Video) --pictures_;
        bytes_ -= PictureBytes(item);
        return item;
    }

  private:
    std::deque<DecodedItem> items_;
    size_t pictures_ = 0;
    size_t bytes_ = 0;
    bool ended_ = false;
};

void DrawUntilEnd(DecodedQueue& decoded, DecodedQueue& drawn, const TaskHook& hook,
                  RunControl& control) {
    const uint64_t serial = drawn.Serial();
    media::RegionPass region;
    Waiting waiting;
    const size_t ahead = kDecodedBeforeDrawing;  // the decoded queue's own capacity
    size_t capacity = ahead;
    while (true) {
        control.WaitWhilePaused();
        if (control.stop.load()) return;
        // A picture the effects run over as rows goes into a new one anyway.
        const bool forWritable = !hook.split.effects && region.ExpectsPartialWrite();
        const size_t wanted = forWritable && waiting.Pictures() < kWaitingPictures
                                  ? std::max(ahead, kWaitingPictures - waiting.Pictures())
                                  : ahead;
        if (wanted != capacity) decoded.SetCapacity(capacity = wanted);
        if (waiting.Empty()) {
            std::optional<DecodedItem> next = decoded.WaitPop();
            if (!next) return;
            waiting.Add(std::move(*next));
            continue;
        }
        // The oldest picture waits for the decoder to let go of it, unless
        // the encoder has run dry meanwhile (it nudges the decoded queue):
        // then the copy costs less than the encoder's wait.
        if (!waiting.FrontReady(forWritable)) {
            const DecodedQueue::Waited waited = decoded.WaitForItemOrNudge();
            if (waited == DecodedQueue::Waited::Closed) return;
            if (waited == DecodedQueue::Waited::Item) {
                if (std::optional<DecodedItem> next = decoded.Pop()) waiting.Add(std::move(*next));
                continue;
            }
            if (drawn.Size() > 0) continue;
        }
        DecodedItem item = waiting.TakeFront();
        if (item.kind == DecodedItem::Audio) {
            // Sound is never held back behind pictures, as on the way in.
            if (drawn.Push(std::move(item), serial) == media::Handed::Dropped) return;
            continue;
        }
        if (item.kind == DecodedItem::Video) {
            if (item.frame) {
                const bool ok =
                    hook.split.effects
                        ? region.Apply(item.frame.get(), item.time, hook.split.layers,
                                       hook.split.layerAreas, hook.split.effects)
                        : region.Apply(item.frame.get(), item.time, hook.draw, hook.changedAreas);
                if (!ok) {
                    DecodedItem failed;
                    failed.error = QStringLiteral("Cannot convert the picture for drawing");
                    drawn.PushWhenRoom(std::move(failed), serial);
                    return;
                }
            } else {
                hook.draw(item.picture, item.time);
            }
        }
        const bool end = item.kind == DecodedItem::End;
        if (drawn.PushWhenRoom(std::move(item), serial) == media::Handed::Dropped || end) return;
    }
}

}  // namespace

void DrawPictures(DecodedQueue& decoded, DecodedQueue& drawn, const TaskHook& hook,
                  RunControl& control, EncoderPriority priority) {
    ApplyThreadPriority(priority);
    DrawUntilEnd(decoded, drawn, hook, control);
    // What was handed on is still taken; then the encoding side stops
    // waiting, whether this ended with the input, an error or a stop.
    drawn.Close();
}

}  // namespace encoding
