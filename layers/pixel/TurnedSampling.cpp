#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12 takes the deliberately undefined lanes inside its own AVX-512
// intrinsics for uninitialised values once they are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define TESSALY_X86_PATHS 1
#define TESSALY_AVX2 __attribute__((target("avx2")))
#define TESSALY_AVX512 __attribute__((target("avx2,avx512f")))
#endif

#include "layers/pixel/SamplingPath.h"
#include "layers/pixel/TurnedSampling.h"

// The picture is sampled bilinearly (with linear extrapolation for negative
// fractions) at the point each destination pixel maps to. The sampled values
// are defined by double arithmetic. On x86-64 a float evaluation, several
// times cheaper, is used wherever it provably rounds to the same integers,
// and the double one everywhere else.

namespace pixel_detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "picture points are packed from memory in little-endian order");

// Six channels of one picture point or sample: colour blue, green, red in
// bytes 0..2 and mask blue, green, red in bytes 4..6 of a 64-bit word; bytes 3
// and 7 are zero.
using Point = uint64_t;
constexpr int kLanes = 6;
constexpr uint64_t kLow24 = 0xffffff;

struct Neighbours {
    Point p00, p10, p01, p11;  // (i, j), (i + 1, j), (i, j + 1), (i + 1, j + 1), clamped
};

inline uint64_t Load3(const uint8_t* p) {
    return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
           static_cast<uint64_t>(p[2]) << 16;
}

inline uint64_t Load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The four neighbours of (i, j), clamped to the picture.
Neighbours Gather(const Picture& picture, int i, int j) {
    const uint8_t* c = picture.colour + j * picture.colourStride + 3 * i;
    const uint8_t* m = picture.mask + j * picture.maskStride + 3 * i;
    // Horizontal neighbours are adjacent in memory: one 8-byte load per
    // row and bitmap. It reads two bytes beyond the pair, which belong to
    // the bitmap everywhere but at the very end of its last row.
    if (i + 1 < picture.width && j + 1 < picture.height &&
        (j + 2 < picture.height || i + 3 <= picture.width)) {
        const uint64_t c0 = Load8(c), m0 = Load8(m);
        const uint64_t c1 = Load8(c + picture.colourStride), m1 = Load8(m + picture.maskStride);
        auto left = [](uint64_t c, uint64_t m) { return (c & kLow24) | (m & kLow24) << 32; };
        auto right = [](uint64_t c, uint64_t m) {
            return (c >> 24 & kLow24) | (m >> 24 & kLow24) << 32;
        };
        return {left(c0, m0), right(c0, m0), left(c1, m1), right(c1, m1)};
    }
    const int dx = i + 1 < picture.width ? 3 : 0;
    const bool down = j + 1 < picture.height;
    auto at = [&](int column, bool below) {
        return Load3(c + column + (below ? picture.colourStride : 0)) |
               Load3(m + column + (below ? picture.maskStride : 0)) << 32;
    };
    return {at(0, false), at(dx, false), at(0, down), at(dx, down)};
}

// A turned picture is read across its rows, where the hardware prefetcher
// cannot follow, and each destination row brings in new cache lines. While
// one row is sampled, the points a few rows further down are fetched ahead:
// one destination row down is one step of (-sin t, cos t) in the picture.
constexpr int kRowsAhead = 8;

struct Lookahead {
    ptrdiff_t colour, mask;  // byte offsets of the point kRowsAhead rows down
};

Lookahead LookaheadOf(const Picture& picture, const Turn& turn) {
    const ptrdiff_t down = std::lround(kRowsAhead * turn.cosT);
    const ptrdiff_t across = 3 * std::lround(-kRowsAhead * turn.sinT);
    return {down * picture.colourStride + across, down * picture.maskStride + across};
}

// Prefetches never fault, so points that fall outside the picture do no
// harm; the addresses are formed as integers for the same reason.
inline void FetchAhead(const Picture& picture, const Lookahead& ahead, ptrdiff_t colourAt,
                       ptrdiff_t maskAt) {
    const uintptr_t colour = reinterpret_cast<uintptr_t>(picture.colour) + colourAt + ahead.colour;
    const uintptr_t mask = reinterpret_cast<uintptr_t>(picture.mask) + maskAt + ahead.mask;
    __builtin_prefetch(reinterpret_cast<const void*>(colour));
    __builtin_prefetch(reinterpret_cast<const void*>(mask));
}

