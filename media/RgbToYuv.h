#pragma once
// 32-bit RGB into planar 8-bit YUV at the same size, for the pictures the
// watermark was drawn on. swscale's general path, which such a conversion
// takes, costs several times the decoding of a 1080p picture; this one is a
// plain weighted sum per pixel, and the colour of each chroma sample is the
// mean of the pixels it stands for (the pixels of a block cut by the
// picture's edge counted again from the last row and column).

#include <QImage>
#include <QRect>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace media {

// Planar 8-bit YUV with three planes in Y, U, V order and no alpha (the
// 4:2:0, 4:2:2, 4:4:4, 4:4:0, 4:1:1 and 4:1:0 formats, limited or full range).
bool IsPlanarYuv8(AVPixelFormat format);

// Writes the pixels of `r` of `rgb` (QImage::Format_RGB32, the picture's
// size) into the same rectangle of `f`, whose format IsPlanarYuv8 accepts.
// `r` must start on whole chroma samples. `space` is a picture's colour space
// (unspecified ones count as the default, as for swscale); `fullRange` for
// 0..255 luma (the "J" formats are full range whatever it says). False when the format is not one
// of those.
bool RgbToYuv(const QImage& rgb, const QRect& r, AVFrame* f, AVColorSpace space, bool fullRange);

}  // namespace media
