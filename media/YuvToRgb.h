#pragma once
// Planar 8-bit YUV into 32-bit RGB at the same size: the one conversion of
// decoded pictures for the frame pass, whether a whole picture goes to RGB
// (the player, the editors, a conversion with effects) or only the parts a
// watermark covers, so both give the same pixels. A plain weighted sum per
// pixel; each chroma sample stands for the pixels of its block, unfiltered,
// so a pixel's colour does not depend on where a converted part ends.

#include <QImage>
#include <QRect>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace media {

// Writes the pixels of `r` of `f`, whose format IsPlanarYuv8 accepts, into
// the same rectangle of `rgb` (QImage::Format_RGB32, at least the picture's
// size, opaque). `r` must start on a whole chroma sample across. `space` is
// the picture's colour space (unspecified ones count as the default);
// `fullRange` for 0..255 luma (the "J" formats are full range whatever it
// says). False when the format is not one of those.
bool YuvToRgb(const AVFrame* f, const QRect& r, QImage& rgb, AVColorSpace space, bool fullRange);

}  // namespace media
