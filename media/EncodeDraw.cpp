#include "media/EncodeDraw.h"

#include "media/RegionPass.h"

namespace encoding {

namespace {

void DrawUntilEnd(DecodedQueue& decoded, DecodedQueue& drawn, const TaskHook& hook,
                  RunControl& control) {
    const uint64_t serial = drawn.Serial();
    media::RegionPass region;
    while (true) {
        control.WaitWhilePaused();
        if (control.stop.load()) return;
        std::optional<DecodedItem> next = decoded.WaitPop();
        if (!next) return;
        DecodedItem& item = *next;
        if (item.kind == DecodedItem::Audio) {
            // Sound is never held back behind pictures, as on the way in.
            if (drawn.Push(std::move(item), serial) == media::Handed::Dropped) return;
            continue;
        }
        if (item.kind == DecodedItem::Video) {
            if (item.frame) {
                if (!region.Apply(item.frame.get(), item.time, hook.draw, hook.changedAreas)) {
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
