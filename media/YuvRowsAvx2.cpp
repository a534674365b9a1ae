// The AVX2 rows of the RGB -> YUV conversion. Only these functions are built
// for AVX2 (by their target attribute), so no helper they share with the rest
// of the program is made with instructions an older processor lacks. The
// sums are the portable rows' own, taken in another order: the integers are
// the same, and so are the bytes. Tails shorter than a step go to the
// portable rows.
#include "media/YuvRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define TESSALY_AVX2 __attribute__((target("avx2")))

namespace media::yuv_rows {

namespace {

constexpr int kMax16 = 32767;

// Luma takes G's weight in two halves, each in a signed 16-bit lane.
int GreenFirst(const Weights& w) {
    return w.yg / 2;
}

TESSALY_AVX2 __m256i InBothHalves(__m128i pattern) {
    return _mm256_broadcastsi128_si256(pattern);
}

// Y of eight pixels: 0-3 in the low half, 4-7 in the high one.
TESSALY_AVX2 __m256i EightLuma(const uint8_t* p, __m256i firstTwo, __m256i lastTwo, __m256i weights,
                               __m256i offset) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i a = _mm256_madd_epi16(_mm256_shuffle_epi8(v, firstTwo), weights);
    const __m256i b = _mm256_madd_epi16(_mm256_shuffle_epi8(v, lastTwo), weights);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(a, b), offset), kShift);
}

// Sixteen pixels a step. Each pixel becomes the 16-bit lanes B G R G, which
// one multiply-add per pair takes to B yb + G yg1 and R yr + G yg2; the
// horizontal add joins each pixel's two.
TESSALY_AVX2 void Avx2Luma(const uint8_t* bgra, uint8_t* y, int n, const Weights& w) {
    const __m256i firstTwo =
        InBothHalves(_mm_setr_epi8(0, -1, 1, -1, 2, -1, 1, -1, 4, -1, 5, -1, 6, -1, 5, -1));
    const __m256i lastTwo =
        InBothHalves(_mm_setr_epi8(8, -1, 9, -1, 10, -1, 9, -1, 12, -1, 13, -1, 14, -1, 13, -1));
    const int g1 = GreenFirst(w);
    const __m256i weights = _mm256_set1_epi64x(static_cast<int64_t>(
        (uint64_t(uint16_t(w.yb))) | (uint64_t(uint16_t(g1)) << 16) |
        (uint64_t(uint16_t(w.yr)) << 32) | (uint64_t(uint16_t(w.yg - g1)) << 48)));
    const __m256i offset = _mm256_set1_epi32(w.yOffset);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        // Never negative: the packs saturate at 255 only, as the portable min.
        const __m256i words =
            _mm256_packus_epi32(EightLuma(bgra + 4 * x, firstTwo, lastTwo, weights, offset),
                                EightLuma(bgra + 4 * x + 32, firstTwo, lastTwo, weights, offset));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm256_castsi256_si128(bytes));
    }
    RowsFor(w, false).luma(bgra + 4 * x, y + x, n - x, w);
}

// The 16-bit lanes (B G R A) of a block weight, and the sign that makes a
// weight of exactly 32768 (B of U, R of V at full range) fit: the value is
// negated with it.
struct ChromaLanes {
    __m256i weights;
    __m256i signs;
};

TESSALY_AVX2 ChromaLanes LanesOf(int wb, int wg, int wr) {
    const auto lane = [](int weight) { return weight > kMax16 ? -weight : weight; };
    const auto sign = [](int weight) { return weight > kMax16 ? -1 : 1; };
    const auto pack = [](int b, int g, int r) {
        return static_cast<int64_t>(uint64_t(uint16_t(b)) | (uint64_t(uint16_t(g)) << 16) |
                                    (uint64_t(uint16_t(r)) << 32));
    };
    return {_mm256_set1_epi64x(pack(lane(wb), lane(wg), lane(wr))),
            _mm256_set1_epi64x(pack(sign(wb), sign(wg), sign(wr)) |
                               static_cast<int64_t>(uint64_t(1) << 48))};
}