inline int Lane(Point p, int k) {
    const int shift = k < 3 ? 8 * k : 8 * (k + 1);
    return static_cast<int>((p >> shift) & 0xff);
}

inline uint64_t RoundToByte(double v) {
    const double r = std::rint(v);
    return r < 0 ? 0 : (r > 255 ? 255 : static_cast<uint64_t>(r));
}

// The defining arithmetic: along x, then along y, in double.
Point SampleExact(const Neighbours& n, double fx, double fy) {
    Point out = 0;
    for (int k = 0; k < kLanes; ++k) {
        const double p00 = Lane(n.p00, k), p10 = Lane(n.p10, k);
        const double p01 = Lane(n.p01, k), p11 = Lane(n.p11, k);
        const double q0 = p00 + (p10 - p00) * fx;
        const double q1 = p01 + (p11 - p01) * fx;
        out |= RoundToByte(q0 + (q1 - q0) * fy) << (k < 3 ? 8 * k : 8 * (k + 1));
    }
    return out;
}

// Kernels evaluate the same arithmetic in float, all channels at once. With
// inputs 0..255 and |fx|, |fy| <= 1/2, the fractions' conversion to float
// and the float operations together err by under 2680 float rounding
// units (2^-24) against the exact value, and the double evaluation by far
// less: the two stay within 2^-12 of each other. Wherever the float value is
// more than kTieMargin (twice that) away from a half, both therefore round
// to the same integer. Fast() returns false, leaving `out` unset, when some
// channel is that close to a half; that is about one pixel in 170.
constexpr float kTieMargin = 1.0f / 2048;

struct ExactKernel {
    static bool Fast(const Neighbours&, float, float, Point&) { return false; }
};

#ifdef TESSALY_X86_PATHS
struct Sse2Kernel {
    // Colour and mask halves of a point as four float lanes each.
    static void Widen(Point p, __m128& colour, __m128& mask) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(p)), zero);
        colour = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
        mask = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
    }
    static __m128 Lerp(__m128 p0, __m128 p1, __m128 f) {
        return _mm_add_ps(p0, _mm_mul_ps(_mm_sub_ps(p1, p0), f));
    }
    // Adding and taking away 1.5 x 2^23 rounds to the nearest integer, halves
    // to even, for magnitudes below 2^22 (|q| < 640 here).
    static __m128 Round(__m128 q) {
        const __m128 rounder = _mm_set1_ps(12582912.0f);
        return _mm_sub_ps(_mm_add_ps(q, rounder), rounder);
    }
    static __m128 NearTie(__m128 q, __m128 r) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 e = _mm_and_ps(_mm_sub_ps(q, r), magnitude);
        return _mm_cmpgt_ps(e, _mm_set1_ps(0.5f - kTieMargin));
    }
    static bool Fast(const Neighbours& n, float fx, float fy, Point& out) {
        __m128 c00, m00, c10, m10, c01, m01, c11, m11;
        Widen(n.p00, c00, m00);
        Widen(n.p10, c10, m10);
        Widen(n.p01, c01, m01);
        Widen(n.p11, c11, m11);
        const __m128 vx = _mm_set1_ps(fx), vy = _mm_set1_ps(fy);
        const __m128 colour = Lerp(Lerp(c00, c10, vx), Lerp(c01, c11, vx), vy);
        const __m128 mask = Lerp(Lerp(m00, m10, vx), Lerp(m01, m11, vx), vy);
        const __m128 rc = Round(colour), rm = Round(mask);
        if (_mm_movemask_ps(_mm_or_ps(NearTie(colour, rc), NearTie(mask, rm))) != 0) return false;
        // The saturating packs clamp to 0..255.
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(rc), _mm_cvttps_epi32(rm));
        out = static_cast<Point>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
        return true;
    }
};

