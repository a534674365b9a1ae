// The AVX2 row of the YUV -> RGB conversion. Only these functions are built
// for AVX2 (by their target attribute), so no helper they share with the rest
// of the program is made with instructions an older processor lacks. The
// sums are the portable row's own integers, so the bytes are the same. Tails
// shorter than a step, and chroma of one sample per four pixels, go to the
// portable row.
#include "media/RgbRows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define TESSALY_AVX2 __attribute__((target("avx2")))

namespace media::rgb_rows {

namespace {

// Two signed 16-bit factors in every 32-bit lane: `a` for the pair's first
// value, `b` for its second.
TESSALY_AVX2 __m256i FactorPair(int a, int b) {
    return _mm256_set1_epi32(static_cast<int>(uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16));
}

struct Lanes {
    __m256i y, rv, g, bu, round, alpha, order;
};

TESSALY_AVX2 Lanes LanesOf(const Factors& f) {
    return {FactorPair(f.y, 0), FactorPair(0, f.rv), FactorPair(f.gu, f.gv), FactorPair(f.bu, 0),
            _mm256_set1_epi32(1 << (kShift - 1)), _mm256_set1_epi32(255),
            // Four pixels' B, G, R and A bytes, each in a run of four, into
            // one 32-bit word a pixel.
            _mm256_broadcastsi128_si256(
                _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15))};
}

// Eight pixels from eight 32-bit lanes of Y - yOffset (whose high halves
// the luma factor's zero partner ignores) and eight of the pairs (U - 128,
// V - 128) the pixels take: one multiply-add per term. The packs saturate
// to 16 bits, then clamp to 0..255 and leave each 128-bit half with four
// pixels as runs of B, G, R and A.
TESSALY_AVX2 void EightPixels(__m256i y, __m256i uv, uint8_t* out, const Lanes& k) {
    const __m256i luma = _mm256_add_epi32(_mm256_madd_epi16(y, k.y), k.round);
    const __m256i r =
        _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(uv, k.rv)), kShift);
    const __m256i g = _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(uv, k.g)), kShift);
    const __m256i b =
        _mm256_srai_epi32(_mm256_add_epi32(luma, _mm256_madd_epi16(uv, k.bu)), kShift);
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, k.alpha));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(bytes, k.order));
}

TESSALY_AVX2 __m256i Luma(const uint8_t* p, __m256i offset) {
    return _mm256_sub_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))), offset);
}

TESSALY_AVX2 __m256i Centred(__m128i pairs) {
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(pairs), _mm256_set1_epi16(128));
}

// Sixteen pixels a step: their luma in two sets of eight, their chroma
// interleaved as U V pairs, one pair a pixel (each pair twice when a
// sample stands for two pixels).
TESSALY_AVX2 void Avx2RowImpl(const uint8_t* luma, const uint8_t* u, const uint8_t* v,
                              uint8_t* bgra, int n, int sx, const Factors& f) {
    int x = 0;
    if (sx <= 1) {
        const Lanes k = LanesOf(f);
        const __m256i yOffset = _mm256_set1_epi32(f.yOffset);
        for (; x + 16 <= n; x += 16) {
            __m128i first, second;
            if (sx) {
                const __m128i uv =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + x / 2)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + x / 2)));
                first = _mm_unpacklo_epi16(uv, uv);
                second = _mm_unpackhi_epi16(uv, uv);
            } else {
                const __m128i us = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x));
                const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
                first = _mm_unpacklo_epi8(us, vs);
                second = _mm_unpackhi_epi8(us, vs);
            }
            EightPixels(Luma(luma + x, yOffset), Centred(first), bgra + 4 * x, k);
            EightPixels(Luma(luma + x + 8, yOffset), Centred(second), bgra + 4 * x + 32, k);
        }
    }
    if (x < n) RowFor(false)(luma + x, u + (x >> sx), v + (x >> sx), bgra + 4 * x, n - x, sx, f);
}

}  // namespace

Row Avx2Row() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? Avx2RowImpl : nullptr;
}

}  // namespace media::rgb_rows

#else

namespace media::rgb_rows {
Row Avx2Row() {
    return nullptr;
}
}  // namespace media::rgb_rows

#endif
