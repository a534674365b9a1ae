#include "media/RgbToYuv.h"

#include <algorithm>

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

YuvBlockWriter::YuvBlockWriter(AVFrame* f, AVColorSpace space, bool fullRange) : f_(f) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    if (!IsPlanarYuv8(format)) return;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    sx_ = d->log2_chroma_w;
    sy_ = d->log2_chroma_h;
    bool fullRangeFormat = false;
    WithoutFullRange(format, &fullRangeFormat);
    weights_ = yuv_rows::WeightsOf(space, fullRange || fullRangeFormat);
    rows_ = &yuv_rows::RowsFor(weights_, true);
    valid_ = true;
}

void YuvBlockWriter::Write(int y, int x0, int n, const uint8_t* const* rows, int count) const {
    const Weights& w = weights_;
    // The block's rows for luma first, so that the chroma pass finds them
    // in the cache: a whole picture is far larger than the cache, and the
    // conversion is as fast as its reads.
    for (int k = 0; k < count; ++k)
        rows_->luma(rows[k], f_->data[0] + static_cast<ptrdiff_t>(y + k) * f_->linesize[0] + x0, n,
                    w);
    const int cy = y >> sy_;
    uint8_t* u = f_->data[1] + static_cast<ptrdiff_t>(cy) * f_->linesize[1] + (x0 >> sx_);
    uint8_t* v = f_->data[2] + static_cast<ptrdiff_t>(cy) * f_->linesize[2] + (x0 >> sx_);
    // Rows past the picture's last one count that one again.
    const auto row = [&](int k) { return rows[std::min(k, count - 1)]; };
    const int samples = (n + (1 << sx_) - 1) >> sx_;
    int done = 0;
    if (sx_ == 1 && sy_ == 1) {
        done = n / 2;
        rows_->chroma420(row(0), row(1), u, v, done, w);
    }
    // What is left (all of it, or the last sample of an odd width): sums of
    // the blocks, a stretch of samples at a time.
    constexpr int kStretch = 64;
    const int shift = kShift + sx_ + sy_;
    const int offset = w.cOffset << (sx_ + sy_);
    for (int c0 = done; c0 < samples; c0 += kStretch) {
        const int c1 = std::min(samples, c0 + kStretch);
        const int first = c0 << sx_;
        const int pixels = std::min(n, c1 << sx_) - first;
        int sums[3 * kStretch] = {};
        for (int k = 0; k < (1 << sy_); ++k) AddBlocks(row(k) + 4 * first, pixels, sx_, sums);
        for (int c = c0; c < c1; ++c) {
            const int* s = &sums[3 * (c - c0)];
            u[c] = Clamped((w.ur * s[2] + w.ug * s[1] + w.ub * s[0] + offset) >> shift);
            v[c] = Clamped((w.vr * s[2] + w.vg * s[1] + w.vb * s[0] + offset) >> shift);
        }
    }
}

bool RgbToYuv(const QImage& rgb, const QRect& r, AVFrame* f, AVColorSpace space, bool fullRange) {
    const YuvBlockWriter writer(f, space, fullRange);
    if (!writer.Valid()) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const QRect area = r.intersected(QRect(0, 0, f->width, f->height))
                           .intersected(QRect(QPoint(0, 0), rgb.size()));
    if (area.isEmpty()) return true;
    if ((area.left() & ((1 << d->log2_chroma_w) - 1)) ||
        (area.top() & ((1 << d->log2_chroma_h) - 1)))
        return false;
    const int block = writer.BlockRows();
    const uint8_t* rows[4];
    for (int y = area.top(); y <= area.bottom(); y += block) {
        const int count = std::min(block, area.bottom() + 1 - y);
        for (int k = 0; k < count; ++k)
            rows[k] = rgb.constBits() + static_cast<ptrdiff_t>(y + k) * rgb.bytesPerLine() +
                      area.left() * 4;
        writer.Write(y, area.left(), area.width(), rows, count);
    }
    return true;
}

}  // namespace media
