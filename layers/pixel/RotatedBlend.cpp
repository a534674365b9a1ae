#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "layers/pixel/BlendMath.h"
#include "layers/pixel/PixelOps.h"
#include "layers/pixel/SamplingPath.h"
#include "layers/pixel/TurnedSampling.h"

// Each destination pixel is mapped back into the picture in double and the
// picture sampled there (TurnedSampling.cpp); the samples are then blended as
// in MaskedBlend.

using namespace pixel_detail;

namespace {

// Narrows [first, last] to the X of a row where slope X + intercept can lie
// in [low, high]. The caller's bounds carry a margin of a whole picture
// pixel, far beyond the rounding of the exact mapping, so no pixel the
// mapping puts inside the picture is cut off.
void Restrict(double slope, double intercept, double low, double high, double& first,
              double& last) {
    if (slope == 0) {
        if (intercept < low || intercept > high) last = first - 1;
        return;
    }
    double a = (low - intercept) / slope, b = (high - intercept) / slope;
    if (a > b) std::swap(a, b);
    first = std::max(first, a);
    last = std::min(last, b);
}

// The pixels a turned blend writes into: a WorkBitmap's 3-byte pixels, or a
// 32-bit frame's 4-byte ones, blended in place. Both keep blue, green, red
// in their first three bytes; the fourth byte of a frame pixel is met by a
// sample of no coverage and so keeps its value.
struct Rows {
    uint8_t* bits;
    ptrdiff_t stride;
    int width, height;
    int pixelBytes;

    explicit Rows(WorkBitmap& b)
        : bits(b.Bits()),
          stride(b.Stride()),
          width(b.Width()),
          height(b.Height()),
          pixelBytes(WorkBitmap::kBytesPerPixel) {}
    explicit Rows(QImage& image)
        : bits(image.bits()),
          stride(image.bytesPerLine()),
          width(image.width()),
          height(image.height()),
          pixelBytes(4) {}

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    uint8_t* Row(int y) const { return bits + y * stride; }
};

struct RowSpan {
    int first, last;  // empty when first > last
    double vSin, vCos;
};

RowSpan SpanOf(const Picture& picture, const Rows& destination, const Turn& turn, int y) {
    RowSpan span;
    const double v = static_cast<double>(2 * (y - turn.cy) + 1);
    span.vSin = v * turn.sinT;
    span.vCos = v * turn.cosT;
    // sx and sy are affine in X along the row; i = round(sx) lies in the
    // picture only for sx in [-0.5, width - 0.5], likewise for sy.
    const double u0 = static_cast<double>(1 - 2 * turn.cx);
    const double sx0 = (u0 * turn.cosT - span.vSin - 1) / 2 + turn.offsetX;
    const double sy0 = (u0 * turn.sinT + span.vCos - 1) / 2 + turn.offsetY;
    double first = 0, last = destination.width - 1;
    Restrict(turn.cosT, sx0, -1.5, picture.width + 0.5, first, last);
    Restrict(turn.sinT, sy0, -1.5, picture.height + 0.5, first, last);
    if (first <= last) {
        span.first = static_cast<int>(std::ceil(first));
        span.last = static_cast<int>(std::floor(last));
    } else {
        span.first = 0;
        span.last = -1;
    }
    return span;
}

// Each row is done in two passes: the turned picture is sampled into a run
// of colour and coverage laid out like the destination's pixels, and that
// run is blended like a straight picture.
template <BlendMode M>
void TurnAndBlend(const Picture& picture, const Rows& destination, const Turn& turn, int opacity,
                  RowSampler sampleRow) {
    const int transparency = 255 - ClampOpacity(opacity);
    const int bytes = destination.pixelBytes;
    // One spare byte: samples are stored as 4-byte words.
    std::vector<uint8_t> colourRun(bytes * static_cast<size_t>(destination.width) + 1);
    std::vector<uint8_t> maskRun(colourRun.size());
    for (int y = 0; y < destination.height; ++y) {
        const RowSpan span = SpanOf(picture, destination, turn, y);
        if (span.first > span.last) continue;
        sampleRow(picture, turn, span.vSin, span.vCos, span.first, span.last,
                  {colourRun.data(), maskRun.data(), bytes});
        BlendRun<M>(static_cast<const uint8_t*>(colourRun.data()), maskRun.data(),
                    destination.Row(y) + bytes * span.first, bytes * (span.last - span.first + 1),
                    transparency);
    }
}

// The fastest path this processor runs, decided once.
SamplingPath FastestPath() {
    static const SamplingPath path = IsAvailable(SamplingPath::Avx512) ? SamplingPath::Avx512
                                     : IsAvailable(SamplingPath::Avx2) ? SamplingPath::Avx2
                                     : IsAvailable(SamplingPath::Sse2) ? SamplingPath::Sse2
                                                                       : SamplingPath::Exact;
    return path;
}

void TurnInto(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
              const Rows& destination, BlendMode mode, Placement placement, double angle,
              int opacity, int x, int y) {
    if (colour.IsEmpty() || mask.IsEmpty() || destination.IsEmpty() || !std::isfinite(angle))
        return;
    const Picture picture(colour, mask);
    // Corner placement: the picture's corner at (x, y), turned about it.
    int64_t gx = x, gy = y;
    if (placement == Placement::Centred) {
        // Picture centred on the destination; the division truncates.
        gx = (destination.width - picture.width) / 2;
        gy = (destination.height - picture.height) / 2;
    }
    // A positive angle turns the picture clockwise on the screen (y down),
    // so destination pixels are mapped back by the opposite turn.
    const double t = -angle * std::numbers::pi / 180;
    const Turn turn{
        std::cos(t), std::sin(t), x, y, static_cast<double>(x - gx), static_cast<double>(y - gy)};
    const RowSampler sampleRow = SamplerFor(path, picture);
    WithMode(mode, [&]<BlendMode M>() {
        TurnAndBlend<M>(picture, destination, turn, opacity, sampleRow);
    });
}

}  // namespace

