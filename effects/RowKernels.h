#pragma once
// The chain's innermost loops over a row's bytes, in sets with the same
// results to the bit: a portable one, one for processors with AVX2 and one
// that adds AVX-512 VBMI's table lookups and 64-byte blur steps, chosen once
// at run time (the program is built for any x86-64, and for other
// processors with the portable set alone).

#include <cstdint>

namespace effects {

struct RowKernels {
    // A 32-bit row (bytes B, G, R, A) into 24 bits, and 24 bits back into
    // 32 with an opaque alpha. `in` and `out` never overlap.
    void (*readFrame)(const uint8_t* in, uint8_t* out, int pixels);
    void (*writeFrame)(const uint8_t* in, uint8_t* out, int pixels);
    // `count` bytes of `in` through a 256-entry `table` into `out`, which
    // may be `in`.
    void (*mapBytes)(const uint8_t* in, uint8_t* out, int count, const uint8_t* table);
    // Saturation a (0..510) of 32-bit pixels whose channels are already
    // mapped: with g = (b + g + r) div 3 each channel c becomes
    // clamp(g - ((a g) >> 8) + ((a c) >> 8)). The fourth byte is ignored on
    // the way in and undefined on the way out; `out` may be `in`.
    void (*saturate)(const uint8_t* in, uint8_t* out, int pixels, int a);
    // One blur row's bytes [from, to): o[i] is the mean, rounded down, of
    // up[i - d], up[i + d], down[i - d] and down[i + d].
    void (*blur)(uint8_t* o, const uint8_t* up, const uint8_t* down, int d, int from, int to);
};

const RowKernels& PortableKernels();
// Null when the processor has no AVX2.
const RowKernels* Avx2Kernels();
// The AVX2 set with the table lookups of AVX-512 VBMI and the blur in
// AVX-512 BW; null without them.
const RowKernels* VbmiKernels();
// The fastest set this processor runs.
const RowKernels& Kernels();

}  // namespace effects
