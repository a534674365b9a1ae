#pragma once
// Small builders and accessors for the pixel operation tests.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "layers/WorkBitmap.h"

using Bgr = std::array<int, 3>;

inline Bgr PixelAt(const WorkBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

inline void SetPixel(WorkBitmap& b, int x, int y, Bgr v) {
    uint8_t* p = b.Row(y) + 3 * x;
    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(v[k]);
}

inline WorkBitmap Filled(int width, int height, Bgr v) {
    WorkBitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(b, x, y, v);
    return b;
}

// Random content; `smooth` makes neighbouring pixels close, as in real
// pictures, where interpolation lands near halves more often than in noise.
inline WorkBitmap RandomBitmap(int width, int height, std::mt19937& rng, bool smooth = false) {
    WorkBitmap b(width, height);
    std::uniform_int_distribution<int> any(0, 255), step(-6, 6);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.Row(y);
        for (int k = 0; k < b.Stride(); ++k) {
            int v = any(rng);
            if (smooth && k >= 3) v = std::clamp(row[k - 3] + step(rng), 0, 255);
            row[k] = static_cast<uint8_t>(v);
        }
    }
    return b;
}

// A mask with runs of no coverage, full coverage and everything between.
inline WorkBitmap RandomMask(int width, int height, std::mt19937& rng) {
    WorkBitmap b = RandomBitmap(width, height, rng);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.Row(y);
        for (int k = 0; k < b.Stride(); ++k) {
            const int c = kind(rng);
            if (c == 0) row[k] = 0;
            if (c == 1) row[k] = 255;
        }
    }
    return b;
}

// floor(n / 256) spelled without shifts, so the tests do not share the
// implementation's trick.
inline int FloorDiv256(int n) {
    return n >= 0 ? n / 256 : -((-n + 255) / 256);
}

// The blend of one channel as defined: coverage by subtraction, then a
// floored step towards the colour.
inline int BlendedChannel(int d, int c, int mask, int opacity) {
    int a = mask - (255 - opacity);
    if (a < 0) a = 0;
    return d + FloorDiv256(a * (c - d));
}
