#include "media/RgbToYuv.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/FrameConvert.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

constexpr int kShift = 16;

// Fixed-point weights of R, G and B for Y, U and V, with the offsets that
// also round.
struct Weights {
    int yr, yg, yb, yOffset;
    int ur, ug, ub;
    int vr, vg, vb;
    int cOffset;  // 128, and the rounding, at kShift
};

Weights WeightsOf(AVColorSpace space, bool fullRange) {
    // swscale's table for the space holds the YUV -> RGB factors of limited
    // range (crv = 2 (1 - Kr) 255 / 224, cbu = 2 (1 - Kb) 255 / 224), the
    // same table the decoding side uses, so both sides agree on the space.
    const int* table = sws_getCoefficients(SwsSpace(space));
    const double kr = 1.0 - table[0] / 65536.0 * 224.0 / 255.0 / 2.0;
    const double kb = 1.0 - table[1] / 65536.0 * 224.0 / 255.0 / 2.0;
    const double kg = 1.0 - kr - kb;
    const double ys = fullRange ? 1.0 : 219.0 / 255.0;
    const double cs = fullRange ? 1.0 : 224.0 / 255.0;
    const double one = 1 << kShift;
    const auto fixed = [&](double v) { return static_cast<int>(std::lround(v * one)); };
    Weights w{};
    w.yr = fixed(kr * ys);
    w.yg = fixed(kg * ys);
    w.yb = fixed(kb * ys);
    w.yOffset = fixed(fullRange ? 0.5 : 16.5);
    // U = (B - Y) / (2 (1 - Kb)), V = (R - Y) / (2 (1 - Kr)).
    const double u = cs / (2.0 * (1.0 - kb)), v = cs / (2.0 * (1.0 - kr));
    w.ur = fixed(-kr * u);
    w.ug = fixed(-kg * u);
    w.ub = fixed((1.0 - kb) * u);
    w.vr = fixed((1.0 - kr) * v);
    w.vg = fixed(-kg * v);
    w.vb = fixed(-kb * v);
    w.cOffset = fixed(128.5);
    return w;
}

inline uint8_t Clamped(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One row of luma. Built for the baseline and for AVX2, chosen at run time;
// the arithmetic is integer, so both give the same bytes.
__attribute__((target_clones("avx2", "default"))) void LumaRow(const uint8_t* bgra, uint8_t* y,
                                                               int n, Weights w) {
    // Whole 0xAARRGGBB words, which the compiler takes apart in vector lanes.
    const auto* words = reinterpret_cast<const uint32_t*>(bgra);
    for (int x = 0; x < n; ++x) {
        const uint32_t p = words[x];
        const int b = p & 0xff, g = (p >> 8) & 0xff, r = (p >> 16) & 0xff;
        y[x] = static_cast<uint8_t>(
            std::min((w.yr * r + w.yg * g + w.yb * b + w.yOffset) >> kShift, 255));
    }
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

// 2 x 2 blocks, the common case, in one pass the compiler can vectorise.
__attribute__((target_clones("avx2", "default"))) void ChromaRow420(const uint8_t* top,
                                                                    const uint8_t* bottom,
                                                                    uint8_t* u, uint8_t* v,
                                                                    int pairs, Weights w) {
    const auto* p = reinterpret_cast<const uint32_t*>(top);
    const auto* q = reinterpret_cast<const uint32_t*>(bottom);
    for (int c = 0; c < pairs; ++c) {
        const uint32_t a = p[2 * c], b = p[2 * c + 1], d = q[2 * c], e = q[2 * c + 1];
        // B and R of the four pixels summed in two 16-bit halves at once
        // (at most 4 x 255 each), G apart.
        const uint32_t br = (a & 0xff00ff) + (b & 0xff00ff) + (d & 0xff00ff) + (e & 0xff00ff);
        const int g = ((a >> 8) & 0xff) + ((b >> 8) & 0xff) + ((d >> 8) & 0xff) + ((e >> 8) & 0xff);
        const int bs = br & 0xffff, rs = br >> 16;
        u[c] = Clamped((w.ur * rs + w.ug * g + w.ub * bs + 4 * w.cOffset) >> (kShift + 2));
        v[c] = Clamped((w.vr * rs + w.vg * g + w.vb * bs + 4 * w.cOffset) >> (kShift + 2));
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
    const Weights w = WeightsOf(space, fullRange || fullRangeFormat);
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
            LumaRow(rowOf(y), f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0] + area.left(),
                    n, w);
        int done = 0;
        if (sx == 1 && sy == 1) {
            done = n / 2;
            ChromaRow420(row(0), row(1), u, v, done, w);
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
