#include <cstdint>
#include <cstring>
#include <vector>

#include "layers/pixel/PixelOps.h"

namespace {

constexpr int kOne = 32768;  // 1.0 in the 15-bit fixed point of positions and weights
constexpr int kShift = 15;

// A source one pixel wide has no right neighbour to mix with: each
// destination pixel repeats the source pixel of its row, rows chosen by
// plain proportional replication.
void ReplicateColumn(const WorkBitmap& source, WorkBitmap& destination) {
    const int width = destination.Width();
    const int height = destination.Height();
    for (int j = 0; j < height; ++j) {
        const int y = static_cast<int>(static_cast<int64_t>(j) * source.Height() / height);
        const uint8_t* in = source.Row(y);
        uint8_t* out = destination.Row(j);
        for (int i = 0; i < width; ++i, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

}  // namespace

void SmoothResize(const WorkBitmap& source, WorkBitmap& destination) {
    if (destination.IsEmpty() || source.IsEmpty()) return;
    const int sw = source.Width(), sh = source.Height();
    const int dw = destination.Width(), dh = destination.Height();
    if (sw == dw && sh == dh) {
        std::memcpy(destination.Bits(), source.Bits(), static_cast<size_t>(source.Stride()) * sh);
        return;
    }
    if (sw == 1) {
        ReplicateColumn(source, destination);
        return;
    }

    const int64_t stepX = static_cast<int64_t>(sw - 1) * kOne / dw;
    const int64_t stepY = static_cast<int64_t>(sh - 1) * kOne / dh;
    // The step rounds down, so the last sample stays left of the last source
    // column: x0 + 1 is always a valid column and needs no clamping.
    std::vector<int> offset(dw), fx(dw);
    for (int i = 0; i < dw; ++i) {
        const int64_t sx = i * stepX;
        offset[i] = static_cast<int>(sx >> kShift) * 3;
        fx[i] = static_cast<int>(sx & (kOne - 1));
    }

    std::vector<int> w00(dw), w10(dw), w01(dw), w11(dw);
    for (int j = 0; j < dh; ++j) {
        const int64_t sy = j * stepY;
        const int y0 = static_cast<int>(sy >> kShift);
        const int fy = static_cast<int>(sy & (kOne - 1));
        const uint8_t* row0 = source.Row(y0);
        // Only a one-row source samples at its last row.
        const uint8_t* row1 = y0 + 1 < sh ? source.Row(y0 + 1) : row0;
        for (int i = 0; i < dw; ++i) {
            w10[i] = (fx[i] * (kOne - fy)) >> kShift;
            w00[i] = kOne - fy - w10[i];
            w11[i] = (fx[i] * fy) >> kShift;
            w01[i] = fy - w11[i];
        }
        uint8_t* out = destination.Row(j);
        for (int i = 0; i < dw; ++i, out += 3) {
            const uint8_t* p = row0 + offset[i];
            const uint8_t* q = row1 + offset[i];
            for (int k = 0; k < 3; ++k) {
                out[k] = static_cast<uint8_t>(
                    (p[k] * w00[i] + p[k + 3] * w10[i] + q[k] * w01[i] + q[k + 3] * w11[i]) >>
                    kShift);
            }
        }
    }
}
