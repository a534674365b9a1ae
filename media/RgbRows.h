#pragma once
// The rows of the YUV -> RGB conversion (YuvToRgb.cpp): fixed-point factors
// of a colour space, and the row conversion that takes nearly all of its
// time, in a portable version and an AVX2 one chosen at run time. Both give
// the same bytes.

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace media::rgb_rows {

constexpr int kShift = 13;

// Fixed-point factors (at kShift) of Y, U and V for R, G and B; G's factors
// are negative. Every colour space FFmpeg knows gives factors that fit a
// signed 16-bit lane.
struct Factors {
    int y, yOffset;  // luma's scale, and the luma of black (16, or 0 at full range)
    int rv, gu, gv, bu;
};

// The factors of `space` (unspecified counts as the default), limited or
// full range.
Factors FactorsOf(AVColorSpace space, bool fullRange);

// `n` 32-bit 0xffRRGGBB pixels from a luma row and chroma rows, pixel x
// taking chroma sample x >> `sx`:
//   R = clamp((y (Y - yOffset) + rv (V - 128) + round) >> kShift)
//   G = clamp((y (Y - yOffset) + gu (U - 128) + gv (V - 128) + round) >> kShift)
//   B = clamp((y (Y - yOffset) + bu (U - 128) + round) >> kShift)
// with round = 1 << (kShift - 1), clamped to 0..255.
using Row = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgra, int n,
                     int sx, const Factors& f);

// The portable row (`vectors` false), or the best this processor runs. For
// the tests, which compare the two.
Row RowFor(bool vectors);

// The AVX2 row, or null when the processor lacks AVX2 (RgbRowsAvx2.cpp).
Row Avx2Row();

}  // namespace media::rgb_rows