struct Avx2Kernel {
    // A whole point in one 8-lane vector.
    TESSALY_AVX2 static __m256 Widen(__m128i point) {
        return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(point));
    }
    TESSALY_AVX2 static __m256 Lerp(__m256 p0, __m256 p1, __m256 f) {
        return _mm256_add_ps(p0, _mm256_mul_ps(_mm256_sub_ps(p1, p0), f));
    }
    // The points packed two to a vector, (i, j) and (i + 1, j) in `top`.
    TESSALY_AVX2 static bool Fast(__m128i top, __m128i bottom, float fx, float fy, Point& out) {
        const __m256 vx = _mm256_set1_ps(fx), vy = _mm256_set1_ps(fy);
        const __m256 q0 = Lerp(Widen(top), Widen(_mm_unpackhi_epi64(top, top)), vx);
        const __m256 q1 = Lerp(Widen(bottom), Widen(_mm_unpackhi_epi64(bottom, bottom)), vx);
        const __m256 q = Lerp(q0, q1, vy);
        const __m256 r = _mm256_round_ps(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
        const __m256 e = _mm256_and_ps(_mm256_sub_ps(q, r), magnitude);
        if (_mm256_movemask_ps(_mm256_cmp_ps(e, _mm256_set1_ps(0.5f - kTieMargin), _CMP_GT_OQ)))
            return false;
        const __m256i v = _mm256_cvttps_epi32(r);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        out = static_cast<Point>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
        return true;
    }
    TESSALY_AVX2 static bool Fast(const Neighbours& n, float fx, float fy, Point& out) {
        auto pair = [](Point a, Point b) {
            return _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
        };
        return Fast(pair(n.p00, n.p10), pair(n.p01, n.p11), fx, fy, out);
    }
};
#endif

// The six channels sampled at (i, j) of the picture, offset by the fractions.
template <typename Kernel>
inline Point SampleAt(const Picture& picture, int i, int j, double fx, double fy) {
    const Neighbours n = Gather(picture, i, j);
    // Four equal points sample to their own value, and a mask of zero at all
    // four points to zero, whatever the fractions.
    if (n.p00 == n.p10 && n.p00 == n.p01 && n.p00 == n.p11) return n.p00;
    if (((n.p00 | n.p10 | n.p01 | n.p11) >> 32) == 0) return 0;
    Point s;
    if (Kernel::Fast(n, static_cast<float>(fx), static_cast<float>(fy), s)) return s;
    return SampleExact(n, fx, fy);
}

// Where a block of destination pixels samples the picture: the rounded
// point (i, j), i = -1 outside the picture, and the fractions.
constexpr int kBlock = 64;
struct SampleSites {
    int32_t i[kBlock], j[kBlock];
    double fx[kBlock], fy[kBlock];
};

// Maps `count` pixels of a row, from `x` on, into the picture. A loop of its
// own, so that it vectorises and keeps the sampling loop short.
inline void Locate(const Picture& picture, const Turn& turn, double vSin, double vCos, int x,
                   int count, SampleSites& sites) {
    const double width = picture.width, height = picture.height;
    const double cosT = turn.cosT, sinT = turn.sinT;
    const double offsetX = turn.offsetX, offsetY = turn.offsetY;
    // u = 2 (X - cx) + 1 is a whole number: stepping it by 2 is exact.
    const double u0 = static_cast<double>(2 * (x - turn.cx) + 1);
    for (int k = 0; k < count; ++k) {
        const double u = u0 + 2 * k;
        const double sx = (u * cosT - vSin - 1) / 2 + offsetX;
        const double sy = (u * sinT + vCos - 1) / 2 + offsetY;
        const double ri = std::rint(sx), rj = std::rint(sy);
        const bool inside = ri >= 0 && ri < width && rj >= 0 && rj < height;
        sites.i[k] = static_cast<int32_t>(inside ? ri : -1.0);
        sites.j[k] = static_cast<int32_t>(inside ? rj : 0.0);
        sites.fx[k] = sx - ri;
        sites.fy[k] = sy - rj;
    }
}

