#pragma once
// The watermark drawn into a decoded picture without taking the whole
// picture through RGB: only the parts the hook changes go to 32-bit RGB and
// back, the rest of the decoded picture stays as it was decoded.
//
// The hook reports after drawing which parts it changed. The parts of the
// previous picture, widened a little, are converted before drawing; when the
// hook drew outside them (a layer moved or grew), the parts it reports are
// converted afresh and it draws once more, so every drawn pixel lies on the
// picture's own pixels. Inside the reported parts the result is the one a
// whole-picture pass gives.
//
// A whole-picture pass that follows the drawing (the effects) runs as a
// row stream (PictureRowPass) instead: it reads each row from the drawn
// parts where they cover it and from the decoded picture elsewhere, and
// writes the result into a new picture, so the picture is never whole in
// RGB.

#include <QImage>
#include <QRect>
#include <vector>

#include "media/Encoder.h"
#include "media/PictureRows.h"

extern "C" {
#include <libavutil/frame.h>
}

struct AVBufferPool;

namespace media {

class RegionPass {
  public:
    RegionPass() = default;
    ~RegionPass();
    RegionPass(const RegionPass&) = delete;
    RegionPass& operator=(const RegionPass&) = delete;

    // Whether pictures of this format can be drawn on part by part (planar
    // 8-bit YUV); others go through RGB whole.
    static bool Supports(int pixelFormat);

    // Draws into `frame` (made writable first) at `time`, then runs
    // `rows` over the whole picture when given. False when the picture
    // could not be converted.
    bool Apply(AVFrame* frame, int64_t time, const VideoInputHook& hook,
               const HookChangedAreas& areas, const PictureRowPass& rows = {});
    // Whether the next picture is expected to keep most of its pixels and
    // have some written over: the hook changed parts of the last one. (A
    // picture written whole needs no copy of the decoder's pixels.)
    bool ExpectsPartialWrite() const {
        return !rgb_.isNull() && !predicted_.empty() &&
               !(predicted_.size() == 1 && predicted_.front() == rgb_.rect());
    }

  private:
    // The converted rectangles, each aligned to whole chroma samples and
    // clipped to the picture.
    bool ToRgb(const AVFrame* f, const QRect& r);
    bool FromRgb(AVFrame* f, const QRect& r);
    // Makes `f` writable: a picture the decoder still holds is copied into a
    // buffer of pool_ (its pixels only with `keepPixels`), so the same few
    // buffers go round instead of a new picture's allocation each time.
    bool MakeWritable(AVFrame* f, bool keepPixels);
    // A picture like `f` in a buffer of pool_, its pixels undefined.
    AVFrame* NewPicture(const AVFrame* f);
    // Runs `rows` from `f` and the drawn `parts` of rgb_ into a new picture
    // that replaces `f`.
    bool StreamRows(AVFrame* f, const std::vector<QRect>& parts, const PictureRowPass& rows);
    QRect Aligned(QRect r, const AVFrame* f) const;

    QImage rgb_;                    // the picture's size; valid only where converted
    std::vector<QRect> predicted_;  // what the last picture's hook changed, widened
    std::vector<QRect> lastBack_;   // what it converted back
    AVBufferPool* pool_ = nullptr;
    int poolSize_ = 0;
};

}  // namespace media
