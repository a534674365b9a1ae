#pragma once
// Per-channel arithmetic shared by the straight and the rotated blends, kept
// inline so that the row loops vectorise.

#include <cstdint>
#include <type_traits>

#include "layers/pixel/NormalBlendRun.h"
#include "layers/pixel/PixelOps.h"

namespace pixel_detail {

// Opacity outside 0..255 would let the coverage leave 0..255 and the blend
// overshoot the colour.
inline int ClampOpacity(int opacity) {
    return opacity < 0 ? 0 : (opacity > 255 ? 255 : opacity);
}

// Coverage and opacity combine by subtraction: a = mask - (255 - opacity),
// never below 0. `transparency` is 255 - opacity.
inline int Coverage(int mask, int transparency) {
    const int a = mask - transparency;
    return a < 0 ? 0 : a;
}

// d + floor(a (c - d) / 256). The right shift of a negative int floors
// (arithmetic shift), which is exactly the rounding the look relies on.
inline uint8_t BlendToward(int d, int c, int a) {
    return static_cast<uint8_t>(d + ((a * (c - d)) >> 8));
}

// n / 255 for 0 <= n <= 255 x 255 without a division, so that the mode loops
// vectorise on narrow lanes.
inline int Div255(int n) {
    return (n + 1 + (n >> 8)) >> 8;
}

template <BlendMode M>
inline int Combine(int c, int d) {
    if constexpr (M == BlendMode::LinearDodge) {
        const int s = c + d;
        return s > 255 ? 255 : s;
    } else if constexpr (M == BlendMode::LinearBurn) {
        return c + d > 254 ? c + d - 255 : 0;
    } else if constexpr (M == BlendMode::Multiply) {
        return Div255(d * c);
    } else if constexpr (M == BlendMode::Screen) {
        return c + d - Div255(d * c);
    } else if constexpr (M == BlendMode::Lighten) {
        return c > d ? c : d;
    } else if constexpr (M == BlendMode::Darken) {
        return c < d ? c : d;
    } else if constexpr (M == BlendMode::Exclusion) {
        return c + d - ((c * d) >> 7);  // c, d >= 0: the shift is the division
    } else if constexpr (M == BlendMode::Difference) {
        return c > d ? c - d : d - c;
    } else {
        return c;
    }
}

// Blends a run of pixels as one flat run of bytes: channels are independent
// and the mask's channels line up with the colour's. A writable colour run
// gets the mode's replacement written back into it.
template <BlendMode M, typename Byte>
void BlendRun(Byte* colour, const uint8_t* mask, uint8_t* destination, int bytes,
              int transparency) {
    if constexpr (M == BlendMode::Normal) {
        // Normal's replacement is the colour itself: nothing to write back.
        BlendNormalRun(colour, mask, destination, bytes, transparency);
        return;
    }
    for (int k = 0; k < bytes; ++k) {
        const int d = destination[k];
        const int c = Combine<M>(colour[k], d);
        if constexpr (!std::is_const_v<Byte>) colour[k] = static_cast<uint8_t>(c);
        destination[k] = BlendToward(d, c, Coverage(mask[k], transparency));
    }
}

// Calls f.template operator()<M>() with the mode as a compile-time constant,
// so each mode gets its own loop. Unknown modes blend as Normal.
template <typename F>
decltype(auto) WithMode(BlendMode mode, F&& f) {
    switch (mode) {
        case BlendMode::LinearDodge:
            return f.template operator()<BlendMode::LinearDodge>();
        case BlendMode::LinearBurn:
            return f.template operator()<BlendMode::LinearBurn>();
        case BlendMode::Multiply:
            return f.template operator()<BlendMode::Multiply>();
        case BlendMode::Screen:
            return f.template operator()<BlendMode::Screen>();
        case BlendMode::Lighten:
            return f.template operator()<BlendMode::Lighten>();
        case BlendMode::Darken:
            return f.template operator()<BlendMode::Darken>();
        case BlendMode::Exclusion:
            return f.template operator()<BlendMode::Exclusion>();
        case BlendMode::Difference:
            return f.template operator()<BlendMode::Difference>();
        case BlendMode::Normal:
        default:
            return f.template operator()<BlendMode::Normal>();
    }
}

}  // namespace pixel_detail