inline void Store(const SampleRuns& out, int k, Point s) {
    const uint32_t colour = static_cast<uint32_t>(s), mask = static_cast<uint32_t>(s >> 32);
    std::memcpy(out.colour + out.pixelBytes * k, &colour, 4);
    std::memcpy(out.mask + out.pixelBytes * k, &mask, 4);
}

inline void Advance(SampleRuns& out, int pixels) {
    out.colour += out.pixelBytes * pixels;
    out.mask += out.pixelBytes * pixels;
}

// Samples the row span [xFirst, xLast] into the runs; pixels whose point
// falls outside the picture get no coverage.
template <typename Kernel>
inline void SampleRow(const Picture& picture, const Turn& turn, double vSin, double vCos,
                      int xFirst, int xLast, SampleRuns out) {
    const Lookahead ahead = LookaheadOf(picture, turn);
    SampleSites sites;
    for (int x = xFirst; x <= xLast; x += kBlock) {
        const int count = std::min(kBlock, xLast - x + 1);
        Locate(picture, turn, vSin, vCos, x, count, sites);
        // Every other pixel: two neighbouring pixels mostly share rows.
        for (int k = 0; k < count; k += 2) {
            if (sites.i[k] >= 0) {
                FetchAhead(picture, ahead, sites.j[k] * picture.colourStride + 3 * sites.i[k],
                           sites.j[k] * picture.maskStride + 3 * sites.i[k]);
            }
        }
        for (int k = 0; k < count; ++k) {
            Store(out, k,
                  sites.i[k] >= 0
                      ? SampleAt<Kernel>(picture, sites.i[k], sites.j[k], sites.fx[k], sites.fy[k])
                      : 0);
        }
        Advance(out, count);
    }
}

// Each row function gets the kernel and everything it calls inlined, so the
// vector ones are compiled for their instruction sets throughout.
[[gnu::flatten]] void SampleRowExact(const Picture& picture, const Turn& turn, double vSin,
                                     double vCos, int xFirst, int xLast, SampleRuns out) {
    SampleRow<ExactKernel>(picture, turn, vSin, vCos, xFirst, xLast, out);
}

#ifdef TESSALY_X86_PATHS
[[gnu::flatten]] void SampleRowSse2(const Picture& picture, const Turn& turn, double vSin,
                                    double vCos, int xFirst, int xLast, SampleRuns out) {
    SampleRow<Sse2Kernel>(picture, turn, vSin, vCos, xFirst, xLast, out);
}

