#pragma once
// A conversion's drawing stage: on a thread of its own between the decoding
// thread and the encoding one, it draws the watermark into every picture
// (part by part on pictures kept as decoded, RegionPass; whole on RGB ones)
// and hands the items on in the order they came. Pictures drawn on in part
// wait a little for the decoder to let go of them, so that they need no
// copy (EncodeDraw.cpp). One thread, so the frame
// pass sees its pictures in time order (layers and effects keep state from
// one picture to the next); the sound passes through in its place, so the
// muxer gets both streams in file order.

#include "media/EncodeInput.h"
#include "media/EncodeJob.h"

namespace encoding {

// Takes the items of `decoded` until its end item, a stop or a closed
// queue, draws the pictures and hands everything to `drawn`. A picture that
// cannot be drawn ends the hand-over with an end item carrying the error.
// Holds between two pictures while the task is paused.
void DrawPictures(DecodedQueue& decoded, DecodedQueue& drawn, const TaskHook& hook,
                  RunControl& control, EncoderPriority priority);

}  // namespace encoding
