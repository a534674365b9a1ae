#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
    // A destination known by its size only, whose samples are kept.
    explicit Rows(QSize size)
        : bits(nullptr), stride(0), width(size.width()), height(size.height()), pixelBytes(4) {}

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

// The turn TurnInto maps the destination's pixels by.
Turn TurnOf(const Picture& picture, const Rows& destination, Placement placement, double angle,
            int x, int y) {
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
    return {
        std::cos(t), std::sin(t), x, y, static_cast<double>(x - gx), static_cast<double>(y - gy)};
}

void TurnInto(SamplingPath path, const WorkBitmap& colour, const WorkBitmap& mask,
              const Rows& destination, BlendMode mode, Placement placement, double angle,
              int opacity, int x, int y) {
    if (colour.IsEmpty() || mask.IsEmpty() || destination.IsEmpty() || !std::isfinite(angle))
        return;
    const Picture picture(colour, mask);
    const Turn turn = TurnOf(picture, destination, placement, angle, x, y);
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

namespace {

// Whether every pixel of the mask has equal channels, so that its samples
// do too and one byte a pixel keeps them.
bool IsGrey(const WorkBitmap& mask) {
    for (int y = 0; y < mask.Height(); ++y) {
        const uint8_t* p = mask.Row(y);
        for (int x = 0; x < mask.Width(); ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// The spans of every destination row and the room for their samples.
TurnedSamples PlanSamples(const Picture& picture, QSize size, const Turn& turn, bool greyMask,
                          std::vector<RowSpan>& spans) {
    TurnedSamples samples;
    samples.size = size;
    samples.greyMask = greyMask;
    const Rows destination(size);
    spans.resize(static_cast<size_t>(size.height()));
    samples.rows.resize(spans.size());
    size_t pixels = 0;
    for (int row = 0; row < size.height(); ++row) {
        spans[row] = SpanOf(picture, destination, turn, row);
        TurnedSamples::Row& r = samples.rows[row];
        r.offset = pixels;
        if (spans[row].first > spans[row].last) continue;
        r.first = spans[row].first;
        r.last = spans[row].last;
        pixels += static_cast<size_t>(r.last - r.first + 1);
    }
    samples.colour.resize(3 * pixels);
    samples.mask.resize((greyMask ? 1 : 3) * pixels);
    return samples;
}

// Samples the columns [x0, x1] of rows [y0, y1] and packs them into their
// places: three bytes a pixel, or one for a grey mask.
void SampleBlock(TurnedSamples& samples, const Picture& picture, const Turn& turn,
                 const std::vector<RowSpan>& spans, RowSampler sampleRow, int x0, int x1, int y0,
                 int y1, std::vector<uint8_t>& colourRun, std::vector<uint8_t>& maskRun) {
    for (int row = y0; row <= y1; ++row) {
        const TurnedSamples::Row& r = samples.rows[row];
        const int first = std::max(r.first, x0), last = std::min(r.last, x1);
        if (first > last) continue;
        const size_t count = static_cast<size_t>(last - first + 1);
        colourRun.resize(4 * count + 4);
        maskRun.resize(colourRun.size());
        sampleRow(picture, turn, spans[row].vSin, spans[row].vCos, first, last,
                  {colourRun.data(), maskRun.data(), 4});
        const size_t at = r.offset + static_cast<size_t>(first - r.first);
        uint8_t* colour = samples.colour.data() + 3 * at;
        uint8_t* mask = samples.mask.data() + (samples.greyMask ? 1 : 3) * at;
        for (size_t k = 0; k < count; ++k) {
            std::memcpy(colour + 3 * k, colourRun.data() + 4 * k, 3);
            if (samples.greyMask)
                mask[k] = maskRun[4 * k];
            else
                std::memcpy(mask + 3 * k, maskRun.data() + 4 * k, 3);
        }
    }
}

}  // namespace

TurnedSamples SampleTurned(const WorkBitmap& colour, const WorkBitmap& mask, QSize size,
                           Placement placement, double angle, int x, int y) {
    if (colour.IsEmpty() || mask.IsEmpty() || size.isEmpty() || !std::isfinite(angle)) return {};
    const Picture picture(colour, mask);
    const Turn turn = TurnOf(picture, Rows(size), placement, angle, x, y);
    std::vector<RowSpan> spans;
    TurnedSamples samples = PlanSamples(picture, size, turn, IsGrey(mask), spans);
    std::vector<uint8_t> colourRun, maskRun;
    SampleBlock(samples, picture, turn, spans, SamplerFor(FastestPath(), picture), 0,
                size.width() - 1, 0, size.height() - 1, colourRun, maskRun);
    return samples;
}

TurnedSamples SampleTurnedTiles(const WorkBitmap& tileColour, const WorkBitmap& tileMask, int gap,
                                QSize plane, QSize size, double angle, int cx, int cy) {
    if (tileColour.IsEmpty() || tileMask.IsEmpty() || plane.isEmpty() || size.isEmpty() ||
        !std::isfinite(angle))
        return {};
    // Mapped as the whole plane; the spans and the turn need only its size.
    const WorkBitmap none;
    const Picture whole(tileColour, tileMask, 0, 0, plane.width(), plane.height());
    const Turn turn = TurnOf(whole, Rows(size), Placement::Centred, angle, cx, cy);
    std::vector<RowSpan> spans;
    TurnedSamples samples = PlanSamples(whole, size, turn, IsGrey(tileMask), spans);
    const double t = -angle * std::numbers::pi / 180;
    const double cosT = std::cos(t), sinT = std::sin(t);
    // Blocks of the destination, each sampling a small part of the plane
    // laid just for it: the whole plane is never held.
    constexpr int kBlock = 128;
    std::vector<uint8_t> colourRun, maskRun;
    WorkBitmap colour, mask;
    for (int y0 = 0; y0 < size.height(); y0 += kBlock) {
        const int y1 = std::min(y0 + kBlock, size.height()) - 1;
        for (int x0 = 0; x0 < size.width(); x0 += kBlock) {
            const int x1 = std::min(x0 + kBlock, size.width()) - 1;
            double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
            for (const int px : {x0, x1}) {
                for (const int py : {y0, y1}) {
                    const double u = 2.0 * (px - cx) + 1, v = 2.0 * (py - cy) + 1;
                    const double sx = (u * cosT - v * sinT - 1) / 2 + turn.offsetX;
                    const double sy = (u * sinT + v * cosT - 1) / 2 + turn.offsetY;
                    left = std::min(left, sx);
                    right = std::max(right, sx);
                    top = std::min(top, sy);
                    bottom = std::max(bottom, sy);
                }
            }
            // Bilinear samples read the next pixel each way; a few more
            // leave room for rounding and the samplers' wide loads.
            constexpr double kMargin = 4;
            const QRect part =
                QRect(QPoint(static_cast<int>(std::floor(std::max(left - kMargin, -1.0))),
                             static_cast<int>(std::floor(std::max(top - kMargin, -1.0)))),
                      QPoint(static_cast<int>(std::ceil(std::min(right + kMargin, 1e9))),
                             static_cast<int>(std::ceil(std::min(bottom + kMargin, 1e9)))))
                    .intersected(QRect(QPoint(0, 0), plane));
            if (part.isEmpty()) continue;
            if (colour.Width() != part.width() || colour.Height() != part.height()) {
                colour = WorkBitmap(part.width(), part.height());
                mask = WorkBitmap(part.width(), part.height());
            } else {
                std::memset(colour.Bits(), 0, static_cast<size_t>(colour.Stride()) * part.height());
                std::memset(mask.Bits(), 0, static_cast<size_t>(mask.Stride()) * part.height());
            }
            TileFillPart(tileColour, colour, gap, plane, part.topLeft());
            TileFillPart(tileMask, mask, gap, plane, part.topLeft());
            const Picture picture(colour, mask, part.left(), part.top(), plane.width(),
                                  plane.height());
            SampleBlock(samples, picture, turn, spans, SamplerFor(FastestPath(), picture), x0, x1,
                        y0, y1, colourRun, maskRun);
        }
    }
    (void)none;
    return samples;
}

void BlendTurned(const TurnedSamples& samples, QImage& frame, QPoint at, BlendMode mode,
                 int opacity) {
    if (frame.format() != QImage::Format_RGB32 || samples.rows.empty()) return;
    const int transparency = 255 - ClampOpacity(opacity);
    const int rows = std::min<int>(static_cast<int>(samples.rows.size()), frame.height() - at.y());
    std::vector<uint8_t> colourRun(4 * static_cast<size_t>(samples.size.width()));
    std::vector<uint8_t> maskRun(colourRun.size());
    WithMode(mode, [&]<BlendMode M>() {
        for (int y = std::max(0, -at.y()); y < rows; ++y) {
            const TurnedSamples::Row& r = samples.rows[y];
            if (r.first > r.last) continue;
            // Laid out as the frame's pixels again, fourth bytes uncovered.
            const size_t count = static_cast<size_t>(r.last - r.first + 1);
            const uint8_t* colour = samples.colour.data() + 3 * r.offset;
            for (size_t k = 0; k < count; ++k) {
                std::memcpy(&colourRun[4 * k], colour + 3 * k, 3);
                colourRun[4 * k + 3] = 0;
            }
            if (samples.greyMask) {
                const uint8_t* mask = samples.mask.data() + r.offset;
                for (size_t k = 0; k < count; ++k) {
                    const uint32_t grey = mask[k] * 0x010101u;
                    std::memcpy(&maskRun[4 * k], &grey, 4);
                }
            } else {
                const uint8_t* mask = samples.mask.data() + 3 * r.offset;
                for (size_t k = 0; k < count; ++k) {
                    std::memcpy(&maskRun[4 * k], mask + 3 * k, 3);
                    maskRun[4 * k + 3] = 0;
                }
            }
            BlendRun<M>(static_cast<const uint8_t*>(colourRun.data()), maskRun.data(),
                        frame.scanLine(at.y() + y) + 4 * (at.x() + r.first),
                        static_cast<int>(4 * count), transparency);
        }
    });
}