TESSALY_AVX2 inline __m128i Load(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// The vector samplers map four (AVX2) or eight (AVX-512) pixels at a time,
// and read the picture with whole-vector loads and byte shuffles; pixels
// whose neighbours need clamping take the general route.
struct VectorSites {
    alignas(32) int64_t colourAt[kBlock];  // byte offsets of (i, j) in colour and mask
    alignas(32) int64_t maskAt[kBlock];
    alignas(32) double fx[kBlock];
    alignas(32) double fy[kBlock];
    alignas(16) float fxFloat[kBlock];
    alignas(16) float fyFloat[kBlock];
    alignas(16) int32_t i[kBlock];
    alignas(16) int32_t j[kBlock];
    uint64_t inside;    // bit k: pixel k samples the picture
    uint64_t interior;  // bit k: and (i + 1, j + 1) needs no clamping nor care at the end
};

TESSALY_AVX2 void LocateAvx2(const Picture& picture, const Turn& turn, double vSin, double vCos,
                             int x, int count, VectorSites& sites) {
    const __m256d cosT = _mm256_set1_pd(turn.cosT), sinT = _mm256_set1_pd(turn.sinT);
    const __m256d rowSin = _mm256_set1_pd(vSin), rowCos = _mm256_set1_pd(vCos);
    const __m256d offsetX = _mm256_set1_pd(turn.offsetX), offsetY = _mm256_set1_pd(turn.offsetY);
    const __m256d one = _mm256_set1_pd(1), half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    const double w = picture.width, h = picture.height;
    const __m256d width = _mm256_set1_pd(w), height = _mm256_set1_pd(h);
    const __m256d widthLess1 = _mm256_set1_pd(w - 1), heightLess1 = _mm256_set1_pd(h - 1);
    const __m256d widthLess3 = _mm256_set1_pd(w - 3), heightLess2 = _mm256_set1_pd(h - 2);
    const __m256i colourStride = _mm256_set1_epi64x(picture.colourStride);
    const __m256i maskStride = _mm256_set1_epi64x(picture.maskStride);
    // u = 2 (X - cx) + 1 is a whole number: stepping it by 8 is exact.
    const double u0 = static_cast<double>(2 * (x - turn.cx) + 1);
    __m256d u = _mm256_add_pd(_mm256_set1_pd(u0), _mm256_set_pd(6, 4, 2, 0));
    // The bits gather in registers: built in memory, a byte at a time, and
    // read back whole, they would stall every block on store forwarding.
    uint64_t insideBits = 0, interiorBits = 0;
    for (int k = 0; k < count; k += 4, u = _mm256_add_pd(u, _mm256_set1_pd(8))) {
        // Multiplying by 1/2 is exactly dividing by 2.
        const __m256d sx = _mm256_add_pd(
            _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(u, cosT), rowSin), one), half),
            offsetX);
        const __m256d sy = _mm256_add_pd(
            _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(u, sinT), rowCos), one), half),
            offsetY);
        const __m256d ri = _mm256_round_pd(sx, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d rj = _mm256_round_pd(sy, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d inside = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ri, zero, _CMP_GE_OQ),
                                                           _mm256_cmp_pd(ri, width, _CMP_LT_OQ)),
                                             _mm256_and_pd(_mm256_cmp_pd(rj, zero, _CMP_GE_OQ),
                                                           _mm256_cmp_pd(rj, height, _CMP_LT_OQ)));
        // The same conditions as Gather's whole-load case.
        const __m256d interior = _mm256_and_pd(
            _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(ri, widthLess1, _CMP_LT_OQ),
                                                _mm256_cmp_pd(rj, heightLess1, _CMP_LT_OQ))),
            _mm256_or_pd(_mm256_cmp_pd(rj, heightLess2, _CMP_LT_OQ),
                         _mm256_cmp_pd(ri, widthLess3, _CMP_LE_OQ)));
        insideBits |= static_cast<uint64_t>(_mm256_movemask_pd(inside)) << k;
        interiorBits |= static_cast<uint64_t>(_mm256_movemask_pd(interior)) << k;

        const __m256d fx = _mm256_sub_pd(sx, ri), fy = _mm256_sub_pd(sy, rj);
        _mm256_store_pd(sites.fx + k, fx);
        _mm256_store_pd(sites.fy + k, fy);
        _mm_store_ps(sites.fxFloat + k, _mm256_cvtpd_ps(fx));
        _mm_store_ps(sites.fyFloat + k, _mm256_cvtpd_ps(fy));
        // Outside the picture the indices are meaningless and never used.
        const __m128i i = _mm256_cvttpd_epi32(ri), j = _mm256_cvttpd_epi32(rj);
        _mm_store_si128(reinterpret_cast<__m128i*>(sites.i + k), i);
        _mm_store_si128(reinterpret_cast<__m128i*>(sites.j + k), j);
        const __m256i i64 = _mm256_cvtepi32_epi64(i), j64 = _mm256_cvtepi32_epi64(j);
        const __m256i column = _mm256_add_epi64(i64, _mm256_add_epi64(i64, i64));
        _mm256_store_si256(reinterpret_cast<__m256i*>(sites.colourAt + k),
                           _mm256_add_epi64(_mm256_mul_epi32(j64, colourStride), column));
        _mm256_store_si256(reinterpret_cast<__m256i*>(sites.maskAt + k),
                           _mm256_add_epi64(_mm256_mul_epi32(j64, maskStride), column));
    }
    sites.inside = insideBits;
    sites.interior = interiorBits;
}

