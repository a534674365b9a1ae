#include <algorithm>
#include <cstring>

#include "effects/EffectSteps.h"

// Blur and sharpen work in place, rows from the top and pixels from the left,
// reading the picture while they overwrite it: the pixels above and to the
// left already hold their new values. Each has a plain per-pixel path with
// the coordinates limited to the picture, and a faster path for the part of
// the picture where no limiting is needed; both read the same pixels in the
// same order, so the results are identical.

namespace effects {

namespace {

constexpr int kBpp = WorkBitmap::kBytesPerPixel;

const uint8_t* PixelAt(const WorkBitmap& e, int x, int y) {
    x = std::clamp(x, 0, e.Width() - 1);
    y = std::clamp(y, 0, e.Height() - 1);
    return e.Row(y) + x * kBpp;
}

// --- Blur ------------------------------------------------------------------

void BlurPixel(WorkBitmap& e, int x, int y, int r) {
    const uint8_t* a = PixelAt(e, x + r, y + r);
    const uint8_t* b = PixelAt(e, x + r, y - r);
    const uint8_t* c = PixelAt(e, x - r, y + r);
    const uint8_t* d = PixelAt(e, x - r, y - r);
    uint8_t* out = e.Row(y) + x * kBpp;
    // Channel by channel: when one of the four is the pixel itself, each
    // channel is still read before it is written.
    for (int ch = 0; ch < kBpp; ++ch)
        out[ch] = static_cast<uint8_t>((a[ch] + b[ch] + c[ch] + d[ch]) >> 2);
}

// A row whose rows y - r and y + r both lie inside the picture. It reads only
// those two rows (never itself), so its pixels can be made in any order; the
// columns needing no limiting are one straight, vectorisable loop.
void BlurInnerRow(WorkBitmap& e, int y, int r) {
    const int w = e.Width();
    const int lo = std::min(r, w);
    const int hi = std::max(lo, w - r);
    for (int x = 0; x < lo; ++x) BlurPixel(e, x, y, r);
    uint8_t* __restrict out = e.Row(y);
    const uint8_t* __restrict up = e.Row(y - r);
    const uint8_t* __restrict down = e.Row(y + r);
    const int d = r * kBpp;
    for (int i = lo * kBpp; i < hi * kBpp; ++i)
        out[i] = static_cast<uint8_t>((up[i - d] + up[i + d] + down[i - d] + down[i + d]) >> 2);
    for (int x = hi; x < w; ++x) BlurPixel(e, x, y, r);
}

void BlurPass(WorkBitmap& e, int r) {
    const int w = e.Width();
    const int h = e.Height();
    for (int y = 0; y < h; ++y) {
        if (y - r >= 0 && y + r < h) {
            BlurInnerRow(e, y, r);
        } else {
            for (int x = 0; x < w; ++x) BlurPixel(e, x, y, r);
        }
    }
}

// --- Sharpen ---------------------------------------------------------------

uint8_t SharpenValue(int c, int neighbourSum) {
    // C++ division truncates towards zero, as the effect asks.
    return Clamp8((256 * c - 16 * neighbourSum) / 128);
}

void SharpenPixel(WorkBitmap& e, int x, int y, int n) {
    const uint8_t* p[8] = {
        PixelAt(e, x - n, y - n), PixelAt(e, x, y - n),     PixelAt(e, x + n, y - n),
        PixelAt(e, x - n, y),     PixelAt(e, x + n, y),     PixelAt(e, x - n, y + n),
        PixelAt(e, x, y + n),     PixelAt(e, x + n, y + n),
    };
    uint8_t* out = e.Row(y) + x * kBpp;
    for (int ch = 0; ch < kBpp; ++ch) {
        int sum = 0;
        for (const uint8_t* q : p) sum += q[ch];
        out[ch] = SharpenValue(out[ch], sum);
    }
}

}  // namespace

void Mosaic(WorkBitmap& e, int n) {
    const int w = e.Width();
    const int h = e.Height();
    const int half = (n + 1) / 2;
    // Blocks are done row by row; the colour is taken before the block is
    // filled, which for n = 1 (the lower right neighbour) reads a pixel no
    // earlier block has touched.
    for (int by = 0; by < h; by += n) {
        const int rows = std::min(n, h - by);
        const int sy = std::min(by + half, h - 1);
        for (int bx = 0; bx < w; bx += n) {
            const int cols = std::min(n, w - bx);
            const int sx = std::min(bx + half, w - 1);
            uint8_t colour[kBpp];
            std::memcpy(colour, e.Row(sy) + sx * kBpp, kBpp);
            for (int y = by; y < by + rows; ++y) {
                uint8_t* p = e.Row(y) + bx * kBpp;
                for (int x = 0; x < cols; ++x, p += kBpp) std::memcpy(p, colour, kBpp);
            }
        }
    }
}

void Blur(WorkBitmap& e, int n) {
    for (int r = n; r >= 1; --r) BlurPass(e, r);
}

void Sharpen(WorkBitmap& e, int n) {
    const int w = e.Width();
    const int h = e.Height();
    const int d = n * kBpp;
    for (int y = 0; y < h; ++y) {
        if (y - n < 0 || y + n >= h) {
            for (int x = 0; x < w; ++x) SharpenPixel(e, x, y, n);
            continue;
        }
        const int lo = std::min(n, w);
        const int hi = std::max(lo, w - n);
        for (int x = 0; x < lo; ++x) SharpenPixel(e, x, y, n);
        // Strictly left to right: the neighbour n pixels back is already new.
        uint8_t* mid = e.Row(y);
        const uint8_t* up = e.Row(y - n);
        const uint8_t* down = e.Row(y + n);
        for (int i = lo * kBpp; i < hi * kBpp; ++i) {
            const int sum = up[i - d] + up[i] + up[i + d] + mid[i - d] + mid[i + d] + down[i - d] +
                            down[i] + down[i + d];
            mid[i] = SharpenValue(mid[i], sum);
        }
        for (int x = hi; x < w; ++x) SharpenPixel(e, x, y, n);
    }
}

void Emboss(WorkBitmap& e) {
    const int w = e.Width();
    const int h = e.Height();
    // q is the unprocessed pixel one step right and down; going top down and
    // left to right, that pixel is never touched before it is read.
    for (int y = 0; y < h; ++y) {
        uint8_t* out = e.Row(y);
        const uint8_t* below = e.Row(std::min(y + 1, h - 1));
        const int last = (w - 1) * kBpp;
        for (int i = 0; i < last; ++i)
            out[i] = static_cast<uint8_t>(((255 - below[i + kBpp]) + out[i]) >> 1);
        for (int i = last; i < last + kBpp; ++i)
            out[i] = static_cast<uint8_t>(((255 - below[i]) + out[i]) >> 1);
    }
}

}  // namespace effects
