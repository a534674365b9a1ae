#pragma once
// The rows of the RGB -> YUV conversion (RgbToYuv.cpp): fixed-point weights
// of a colour space, and the two row conversions that take nearly all of
// its time, luma and 2 x 2 chroma, in a portable version and an AVX2 one
// chosen at run time. Both give the same bytes.

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace media::yuv_rows {

constexpr int kShift = 16;

// Fixed-point weights (at kShift) of R, G and B for Y, U and V, with the
// offsets that also round.
struct Weights {
    int yr, yg, yb, yOffset;
    int ur, ug, ub;
    int vr, vg, vb;
    int cOffset;  // 128, and the rounding
};

// The weights of `space` (unspecified counts as the default), limited or
// full range.
Weights WeightsOf(AVColorSpace space, bool fullRange);

// The shares of red and blue in luma (Kr, Kb) of `space`, as the decoding
// side (swscale's table, and RgbRows) takes them, so both sides agree.
struct LumaShares {
    double kr, kb;
};
LumaShares LumaSharesOf(AVColorSpace space);

// Y of `n` 32-bit 0xAARRGGBB pixels: min((yr R + yg G + yb B + yOffset) >> kShift, 255).
using LumaRow = void (*)(const uint8_t* bgra, uint8_t* y, int n, const Weights& w);
// U and V of `pairs` 2 x 2 blocks from two rows, from the sums of R, G and B
// over the block: clamp((ur R + ug G + ub B + 4 cOffset) >> (kShift + 2)).
using ChromaRow420 = void (*)(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v,
                              int pairs, const Weights& w);

struct Rows {
    LumaRow luma;
    ChromaRow420 chroma420;
};

// The portable rows (`vectors` false), or the best this processor runs for
// `w`: the AVX2 rows take weights in 16-bit lanes, which every colour space
// FFmpeg knows fits. For the tests, which compare the two.
const Rows& RowsFor(const Weights& w, bool vectors);

// The AVX2 rows, or null when the processor lacks AVX2 (YuvRowsAvx2.cpp).
// They need Avx2Fits(w).
const Rows* Avx2Rows();
bool Avx2Fits(const Weights& w);

}  // namespace media::yuv_rows
