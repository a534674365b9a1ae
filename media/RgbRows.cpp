/*
 * Turns a colour space's luma shares into fixed-point factors at kShift, converts a row of YUV to
 * BGRA with them in portable integer code, and returns either that row or the AVX2 one.
 */
#include "media/RgbRows.h"

#include <algorithm>
#include <cmath>

#include "media/YuvRows.h"

namespace media::rgb_rows {

Factors FactorsOf(AVColorSpace space, bool fullRange) {
    const yuv_rows::LumaShares s = yuv_rows::LumaSharesOf(space);
    const double kg = 1.0 - s.kr - s.kb;
    // At limited range, luma 16..235 spans 219 steps stretched to 255; at kShift 13, ys gives a
    // factor of lround(8192 * 255 / 219) = 9539.
    const double ys = fullRange ? 1.0 : 255.0 / 219.0;
    const double cs = fullRange ? 1.0 : 255.0 / 224.0;
    const double one = 1 << kShift;
    const auto fixed = [&](double v) { return static_cast<int>(std::lround(v * one)); };
    // R = Y + 2 (1 - Kr) V, B = Y + 2 (1 - Kb) U, G = (Y - Kr R - Kb B) / Kg.
    const double rv = 2.0 * (1.0 - s.kr) * cs, bu = 2.0 * (1.0 - s.kb) * cs;
    Factors f{};
    f.y = fixed(ys);
    f.yOffset = fullRange ? 0 : 16;
    f.rv = fixed(rv);
    // Putting R and B into G = (Y - Kr R - Kb B) / Kg leaves U's share -Kb bu / Kg and V's -Kr rv
    // / Kg.
    f.gu = fixed(-s.kb * bu / kg);
    f.gv = fixed(-s.kr * rv / kg);
    f.bu = fixed(bu);
    return f;
}

namespace {

inline uint8_t Clamped(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

__attribute__((target_clones("avx2", "default"))) void PortableRow(const uint8_t* luma,
                                                                   const uint8_t* u,
                                                                   const uint8_t* v, uint8_t* bgra,
                                                                   int n, int sx,
                                                                   const Factors& factors) {
    const Factors f = factors;
    constexpr int kRound = 1 << (kShift - 1);
    for (int x = 0; x < n; ++x) {
        // The rounding half is added once here, so each channel's shift rounds to nearest.
        const int y = f.y * (luma[x] - f.yOffset) + kRound;
        // With sx 1, pixels 0 and 1 both take chroma sample 0.
        const int cb = u[x >> sx] - 128, cr = v[x >> sx] - 128;
        bgra[4 * x] = Clamped((y + f.bu * cb) >> kShift);
        bgra[4 * x + 1] = Clamped((y + f.gu * cb + f.gv * cr) >> kShift);
        bgra[4 * x + 2] = Clamped((y + f.rv * cr) >> kShift);
        bgra[4 * x + 3] = 0xff;
    }
}

}  // namespace

Row RowFor(bool vectors) {
    // Evaluated once, on the first call; a null AVX2 row falls back to the portable one.
    static const Row avx2 = Avx2Row();
    return vectors && avx2 ? avx2 : PortableRow;
}

}  // namespace media::rgb_rows
