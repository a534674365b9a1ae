#pragma once
// The Normal mode's run blend, the one nearly every layer takes: the same
// arithmetic as BlendRun's (BlendMath.h), with an AVX2 version chosen at run
// time. Both give the same bytes.

#include <cstdint>

namespace pixel_detail {

// d + floor(a (c - d) / 256) for every byte, a = max(0, mask - transparency).
void BlendNormalRun(const uint8_t* colour, const uint8_t* mask, uint8_t* destination, int bytes,
                    int transparency);

// The portable version (`vectors` false) or the best this processor runs;
// for the tests, which compare the two.
using NormalRun = void (*)(const uint8_t*, const uint8_t*, uint8_t*, int, int);
NormalRun NormalRunFor(bool vectors);

}  // namespace pixel_detail
