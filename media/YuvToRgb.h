#pragma once
// Planar 8-bit YUV into 32-bit RGB at the same size: the one conversion of
// decoded pictures for the frame pass, whether a whole picture goes to RGB
// (the player, the editors, a conversion with effects) or only the parts a
// watermark covers, so both give the same pixels. A plain weighted sum per
// pixel; each chroma sample stands for the pixels of its block, unfiltered,
// so a pixel's colour does not depend on where a converted part ends.

#include <QImage>
#include <QRect>
#include <cstdint>

#include "media/RgbRows.h"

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

// The same conversion a row at a time, for passes that stream a picture
// through RGB instead of converting it whole. Reads `f`, which must outlive
// it; Read is safe from several threads at once.
class YuvRowReader {
  public:
    // Not Valid() when `f`'s format is not one IsPlanarYuv8 accepts.
    YuvRowReader(const AVFrame* f, AVColorSpace space, bool fullRange);
    bool Valid() const { return row_ != nullptr; }
    // Pixels [x0, x0 + n) of row y into `bgra` (n 32-bit pixels); x0 on a
    // whole chroma sample.
    void Read(int y, int x0, int n, uint8_t* bgra) const;

  private:
    const AVFrame* f_;
    int sx_ = 0, sy_ = 0;
    rgb_rows::Factors factors_{};
    rgb_rows::Row row_ = nullptr;
};

}  // namespace media
