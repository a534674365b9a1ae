// The AVX2 set of the row kernels. Only these functions are compiled for
// AVX2 (by their target attribute, not a flag for the whole file), so that
// no inline helper they share with the rest of the program is made with
// instructions an older processor lacks. The tails shorter than a vector go
// to the portable set.
#include "effects/RowKernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define TESSALY_AVX2 __attribute__((target("avx2")))

namespace effects {

namespace {

// The same byte shuffle in both 128-bit halves.
TESSALY_AVX2 __m256i InBothHalves(__m128i pattern) {
    return _mm256_broadcastsi128_si256(pattern);
}

// Eight pixels a step. Each 128-bit half packs its four pixels into twelve
// bytes; the two halves are stored twelve bytes apart, the second store
// overwriting the first one's four spare bytes. A step also writes four
// bytes beyond its pixels, so the last one ends two pixels short of the
// row or more.
TESSALY_AVX2 void ReadFrame(const uint8_t* in, uint8_t* out, int pixels) {
    const __m256i pack =
        InBothHalves(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    int x = 0;
    for (; x + 10 <= pixels; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256i p = _mm256_shuffle_epi8(v, pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm256_castsi256_si128(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 12),
                         _mm256_extracti128_si256(p, 1));
    }
    PortableKernels().readFrame(in + 4 * x, out + 3 * x, pixels - x);
}

// Eight pixels a step from two 16-byte loads twelve bytes apart; the second
// reads four bytes beyond the step's pixels, so the last step ends two
// pixels short of the row or more.
TESSALY_AVX2 void WriteFrame(const uint8_t* in, uint8_t* out, int pixels) {
    const __m256i spread =
        InBothHalves(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int x = 0;
    for (; x + 10 <= pixels; x += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x + 12));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x),
                            _mm256_or_si256(_mm256_shuffle_epi8(v, spread), opaque));
    }
    PortableKernels().writeFrame(in + 3 * x, out + 4 * x, pixels - x);
}

// 32 bytes a step, by sixteen 16-entry lookups of the instruction set,
// which give 0 for an index with its top bit set. The bytes below 128 go
// through the table's first eight sixteenths: index x - 16k (saturated, as
// signed bytes) selects from sixteenth k only for k up to x's own, so with
// each sixteenth held as its difference from the one before, the lookups
// add up, by exclusive or, to x's entry. The bytes from 128 do the same
// with x - 128 over the last eight.
TESSALY_AVX2 void MapBytes(const uint8_t* in, uint8_t* out, int count, const uint8_t* table) {
    __m256i sixteenth[16];
    for (int k = 0; k < 16; ++k)
        sixteenth[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    __m256i difference[16];
    for (int k = 0; k < 16; ++k)
        difference[k] =
            k % 8 == 0 ? sixteenth[k] : _mm256_xor_si256(sixteenth[k], sixteenth[k - 1]);
    const __m256i step = _mm256_set1_epi8(16);
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0x80));
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i mapped = _mm256_setzero_si256();
        for (int half = 0; half < 2; ++half) {
            __m256i index = half == 0 ? x : _mm256_xor_si256(x, top);
            for (int k = 0; k < 8; ++k) {
                mapped =
                    _mm256_xor_si256(mapped, _mm256_shuffle_epi8(difference[8 * half + k], index));
                index = _mm256_subs_epi8(index, step);
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mapped);
    }
    PortableKernels().mapBytes(in + i, out + i, count - i, table);
}

// Eight pixels a step in 16-bit lanes. For v < 256 and a < 65536,
// (a v) >> 8 is the high half of a times v << 8, and s div 3 for s up to
// 765 is the high half of s times 21846.
TESSALY_AVX2 void Saturate(const uint8_t* in, uint8_t* out, int pixels, int a) {
    const __m256i weights = _mm256_set1_epi32(0x00010101);  // b + g + r, not the fourth
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i third = _mm256_set1_epi32(21846);
    const __m256i amount = _mm256_set1_epi16(static_cast<int16_t>(a));
    // The low 16 bits of each pixel's 32-bit lane copied into its four
    // channel lanes, for the first two and the last two pixels of each half.
    const __m256i firstTwo =
        InBothHalves(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
    const __m256i lastTwo =
        InBothHalves(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= pixels; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * x));
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones);
        const __m256i grey = _mm256_mulhi_epu16(sum, third);
        const __m256i base =
            _mm256_sub_epi16(grey, _mm256_mulhi_epu16(_mm256_slli_epi32(grey, 8), amount));
        const __m256i lo =
            _mm256_add_epi16(_mm256_shuffle_epi8(base, firstTwo),
                             _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, v), amount));
        const __m256i hi =
            _mm256_add_epi16(_mm256_shuffle_epi8(base, lastTwo),
                             _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, v), amount));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_packus_epi16(lo, hi));
    }
    PortableKernels().saturate(in + 4 * x, out + 4 * x, pixels - x, a);
}

