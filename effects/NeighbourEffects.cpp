#include <algorithm>
#include <cstring>

#include "effects/EffectSteps.h"
#include "effects/RowKernels.h"

// Blur and sharpen are defined by an in-place sweep, rows from the top and
// pixels from the left, that reads the picture while it overwrites it: the
// pixels above and to the left already hold their new values. Here the old
// values stay in `in` and the new ones go to `out`, and each read takes the
// plane the sweep would have found the value in. Each has a plain per-pixel
// path with the coordinates limited to the picture, and a faster path for the
// part of the picture where no limiting is needed; both read the same values,
// so the results are identical.

namespace effects {

namespace {

constexpr int kBpp = WorkBitmap::kBytesPerPixel;

// What the in-place sweep read at (px, py) (limited to the picture) while it
// was making pixel (x, y): the new value for a pixel it had already passed,
// the old one otherwise (also for the pixel itself, read before it is
// written, channel by channel).
const uint8_t* SweepRead(const PlaneRows& in, const PlaneRows& out, int x, int y, int px, int py) {
    px = std::clamp(px, 0, in.Width() - 1);
    py = std::clamp(py, 0, in.Height() - 1);
    const bool passed = py < y || (py == y && px < x);
    return (passed ? out : in).Row(py) + px * kBpp;
}

// --- Blur ------------------------------------------------------------------

void BlurPixel(const PlaneRows& in, const PlaneRows& out, int x, int y, int r) {
    const uint8_t* a = SweepRead(in, out, x, y, x + r, y + r);
    const uint8_t* b = SweepRead(in, out, x, y, x + r, y - r);
    const uint8_t* c = SweepRead(in, out, x, y, x - r, y + r);
    const uint8_t* d = SweepRead(in, out, x, y, x - r, y - r);
    uint8_t* o = out.Row(y) + x * kBpp;
    for (int ch = 0; ch < kBpp; ++ch)
        o[ch] = static_cast<uint8_t>((a[ch] + b[ch] + c[ch] + d[ch]) >> 2);
}

// --- Sharpen ---------------------------------------------------------------

uint8_t SharpenValue(int c, int neighbourSum) {
    // C++ division truncates towards zero, as the effect asks.
    return Clamp8((256 * c - 16 * neighbourSum) / 128);
}

void SharpenPixel(const PlaneRows& in, const PlaneRows& out, int x, int y, int n) {
    const uint8_t* p[8] = {
        SweepRead(in, out, x, y, x - n, y - n), SweepRead(in, out, x, y, x, y - n),
        SweepRead(in, out, x, y, x + n, y - n), SweepRead(in, out, x, y, x - n, y),
        SweepRead(in, out, x, y, x + n, y),     SweepRead(in, out, x, y, x - n, y + n),
        SweepRead(in, out, x, y, x, y + n),     SweepRead(in, out, x, y, x + n, y + n),
    };
    const uint8_t* self = in.Row(y) + x * kBpp;
    uint8_t* o = out.Row(y) + x * kBpp;
    for (int ch = 0; ch < kBpp; ++ch) {
        int sum = 0;
        for (const uint8_t* q : p) sum += q[ch];
        o[ch] = SharpenValue(self[ch], sum);
    }
}

// Splits [x0, x1) of a row whose rows y - reach and y + reach lie inside the
// picture into the columns that need limiting (per pixel) and those that do
// not (`inner`, in bytes).
template <typename PerPixel, typename Inner>
void SplitColumns(int w, int reach, int x0, int x1, PerPixel perPixel, Inner inner) {
    const int lo = std::min(reach, w);
    const int hi = std::max(lo, w - reach);
    for (int x = x0; x < std::min(x1, lo); ++x) perPixel(x);
    const int a = std::max(x0, lo), b = std::min(x1, hi);
    if (a < b) inner(a * kBpp, b * kBpp);
    for (int x = std::max(x0, hi); x < x1; ++x) perPixel(x);
}

}  // namespace

void BlurPixels(const PlaneRows& in, const PlaneRows& out, int r, int y, int x0, int x1) {
    auto perPixel = [&](int x) { BlurPixel(in, out, x, y, r); };
    if (y - r < 0 || y + r >= in.Height()) {
        for (int x = x0; x < x1; ++x) perPixel(x);
        return;
    }
    // Reads only rows y - r (new) and y + r (old), never row y itself, so
    // the inner columns are one straight loop over bytes.
    uint8_t* o = out.Row(y);
    const uint8_t* up = out.Row(y - r);
    const uint8_t* down = in.Row(y + r);
    const int d = r * kBpp;
    const RowKernels& kernels = Kernels();
    SplitColumns(in.Width(), r, x0, x1, perPixel,
                 [&](int from, int to) { kernels.blur(o, up, down, d, from, to); });
}

void SharpenPixels(const PlaneRows& in, const PlaneRows& out, int n, int y, int x0, int x1) {
    auto perPixel = [&](int x) { SharpenPixel(in, out, x, y, n); };
    if (y - n < 0 || y + n >= in.Height()) {
        for (int x = x0; x < x1; ++x) perPixel(x);
        return;
    }
    uint8_t* o = out.Row(y);
    const uint8_t* self = in.Row(y);
    const uint8_t* up = out.Row(y - n);
    const uint8_t* down = in.Row(y + n);
    const int d = n * kBpp;
    // Strictly left to right: the neighbour n pixels back is already new.
    SplitColumns(in.Width(), n, x0, x1, perPixel, [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const int sum = up[i - d] + up[i] + up[i + d] + o[i - d] + self[i + d] + down[i - d] +
                            down[i] + down[i + d];
            o[i] = SharpenValue(self[i], sum);
        }
    });
}

void MosaicRows(const PlaneRows& in, const PlaneRows& out, int n, int y0, int y1) {
    const int w = in.Width();
    const int h = in.Height();
    const int half = (n + 1) / 2;
    // Each block takes the colour of the pixel half a block right and down
    // of its corner (limited to the picture); that pixel lies in the block or
    // in one made later, so the colour is always the unchanged one.
    for (int y = y0; y < y1; ++y) {
        const int by = y - y % n;
        const uint8_t* sample = in.Row(std::min(by + half, h - 1));
        uint8_t* o = out.Row(y);
        for (int bx = 0; bx < w; bx += n) {
            const int cols = std::min(n, w - bx);
            const uint8_t* colour = sample + std::min(bx + half, w - 1) * kBpp;
            uint8_t* p = o + bx * kBpp;
            for (int x = 0; x < cols; ++x, p += kBpp) std::memcpy(p, colour, kBpp);
        }
    }
}

void EmbossRows(const PlaneRows& in, const PlaneRows& out, int y0, int y1) {
    const int w = in.Width();
    const int h = in.Height();
    const int last = (w - 1) * kBpp;
    // Each pixel against the one a step right and down (the last column
    // against the one below).
    for (int y = y0; y < y1; ++y) {
        const uint8_t* self = in.Row(y);
        const uint8_t* below = in.Row(std::min(y + 1, h - 1));
        uint8_t* o = out.Row(y);
        for (int i = 0; i < last; ++i)
            o[i] = static_cast<uint8_t>(((255 - below[i + kBpp]) + self[i]) >> 1);
        for (int i = last; i < last + kBpp; ++i)
            o[i] = static_cast<uint8_t>(((255 - below[i]) + self[i]) >> 1);
    }
}

}  // namespace effects
