#pragma once
// Internal to the turned blends: how the pixels of a destination row are
// mapped into the picture and sampled there.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "layers/WorkBitmap.h"
#include "layers/pixel/SamplingPath.h"

namespace pixel_detail {

// The picture as raw rows, so that the stores of the sampling loops (bytes,
// which may alias anything) do not force the bitmaps' fields to be read
// again per pixel.
struct Picture {
    const uint8_t* colour;
    const uint8_t* mask;
    ptrdiff_t colourStride, maskStride;
    int width, height;  // the part both colour and mask cover

    Picture(const WorkBitmap& c, const WorkBitmap& m)
        : colour(c.Bits()),
          mask(m.Bits()),
          colourStride(c.Stride()),
          maskStride(m.Stride()),
          width(std::min(c.Width(), m.Width())),
          height(std::min(c.Height(), m.Height())) {}
    // The part of a larger picture of size `whole` whose top left pixel is
    // at (left, top) in it: sampled as that picture, which the caller
    // ensures is sampled only inside the part (the rows point where the
    // whole picture's rows would be; only the part's bytes are read).
    Picture(const WorkBitmap& c, const WorkBitmap& m, int left, int top, int wholeWidth,
            int wholeHeight)
        : colour(c.Bits() - top * static_cast<ptrdiff_t>(c.Stride()) - 3 * left),
          mask(m.Bits() - top * static_cast<ptrdiff_t>(m.Stride()) - 3 * left),
          colourStride(c.Stride()),
          maskStride(m.Stride()),
          width(wholeWidth),
          height(wholeHeight) {}
};

// The picture point a destination pixel samples:
//   sx = (u cos t - v sin t - 1) / 2 + (cx - gx)
//   sy = (u sin t + v cos t - 1) / 2 + (cy - gy)
// with u = 2 (X - cx) + 1 and v = 2 (Y - cy) + 1: the pixel centres turned
// about the centre (cx, cy), where (gx, gy) is the picture's top left corner
// before turning. The offsets are whole numbers, added in one step; for a
// picture turned about its own corner they are zero.
struct Turn {
    double cosT, sinT;
    int64_t cx, cy;
    double offsetX, offsetY;
};

// Where a row's samples go: colour and mask runs with `pixelBytes` (3 or 4)
// bytes a pixel, laid out like the destination's pixels so that the blend
// treats them as flat runs of bytes. Samples are stored as 4-byte words
// whose fourth byte is zero: 3-byte runs need one spare byte at the end, and
// in 4-byte runs the fourth channel has no coverage.
struct SampleRuns {
    uint8_t* colour;
    uint8_t* mask;
    int pixelBytes;
};

// Samples the span [xFirst, xLast] of the destination row with the given
// v sin t and v cos t into the runs; pixels whose point falls outside the
// picture get no coverage.
using RowSampler = void (*)(const Picture& picture, const Turn& turn, double vSin, double vCos,
                            int xFirst, int xLast, SampleRuns out);

// The sampler of an available path for this picture; pictures too large for
// the vector samplers' index arithmetic get the SSE2 one instead.
RowSampler SamplerFor(SamplingPath path, const Picture& picture);

}  // namespace pixel_detail