// The rows of pixel k's neighbours: (i, j) and (i + 1, j) in `top`, the
// row below in `bottom`, each point as colour, 0, mask, 0.
TESSALY_AVX2 inline void LoadRows(const Picture& picture, const VectorSites& sites, int k,
                                  __m128i& top, __m128i& bottom) {
    // Bytes 0..7 of a row's colour then mask loads become point (i, j) and
    // bytes 8..15 point (i + 1, j).
    const __m128i split = _mm_setr_epi8(0, 1, 2, -1, 8, 9, 10, -1, 3, 4, 5, -1, 11, 12, 13, -1);
    const uint8_t* c = picture.colour + sites.colourAt[k];
    const uint8_t* m = picture.mask + sites.maskAt[k];
    top = _mm_shuffle_epi8(_mm_unpacklo_epi64(Load(c), Load(m)), split);
    bottom = _mm_shuffle_epi8(
        _mm_unpacklo_epi64(Load(c + picture.colourStride), Load(m + picture.maskStride)), split);
}

// True when the mask is zero at all points of the rows: the sample is zero.
TESSALY_AVX2 inline bool NoCoverage(__m128i rows) {
    const __m128i maskBytes = _mm_setr_epi8(0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, -1, -1, -1, 0);
    return _mm_testz_si128(rows, maskBytes);
}

TESSALY_AVX2 inline Point ExactFromRows(const VectorSites& sites, int k, __m128i top,
                                        __m128i bottom) {
    const Neighbours n{static_cast<Point>(_mm_cvtsi128_si64(top)),
                       static_cast<Point>(_mm_extract_epi64(top, 1)),
                       static_cast<Point>(_mm_cvtsi128_si64(bottom)),
                       static_cast<Point>(_mm_extract_epi64(bottom, 1))};
    return SampleExact(n, sites.fx[k], sites.fy[k]);
}

// Pixel k of a located block, one pixel to a vector.
TESSALY_AVX2 inline Point SampleOne(const Picture& picture, const VectorSites& sites, int k) {
    if (sites.interior >> k & 1) {
        __m128i top, bottom;
        LoadRows(picture, sites, k, top, bottom);
        if (NoCoverage(_mm_or_si128(top, bottom))) return 0;
        Point s;
        if (Avx2Kernel::Fast(top, bottom, sites.fxFloat[k], sites.fyFloat[k], s)) return s;
        return ExactFromRows(sites, k, top, bottom);
    }
    if (sites.inside >> k & 1)
        return SampleAt<Avx2Kernel>(picture, sites.i[k], sites.j[k], sites.fx[k], sites.fy[k]);
    return 0;
}

TESSALY_AVX2 __attribute__((flatten)) void SampleRowAvx2(const Picture& picture, const Turn& turn,
                                                         double vSin, double vCos, int xFirst,
                                                         int xLast, SampleRuns out) {
    const Lookahead ahead = LookaheadOf(picture, turn);
    VectorSites sites;
    for (int x = xFirst; x <= xLast; x += kBlock) {
        const int count = std::min(kBlock, xLast - x + 1);
        LocateAvx2(picture, turn, vSin, vCos, x, count, sites);
        for (int k = 0; k < count; k += 2)
            FetchAhead(picture, ahead, sites.colourAt[k], sites.maskAt[k]);
        for (int k = 0; k < count; ++k) Store(out, k, SampleOne(picture, sites, k));
        Advance(out, count);
    }
}