// 32 bytes a step, in bytes: with h = floor((p + q) / 2) for each pair, the
// mean of four rounded down is floor((h1 + h2 + (l1 + l2) / 2) / 2), where
// l are the bits the halvings drop. The rounding-up average of the
// instruction set gives each floor with a correction of one.
TESSALY_AVX2 void Blur(uint8_t* o, const uint8_t* up, const uint8_t* down, int d, int from,
                       int to) {
    const __m256i one = _mm256_set1_epi8(1);
    int i = from;
    for (; i + 32 <= to; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + i - d));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + i + d));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + i - d));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + i + d));
        const __m256i x1 = _mm256_xor_si256(a, b), x2 = _mm256_xor_si256(c, e);
        const __m256i h1 = _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(x1, one));
        const __m256i h2 = _mm256_sub_epi8(_mm256_avg_epu8(c, e), _mm256_and_si256(x2, one));
        const __m256i roundedUp = _mm256_and_si256(
            _mm256_andnot_si256(_mm256_and_si256(x1, x2), _mm256_xor_si256(h1, h2)), one);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i),
                            _mm256_sub_epi8(_mm256_avg_epu8(h1, h2), roundedUp));
    }
    PortableKernels().blur(o, up, down, d, i, to);
}

// With AVX-512 VBMI a byte's table entry is one of two two-register
// permutes (the index's low seven bits), chosen by its top bit: 64 bytes in
// three instructions, where AVX2 needs sixteen shuffles for 32.
#define TESSALY_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

TESSALY_VBMI void MapBytesVbmi(const uint8_t* in, uint8_t* out, int count, const uint8_t* table) {
    const __m512i quarter0 = _mm512_loadu_si512(table);
    const __m512i quarter1 = _mm512_loadu_si512(table + 64);
    const __m512i quarter2 = _mm512_loadu_si512(table + 128);
    const __m512i quarter3 = _mm512_loadu_si512(table + 192);
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i x = _mm512_loadu_si512(in + i);
        const __m512i low = _mm512_permutex2var_epi8(quarter0, x, quarter1);
        const __m512i high = _mm512_permutex2var_epi8(quarter2, x, quarter3);
        _mm512_storeu_si512(out + i, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
    if (i < count) {
        // The tail through masks: no byte outside the row is read or written.
        const __mmask64 rest = (1ull << (count - i)) - 1;  // fewer than 64 bytes
        const __m512i x = _mm512_maskz_loadu_epi8(rest, in + i);
        const __m512i low = _mm512_permutex2var_epi8(quarter0, x, quarter1);
        const __m512i high = _mm512_permutex2var_epi8(quarter2, x, quarter3);
        _mm512_mask_storeu_epi8(out + i, rest,
                                _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    }
}

// The blur of Blur, 64 bytes a step.
TESSALY_VBMI void Blur512(uint8_t* o, const uint8_t* up, const uint8_t* down, int d, int from,
                          int to) {
    const __m512i one = _mm512_set1_epi8(1);
    int i = from;
    for (; i + 64 <= to; i += 64) {
        const __m512i a = _mm512_loadu_si512(up + i - d);
        const __m512i b = _mm512_loadu_si512(up + i + d);
        const __m512i c = _mm512_loadu_si512(down + i - d);
        const __m512i e = _mm512_loadu_si512(down + i + d);
        const __m512i x1 = _mm512_xor_si512(a, b), x2 = _mm512_xor_si512(c, e);
        const __m512i h1 = _mm512_sub_epi8(_mm512_avg_epu8(a, b), _mm512_and_si512(x1, one));
        const __m512i h2 = _mm512_sub_epi8(_mm512_avg_epu8(c, e), _mm512_and_si512(x2, one));
        // ~(x1 & x2) & (h1 ^ h2) in one ternary-logic step (0x06: not A, and B xor C).
        const __m512i roundedUp = _mm512_and_si512(
            _mm512_ternarylogic_epi32(_mm512_and_si512(x1, x2), h1, h2, 0x06), one);
        _mm512_storeu_si512(o + i, _mm512_sub_epi8(_mm512_avg_epu8(h1, h2), roundedUp));
    }
    Blur(o, up, down, d, i, to);
}

constexpr RowKernels kAvx2{ReadFrame, WriteFrame, MapBytes, Saturate, Blur};
constexpr RowKernels kVbmi{ReadFrame, WriteFrame, MapBytesVbmi, Saturate, Blur512};

}  // namespace

const RowKernels* Avx2Kernels() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported ? &kAvx2 : nullptr;
}

const RowKernels* VbmiKernels() {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    }();
    return supported ? &kVbmi : nullptr;
}

}  // namespace effects

#else

namespace effects {

const RowKernels* Avx2Kernels() {
    return nullptr;
}

const RowKernels* VbmiKernels() {
    return nullptr;
}

}  // namespace effects

#endif
