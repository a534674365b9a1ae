#include "media/RgbToYuv.h"

#include <algorithm>
#include <vector>

#include "media/FrameConvert.h"
#include "media/YuvRows.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

using yuv_rows::kShift;
using yuv_rows::Weights;

inline uint8_t Clamped(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The sums of B, G and R over the blocks of a row band: `sums` gets three
// ints per chroma sample, from `rows` rows of `n` pixels; the block is
// (1 << sx) pixels wide.
__attribute__((target_clones("avx2", "default"))) void AddBlocks(const uint8_t* bgra, int n, int sx,
                                                                 int* sums) {
    const int samples = (n + (1 << sx) - 1) >> sx;
    for (int c = 0; c < samples; ++c) {
        int b = 0, g = 0, r = 0;
        for (int k = 0; k < (1 << sx); ++k) {
            const int x = std::min((c << sx) + k, n - 1);
            b += bgra[4 * x];
            g += bgra[4 * x + 1];
            r += bgra[4 * x + 2];
        }
        sums[3 * c] += b;
        sums[3 * c + 1] += g;
        sums[3 * c + 2] += r;
    }
}

}  // namespace

bool IsPlanarYuv8(AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || d->nb_components != 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
        (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL |
                     AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_ALPHA)))
        return false;
    for (int c = 0; c < 3; ++c)
        if (d->comp[c].depth != 8 || d->comp[c].plane != c || d->comp[c].step != 1 ||
            d->comp[c].shift != 0)
            return false;
    return true;
}

bool RgbToYuv(const QImage& rgb, const QRect& r, AVFrame* f, AVColorSpace space, bool fullRange) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    if (!IsPlanarYuv8(format)) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int sx = d->log2_chroma_w, sy = d->log2_chroma_h;
    const QRect area = r.intersected(QRect(0, 0, f->width, f->height))
                           .intersected(QRect(QPoint(0, 0), rgb.size()));
    if (area.isEmpty()) return true;
    if ((area.left() & ((1 << sx) - 1)) || (area.top() & ((1 << sy) - 1))) return false;
    bool fullRangeFormat = false;
    WithoutFullRange(format, &fullRangeFormat);
    const Weights w = yuv_rows::WeightsOf(space, fullRange || fullRangeFormat);
    const yuv_rows::Rows& rows = yuv_rows::RowsFor(w, true);
    const int n = area.width();
    const auto rowOf = [&](int y) {
        return rgb.constBits() + static_cast<ptrdiff_t>(y) * rgb.bytesPerLine() + area.left() * 4;
    };

    const int samples = (n + (1 << sx) - 1) >> sx;
    const int shift = kShift + sx + sy;
    std::vector<int> sums(static_cast<size_t>(samples) * 3);
    for (int cy = area.top() >> sy; cy << sy <= area.bottom(); ++cy) {
        uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(cy) * f->linesize[1] + (area.left() >> sx);
        uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(cy) * f->linesize[2] + (area.left() >> sx);
        // Rows past the picture's last one count that one again.
        const auto row = [&](int k) { return rowOf(std::min((cy << sy) + k, area.bottom())); };
        // The block's rows for luma first, so that the chroma pass finds them
        // in the cache: a whole picture is far larger than the cache, and the
        // conversion is as fast as its reads.
        for (int y = cy << sy; y < (cy + 1) << sy && y <= area.bottom(); ++y)
            rows.luma(rowOf(y),
                      f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0] + area.left(), n, w);
        int done = 0;
        if (sx == 1 && sy == 1) {
            done = n / 2;
            rows.chroma420(row(0), row(1), u, v, done, w);
        }
        if (done == samples) continue;
        // What is left (all of it, or the last sample of an odd width): sums
        // of the blocks from sample `done` on.
        const int first = done << sx;
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < (1 << sy); ++k)
            AddBlocks(row(k) + 4 * first, n - first, sx, sums.data());
        const int offset = w.cOffset << (sx + sy);
        for (int c = done; c < samples; ++c) {
            const int* s = &sums[3 * static_cast<size_t>(c - done)];
            u[c] = Clamped((w.ur * s[2] + w.ug * s[1] + w.ub * s[0] + offset) >> shift);
            v[c] = Clamped((w.vr * s[2] + w.vg * s[1] + w.vb * s[0] + offset) >> shift);
        }
    }
    return true;
}

}  // namespace media
