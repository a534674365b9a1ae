#include "media/YuvRows.h"

#include <algorithm>
#include <cmath>

#include "media/FrameConvert.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace media::yuv_rows {

LumaShares LumaSharesOf(AVColorSpace space) {
    // swscale's table for the space holds the YUV -> RGB factors of limited
    // range (crv = 2 (1 - Kr) 255 / 224, cbu = 2 (1 - Kb) 255 / 224).
    const int* table = sws_getCoefficients(SwsSpace(space));
    return {1.0 - table[0] / 65536.0 * 224.0 / 255.0 / 2.0,
            1.0 - table[1] / 65536.0 * 224.0 / 255.0 / 2.0};
}

Weights WeightsOf(AVColorSpace space, bool fullRange) {
    const LumaShares shares = LumaSharesOf(space);
    const double kr = shares.kr, kb = shares.kb;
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

namespace {

inline uint8_t Clamped(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Built for the baseline and for AVX2 by the compiler, chosen at run time;
// the hand-written AVX2 rows are faster still where the weights fit them.
__attribute__((target_clones("avx2", "default"))) void PortableLuma(const uint8_t* bgra, uint8_t* y,
                                                                    int n, const Weights& w) {
    // Whole 0xAARRGGBB words, which the compiler takes apart in vector lanes.
    const auto* words = reinterpret_cast<const uint32_t*>(bgra);
    const int yr = w.yr, yg = w.yg, yb = w.yb, offset = w.yOffset;
    for (int x = 0; x < n; ++x) {
        const uint32_t p = words[x];
        const int b = p & 0xff, g = (p >> 8) & 0xff, r = (p >> 16) & 0xff;
        y[x] = static_cast<uint8_t>(std::min((yr * r + yg * g + yb * b + offset) >> kShift, 255));
    }
}

__attribute__((target_clones("avx2", "default"))) void PortableChroma420(const uint8_t* top,
                                                                         const uint8_t* bottom,
                                                                         uint8_t* u, uint8_t* v,
                                                                         int pairs,
                                                                         const Weights& weights) {
    const Weights w = weights;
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

constexpr Rows kPortable{PortableLuma, PortableChroma420};

}  // namespace

const Rows& RowsFor(const Weights& w, bool vectors) {
    static const Rows* avx2 = Avx2Rows();
    return vectors && avx2 && Avx2Fits(w) ? *avx2 : kPortable;
}

}  // namespace media::yuv_rows