// The sums of B G R A over four 2 x 2 blocks (eight pixels of two rows), in
// 16-bit lanes: blocks 0 and 1 in the low half, 2 and 3 in the high one.
TESSALY_AVX2 __m256i BlockSums(const uint8_t* top, const uint8_t* bottom) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
    // Pixels 0, 1 (and 4, 5) and 2, 3 (and 6, 7), both rows added.
    const __m256i low =
        _mm256_add_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero));
    const __m256i high =
        _mm256_add_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero));
    const __m256i first = _mm256_add_epi16(low, _mm256_bsrli_epi128(low, 8));
    const __m256i second = _mm256_add_epi16(high, _mm256_bsrli_epi128(high, 8));
    return _mm256_unpacklo_epi64(first, second);
}

// U or V of eight blocks, in order, from the sums of blocks 0-3 and 4-7.
TESSALY_AVX2 __m256i EightChroma(__m256i s0, __m256i s1, const ChromaLanes& l, __m256i offset) {
    const __m256i a = _mm256_madd_epi16(_mm256_sign_epi16(s0, l.signs), l.weights);
    const __m256i b = _mm256_madd_epi16(_mm256_sign_epi16(s1, l.signs), l.weights);
    // Blocks 0, 1, 4, 5 | 2, 3, 6, 7.
    const __m256i sum = _mm256_add_epi32(_mm256_hadd_epi32(a, b), offset);
    return _mm256_permutevar8x32_epi32(_mm256_srai_epi32(sum, kShift + 2),
                                       _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// Eight blocks a step, U and V both from the same sums.
TESSALY_AVX2 void Avx2Chroma420(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v,
                                int pairs, const Weights& w) {
    const ChromaLanes ul = LanesOf(w.ub, w.ug, w.ur);
    const ChromaLanes vl = LanesOf(w.vb, w.vg, w.vr);
    const __m256i offset = _mm256_set1_epi32(4 * w.cOffset);
    const __m256i split = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int c = 0;
    for (; c + 8 <= pairs; c += 8) {
        const __m256i s0 = BlockSums(top + 8 * c, bottom + 8 * c);
        const __m256i s1 = BlockSums(top + 8 * c + 32, bottom + 8 * c + 32);
        // U 0-3, V 0-3 | U 4-7, V 4-7, clamped to 0..255 by the packs.
        const __m256i words =
            _mm256_packs_epi32(EightChroma(s0, s1, ul, offset), EightChroma(s0, s1, vl, offset));
        const __m128i bytes = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), split));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + c), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + c), _mm_unpackhi_epi64(bytes, bytes));
    }
    RowsFor(w, false).chroma420(top + 8 * c, bottom + 8 * c, u + c, v + c, pairs - c, w);
}

constexpr Rows kAvx2{Avx2Luma, Avx2Chroma420};

}  // namespace

bool Avx2Fits(const Weights& w) {
    const auto lumaLane = [](int weight) { return weight >= 0 && weight <= kMax16; };
    const auto chromaLane = [](int weight) {
        return weight >= -kMax16 - 1 && weight <= kMax16 + 1;
    };
    const int g1 = GreenFirst(w);
    return lumaLane(w.yr) && lumaLane(w.yb) && lumaLane(g1) && lumaLane(w.yg - g1) &&
           chromaLane(w.ur) && chromaLane(w.ug) && chromaLane(w.ub) && chromaLane(w.vr) &&
           chromaLane(w.vg) && chromaLane(w.vb);
}

const Rows* Avx2Rows() {
    static const bool supported = __builtin_cpu_supports("avx2") != 0;
    return supported ? &kAvx2 : nullptr;
}

}  // namespace media::yuv_rows

#else

namespace media::yuv_rows {

bool Avx2Fits(const Weights&) {
    return false;
}

const Rows* Avx2Rows() {
    return nullptr;
}

}  // namespace media::yuv_rows

#endif
