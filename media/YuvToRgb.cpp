#include "media/YuvToRgb.h"

#include "media/FrameConvert.h"
#include "media/RgbRows.h"
#include "media/RgbToYuv.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

bool YuvToRgb(const AVFrame* f, const QRect& r, QImage& rgb, AVColorSpace space, bool fullRange) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    if (!IsPlanarYuv8(format) || rgb.format() != QImage::Format_RGB32) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int sx = d->log2_chroma_w, sy = d->log2_chroma_h;
    const QRect area = r.intersected(QRect(0, 0, f->width, f->height))
                           .intersected(QRect(QPoint(0, 0), rgb.size()));
    if (area.isEmpty()) return true;
    if (area.left() & ((1 << sx) - 1)) return false;
    bool fullRangeFormat = false;
    WithoutFullRange(format, &fullRangeFormat);
    const rgb_rows::Factors factors = rgb_rows::FactorsOf(space, fullRange || fullRangeFormat);
    const rgb_rows::Row row = rgb_rows::RowFor(true);
    uchar* bits = rgb.bits();
    const qsizetype stride = rgb.bytesPerLine();
    const int left = area.left(), n = area.width(), cx = left >> sx;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int cy = y >> sy;
        row(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0] + left,
            f->data[1] + static_cast<ptrdiff_t>(cy) * f->linesize[1] + cx,
            f->data[2] + static_cast<ptrdiff_t>(cy) * f->linesize[2] + cx,
            bits + y * stride + left * 4, n, sx, factors);
    }
    return true;
}

}  // namespace media