namespace pixel_detail {

void RotatedModeBlendUsing(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
                           WorkBitmap& destination, BlendMode mode, Placement placement,
                           double angle, int opacity, int x, int y) {
    TurnInto(path, colour, mask, Rows(destination), mode, placement, angle, opacity, x, y);
}

void RotatedModeBlendUsing(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
                           QImage& frame, BlendMode mode, Placement placement, double angle,
                           int opacity, int x, int y) {
    if (frame.isNull()) return;
    if (frame.format() == QImage::Format_RGB32) {
        TurnInto(path, colour, mask, Rows(frame), mode, placement, angle, opacity, x, y);
        return;
    }
    // Other formats go through a 24-bit copy, which CopyTo writes back
    // (with an opaque alpha in every 32-bit pixel).
    WorkBitmap copy(frame);
    TurnInto(path, colour, mask, Rows(copy), mode, placement, angle, opacity, x, y);
    copy.CopyTo(frame);
}

}  // namespace pixel_detail

void RotatedMaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                        double angle, int opacity, int cx, int cy) {
    RotatedModeBlend(colour, mask, destination, BlendMode::Normal, Placement::Centred, angle,
                     opacity, cx, cy);
}

void RotatedMaskedBlend(const WorkBitmap& colour, const WorkBitmap& mask, QImage& frame,
                        double angle, int opacity, int cx, int cy) {
    RotatedModeBlend(colour, mask, frame, BlendMode::Normal, Placement::Centred, angle, opacity, cx,
                     cy);
}

void RotatedModeBlend(const WorkBitmap& colour, const WorkBitmap& mask, WorkBitmap& destination,
                      BlendMode mode, Placement placement, double angle, int opacity, int x,
                      int y) {
    RotatedModeBlendUsing(FastestPath(), colour, mask, destination, mode, placement, angle, opacity,
                          x, y);
}

void RotatedModeBlend(const WorkBitmap& colour, const WorkBitmap& mask, QImage& frame,
                      BlendMode mode, Placement placement, double angle, int opacity, int x,
                      int y) {
    RotatedModeBlendUsing(FastestPath(), colour, mask, frame, mode, placement, angle, opacity, x,
                          y);
}
