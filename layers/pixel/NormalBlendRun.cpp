/*
 * Blends a run of bytes toward the colour by each byte's coverage for the Normal mode. A portable
 * loop handles one byte at a time; an AVX2 loop handles 32 bytes at a time, widening them to
 * 16-bit lanes in two halves. Any remainder under 32 bytes goes to the portable loop. NormalRunFor
 * chooses between the two; BlendNormalRun fixes its choice on its first call.
 */
#include "layers/pixel/NormalBlendRun.h"

#include <immintrin.h>

#include "layers/pixel/BlendMath.h"

namespace pixel_detail {

namespace {

void NormalRunPortable(const uint8_t* colour, const uint8_t* mask, uint8_t* destination, int bytes,
                       int transparency) {
    for (int k = 0; k < bytes; ++k) {
        const int d = destination[k];
        destination[k] = BlendToward(d, colour[k], Coverage(mask[k], transparency));
    }
}

#define TESSALY_AVX2 __attribute__((target("avx2")))

// d + floor(a (c - d) / 256) on 16-bit lanes: the product needs 17 bits, so
// it is taken as its high and low halves, and the shift by 8 joins them.
TESSALY_AVX2 inline __m256i BlendHalf(__m256i d, __m256i c, __m256i a) {
    const __m256i difference = _mm256_sub_epi16(c, d);
    const __m256i low = _mm256_mullo_epi16(a, difference);
    // The signed high half keeps the product's sign. For example, d 200, c 100, a 128 gives
    // -12800; joining bits 8..23 gives -50, the floor of -12800 / 256, so the result is 150.
    const __m256i high = _mm256_mulhi_epi16(a, difference);
    return _mm256_add_epi16(d,
                            _mm256_or_si256(_mm256_slli_epi16(high, 8), _mm256_srli_epi16(low, 8)));
}

TESSALY_AVX2 void NormalRunAvx2(const uint8_t* colour, const uint8_t* mask, uint8_t* destination,
                                int bytes, int transparency) {
    // Callers pass transparency already clamped to 0..255, so the byte read unsigned by the
    // saturating subtraction holds the same value.
    const __m256i t = _mm256_set1_epi8(static_cast<char>(transparency));
    const __m256i zero = _mm256_setzero_si256();
    int k = 0;
    for (; k + 32 <= bytes; k += 32) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + k));
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + k));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + k));
        // Coverage: mask - transparency, never below 0.
        const __m256i a = _mm256_subs_epu8(m, t);
        // Unpacking and packus both work within each 128-bit lane, so each packed byte returns to
        // its own position.
        const __m256i low = BlendHalf(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(c, zero),
                                      _mm256_unpacklo_epi8(a, zero));
        const __m256i high = BlendHalf(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(c, zero),
                                       _mm256_unpackhi_epi8(a, zero));
        // Every result lies between c and d: the pack does not saturate.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + k),
                            _mm256_packus_epi16(low, high));
    }
    // Finishes the last bytes % 32 bytes, or all of them when the run is shorter than 32.
    NormalRunPortable(colour + k, mask + k, destination + k, bytes - k, transparency);
}

}  // namespace

NormalRun NormalRunFor(bool vectors) {
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return vectors && avx2 ? NormalRunAvx2 : NormalRunPortable;
}

void BlendNormalRun(const uint8_t* colour, const uint8_t* mask, uint8_t* destination, int bytes,
                    int transparency) {
    // Static, so the processor check and the choice are made only once.
    static const NormalRun run = NormalRunFor(true);
    run(colour, mask, destination, bytes, transparency);
}

}  // namespace pixel_detail
