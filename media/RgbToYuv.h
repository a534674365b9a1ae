#pragma once
// 32-bit RGB into planar 8-bit YUV at the same size, for the pictures the
// watermark was drawn on. swscale's general path, which such a conversion
// takes, costs several times the decoding of a 1080p picture; this one is a
// plain weighted sum per pixel, and the colour of each chroma sample is the
// mean of the pixels it stands for (the pixels of a block cut by the
// picture's edge counted again from the last row and column).

#include <QImage>
#include <QRect>
#include <cstdint>

#include "media/YuvRows.h"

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

// The same conversion a block of rows at a time (the rows a chroma sample
// stands for), for passes that stream a picture through RGB instead of
// converting it whole. Writes `f`, which must outlive it; blocks may be
// written from several threads at once.
class YuvBlockWriter {
  public:
    // Not Valid() when `f`'s format is not one IsPlanarYuv8 accepts.
    YuvBlockWriter(AVFrame* f, AVColorSpace space, bool fullRange);
    bool Valid() const { return valid_; }
    // Rows per chroma sample: 1, 2 or 4.
    int BlockRows() const { return 1 << sy_; }
    // Pixels [x0, x0 + n) of rows y .. y + count - 1 from `rows` (count
    // rows of n 32-bit pixels). y and x0 on whole chroma samples; count is
    // BlockRows(), or what is left of the picture at its bottom.
    void Write(int y, int x0, int n, const uint8_t* const* rows, int count) const;

  private:
    AVFrame* f_;
    bool valid_ = false;
    int sx_ = 0, sy_ = 0;
    yuv_rows::Weights weights_{};
    const yuv_rows::Rows* rows_ = nullptr;
};

}  // namespace media