// The AVX-512 sampler maps eight pixels at a time and samples two pixels per
// 16-lane vector where both read whole rows; the others go one at a time.
TESSALY_AVX512 void LocateAvx512(const Picture& picture, const Turn& turn, double vSin, double vCos,
                                 int x, int count, VectorSites& sites) {
    const __m512d cosT = _mm512_set1_pd(turn.cosT), sinT = _mm512_set1_pd(turn.sinT);
    const __m512d rowSin = _mm512_set1_pd(vSin), rowCos = _mm512_set1_pd(vCos);
    const __m512d offsetX = _mm512_set1_pd(turn.offsetX), offsetY = _mm512_set1_pd(turn.offsetY);
    const __m512d one = _mm512_set1_pd(1), half = _mm512_set1_pd(0.5), zero = _mm512_setzero_pd();
    const double w = picture.width, h = picture.height;
    const __m512d width = _mm512_set1_pd(w), height = _mm512_set1_pd(h);
    const __m512d widthLess1 = _mm512_set1_pd(w - 1), heightLess1 = _mm512_set1_pd(h - 1);
    const __m512d widthLess3 = _mm512_set1_pd(w - 3), heightLess2 = _mm512_set1_pd(h - 2);
    const __m512i colourStride = _mm512_set1_epi64(picture.colourStride);
    const __m512i maskStride = _mm512_set1_epi64(picture.maskStride);
    const double u0 = static_cast<double>(2 * (x - turn.cx) + 1);
    __m512d u = _mm512_add_pd(_mm512_set1_pd(u0), _mm512_set_pd(14, 12, 10, 8, 6, 4, 2, 0));
    uint64_t insideBits = 0, interiorBits = 0;  // in registers, as in LocateAvx2
    for (int k = 0; k < count; k += 8, u = _mm512_add_pd(u, _mm512_set1_pd(16))) {
        const __m512d sx = _mm512_add_pd(
            _mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(_mm512_mul_pd(u, cosT), rowSin), one), half),
            offsetX);
        const __m512d sy = _mm512_add_pd(
            _mm512_mul_pd(_mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(u, sinT), rowCos), one), half),
            offsetY);
        const __m512d ri = _mm512_roundscale_pd(sx, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m512d rj = _mm512_roundscale_pd(sy, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __mmask8 inside =
            _mm512_cmp_pd_mask(ri, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(ri, width, _CMP_LT_OQ) &
            _mm512_cmp_pd_mask(rj, zero, _CMP_GE_OQ) & _mm512_cmp_pd_mask(rj, height, _CMP_LT_OQ);
        const __mmask8 interior = inside & _mm512_cmp_pd_mask(ri, widthLess1, _CMP_LT_OQ) &
                                  _mm512_cmp_pd_mask(rj, heightLess1, _CMP_LT_OQ) &
                                  (_mm512_cmp_pd_mask(rj, heightLess2, _CMP_LT_OQ) |
                                   _mm512_cmp_pd_mask(ri, widthLess3, _CMP_LE_OQ));
        insideBits |= static_cast<uint64_t>(inside) << k;
        interiorBits |= static_cast<uint64_t>(interior) << k;

        const __m512d fx = _mm512_sub_pd(sx, ri), fy = _mm512_sub_pd(sy, rj);
        _mm512_storeu_pd(sites.fx + k, fx);
        _mm512_storeu_pd(sites.fy + k, fy);
        _mm256_storeu_ps(sites.fxFloat + k, _mm512_cvtpd_ps(fx));
        _mm256_storeu_ps(sites.fyFloat + k, _mm512_cvtpd_ps(fy));
        const __m256i i = _mm512_cvttpd_epi32(ri), j = _mm512_cvttpd_epi32(rj);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sites.i + k), i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sites.j + k), j);
        const __m512i i64 = _mm512_cvtepi32_epi64(i), j64 = _mm512_cvtepi32_epi64(j);
        const __m512i column = _mm512_add_epi64(i64, _mm512_add_epi64(i64, i64));
        _mm512_storeu_si512(sites.colourAt + k,
                            _mm512_add_epi64(_mm512_mul_epi32(j64, colourStride), column));
        _mm512_storeu_si512(sites.maskAt + k,
                            _mm512_add_epi64(_mm512_mul_epi32(j64, maskStride), column));
    }
    sites.inside = insideBits;
    sites.interior = interiorBits;
}

TESSALY_AVX512 inline __m512 Widen16(__m128i points) {
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(points));
}

TESSALY_AVX512 inline __m512 Lerp16(__m512 p0, __m512 p1, __m512 f) {
    return _mm512_add_ps(p0, _mm512_mul_ps(_mm512_sub_ps(p1, p0), f));
}

