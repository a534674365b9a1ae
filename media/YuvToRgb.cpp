/*
 * YuvRowReader works out once per frame the chroma shifts, the rgb_rows factors and the row
 * function; Read then points each plane at row y and column x0 and converts one row. YuvToRgb
 * clips the rectangle to both the frame and the image and reads each row straight into the image's
 * bits.
 */
#include "media/YuvToRgb.h"

#include "media/FrameConvert.h"
#include "media/RgbRows.h"
#include "media/RgbToYuv.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

YuvRowReader::YuvRowReader(const AVFrame* f, AVColorSpace space, bool fullRange) : f_(f) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    // Any other format leaves row_ null, so Valid() is false.
    if (!IsPlanarYuv8(format)) return;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    sx_ = d->log2_chroma_w;
    sy_ = d->log2_chroma_h;
    bool fullRangeFormat = false;
    // A full-range ("J") format forces full range whatever fullRange says.
    WithoutFullRange(format, &fullRangeFormat);
    factors_ = rgb_rows::FactorsOf(space, fullRange || fullRangeFormat);
    row_ = rgb_rows::RowFor(true);
}

void YuvRowReader::Read(int y, int x0, int n, uint8_t* bgra) const {
    // For 4:2:0 (shifts 1, 1), row 5 from x0 8 reads chroma row 2 from column 4.
    const int cy = y >> sy_, cx = x0 >> sx_;
    row_(f_->data[0] + static_cast<ptrdiff_t>(y) * f_->linesize[0] + x0,
         f_->data[1] + static_cast<ptrdiff_t>(cy) * f_->linesize[1] + cx,
         f_->data[2] + static_cast<ptrdiff_t>(cy) * f_->linesize[2] + cx, bgra, n, sx_, factors_);
}

bool YuvToRgb(const AVFrame* f, const QRect& r, QImage& rgb, AVColorSpace space, bool fullRange) {
    const YuvRowReader reader(f, space, fullRange);
    if (!reader.Valid() || rgb.format() != QImage::Format_RGB32) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const QRect area = r.intersected(QRect(0, 0, f->width, f->height))
                           .intersected(QRect(QPoint(0, 0), rgb.size()));
    if (area.isEmpty()) return true;
    // For 4:2:0, a left edge of 3 fails.
    if (area.left() & ((1 << d->log2_chroma_w) - 1)) return false;
    uchar* bits = rgb.bits();
    const qsizetype stride = rgb.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y)
        reader.Read(y, area.left(), area.width(), bits + y * stride + area.left() * 4);
    return true;
}

}  // namespace media
