#pragma once
// Internal to the pixel operations: the ways the turned blends can evaluate
// their bilinear samples. Every path gives the same bytes; the public
// functions take the fastest one the processor runs, and tests compare each
// available path with the defining arithmetic.

#include "layers/pixel/PixelOps.h"

namespace pixel_detail {

enum class SamplingPath {
    Exact,   // double arithmetic throughout
    Sse2,    // float vectors of any x86-64, double where a result nears a half
    Avx2,    // the same with 8-lane vectors
    Avx512,  // and with 16-lane vectors, two pixels at a time
};

bool IsAvailable(SamplingPath path);

// RotatedModeBlend with a chosen path, which must be available.
void RotatedModeBlendUsing(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
                           WorkBitmap& destination, BlendMode mode, Placement placement,
                           double angle, int opacity, int x, int y);
// The same onto a frame, as the public frame overload does it.
void RotatedModeBlendUsing(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
                           QImage& frame, BlendMode mode, Placement placement, double angle,
                           int opacity, int x, int y);

}  // namespace pixel_detail