TESSALY_AVX512 __attribute__((flatten)) void SampleRowAvx512(const Picture& picture,
                                                             const Turn& turn, double vSin,
                                                             double vCos, int xFirst, int xLast,
                                                             SampleRuns out) {
    const __m512 tieLimit = _mm512_set1_ps(0.5f - kTieMargin);
    const Lookahead ahead = LookaheadOf(picture, turn);
    VectorSites sites;
    for (int x = xFirst; x <= xLast; x += kBlock) {
        const int count = std::min(kBlock, xLast - x + 1);
        LocateAvx512(picture, turn, vSin, vCos, x, count, sites);
        for (int k = 0; k < count; k += 2)
            FetchAhead(picture, ahead, sites.colourAt[k], sites.maskAt[k]);
        int k = 0;
        for (; k + 1 < count; k += 2) {
            if ((sites.interior >> k & 3) != 3) {
                Store(out, k, SampleOne(picture, sites, k));
                Store(out, k + 1, SampleOne(picture, sites, k + 1));
                continue;
            }
            __m128i topA, bottomA, topB, bottomB;
            LoadRows(picture, sites, k, topA, bottomA);
            LoadRows(picture, sites, k + 1, topB, bottomB);
            if (NoCoverage(
                    _mm_or_si128(_mm_or_si128(topA, bottomA), _mm_or_si128(topB, bottomB)))) {
                Store(out, k, 0);
                Store(out, k + 1, 0);
                continue;
            }
            // Lanes 0..7 hold the first pixel, lanes 8..15 the second.
            const __m512 fx = _mm512_mask_blend_ps(0xff00, _mm512_set1_ps(sites.fxFloat[k]),
                                                   _mm512_set1_ps(sites.fxFloat[k + 1]));
            const __m512 fy = _mm512_mask_blend_ps(0xff00, _mm512_set1_ps(sites.fyFloat[k]),
                                                   _mm512_set1_ps(sites.fyFloat[k + 1]));
            const __m512 q0 = Lerp16(Widen16(_mm_unpacklo_epi64(topA, topB)),
                                     Widen16(_mm_unpackhi_epi64(topA, topB)), fx);
            const __m512 q1 = Lerp16(Widen16(_mm_unpacklo_epi64(bottomA, bottomB)),
                                     Widen16(_mm_unpackhi_epi64(bottomA, bottomB)), fx);
            const __m512 q = Lerp16(q0, q1, fy);
            const __m512 r = _mm512_roundscale_ps(q, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const __mmask16 nearTie =
                _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(q, r)), tieLimit, _CMP_GT_OQ);
            // Negative values clamp to 0 first; the unsigned narrowing
            // saturates at 255.
            const __m128i bytes = _mm512_cvtusepi32_epi8(
                _mm512_max_epi32(_mm512_cvttps_epi32(r), _mm512_setzero_si512()));
            Store(out, k,
                  (nearTie & 0xff) ? ExactFromRows(sites, k, topA, bottomA)
                                   : static_cast<Point>(_mm_cvtsi128_si64(bytes)));
            Store(out, k + 1,
                  (nearTie & 0xff00) ? ExactFromRows(sites, k + 1, topB, bottomB)
                                     : static_cast<Point>(_mm_extract_epi64(bytes, 1)));
        }
        if (k < count) Store(out, k, SampleOne(picture, sites, k));
        Advance(out, count);
    }
}
#endif

}  // namespace

RowSampler SamplerFor(SamplingPath path, const Picture& picture) {
#ifdef TESSALY_X86_PATHS
    // The AVX samplers multiply row numbers by strides in 32 bits.
    constexpr ptrdiff_t kStrideLimit = INT32_MAX;
    const bool narrowStrides =
        picture.colourStride <= kStrideLimit && picture.maskStride <= kStrideLimit;
    if (path == SamplingPath::Avx512 && narrowStrides) return SampleRowAvx512;
    if (path == SamplingPath::Avx2 && narrowStrides) return SampleRowAvx2;
    if (path != SamplingPath::Exact) return SampleRowSse2;
#endif
    (void)path;
    (void)picture;
    return SampleRowExact;
}

bool IsAvailable(SamplingPath path) {
    switch (path) {
        case SamplingPath::Exact:
            return true;
#ifdef TESSALY_X86_PATHS
        case SamplingPath::Sse2:
            return true;
        case SamplingPath::Avx2:
            return __builtin_cpu_supports("avx2");
        case SamplingPath::Avx512:
            return __builtin_cpu_supports("avx512f");
#endif
        default:
            return false;
    }
}

}  // namespace pixel_detail
