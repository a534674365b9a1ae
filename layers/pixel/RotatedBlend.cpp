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

// Destination rows are sampled a band at a time.
constexpr int kBand = 128;

// The samples of a band of destination rows laid out as a frame's pixels,
// four bytes each, before they are packed.
struct Band {
    int top = 0, width = 0;
    std::vector<uint8_t> colour, mask;

    Band(int rows, int w)
        : width(w), colour(4 * static_cast<size_t>(rows) * w), mask(colour.size()) {}
    size_t At(int row, int x) const {
        return 4 * (static_cast<size_t>(row - top) * width + static_cast<size_t>(x));
    }
};

struct Sampling {
    const Turn& turn;
    std::vector<RowSpan> spans;  // of every destination row
};

Sampling SpansOf(const Picture& picture, QSize size, const Turn& turn) {
    Sampling sampling{turn, std::vector<RowSpan>(static_cast<size_t>(size.height()))};
    const Rows destination(size);
    for (int row = 0; row < size.height(); ++row)
        sampling.spans[row] = SpanOf(picture, destination, turn, row);
    return sampling;
}

// Samples the columns [x0, x1] of the band's rows [y0, y1].
void SampleBlock(Band& band, const Picture& picture, const Sampling& sampling, int x0, int x1,
                 int y0, int y1) {
    const RowSampler sampleRow = SamplerFor(FastestPath(), picture);
    for (int row = y0; row <= y1; ++row) {
        const RowSpan& span = sampling.spans[row];
        const int first = std::max(span.first, x0), last = std::min(span.last, x1);
        if (first > last) continue;
        sampleRow(
            picture, sampling.turn, span.vSin, span.vCos, first, last,
            {band.colour.data() + band.At(row, first), band.mask.data() + band.At(row, first), 4});
    }
}

// Keeps the covered pixels of the band's rows [top, bottom]: pixels of no
// coverage leave a frame as it is whatever the mode, so only runs of
// covered pixels are kept, the colour laid out as the frame's pixels and
// the coverage in one byte (grey) or so too.
void Pack(TurnedSamples& samples, const Band& band, const Sampling& sampling, int top, int bottom) {
    const int maskBytes = samples.greyMask ? 1 : 4;
    for (int row = top; row <= bottom; ++row) {
        TurnedSamples::Row& r = samples.rows[row];
        r.firstRun = samples.runs.size();
        const RowSpan& span = sampling.spans[row];
        int x = span.first;
        while (x <= span.last) {
            auto covered = [&](int column) {
                uint32_t word;
                std::memcpy(&word, band.mask.data() + band.At(row, column), 4);
                return word != 0;
            };
            if (!covered(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= span.last && covered(x)) ++x;
            const size_t pixels = samples.colour.size() / 4;
            samples.runs.push_back({start, x - start, pixels});
            samples.colour.insert(samples.colour.end(), band.colour.data() + band.At(row, start),
                                  band.colour.data() + band.At(row, x));
            for (int column = start; column < x; ++column) {
                const uint8_t* m = band.mask.data() + band.At(row, column);
                samples.mask.insert(samples.mask.end(), m, m + maskBytes);
            }
        }
        r.runs = samples.runs.size() - r.firstRun;
    }
}

TurnedSamples Start(QSize size, bool greyMask) {
    TurnedSamples samples;
    samples.size = size;
    samples.greyMask = greyMask;
    samples.rows.resize(static_cast<size_t>(size.height()));
    return samples;
}

void Finish(TurnedSamples& samples) {
    samples.runs.shrink_to_fit();
    samples.colour.shrink_to_fit();
    samples.mask.shrink_to_fit();
}

}  // namespace

TurnedSamples SampleTurned(const WorkBitmap& colour, const WorkBitmap& mask, QSize size,
                           Placement placement, double angle, int x, int y) {
    if (colour.IsEmpty() || mask.IsEmpty() || size.isEmpty() || !std::isfinite(angle)) return {};
    const Picture picture(colour, mask);
    const Turn turn = TurnOf(picture, Rows(size), placement, angle, x, y);
    const Sampling sampling = SpansOf(picture, size, turn);
    TurnedSamples samples = Start(size, IsGrey(mask));
    Band band(std::min(kBand, size.height()), size.width());
    for (int y0 = 0; y0 < size.height(); y0 += kBand) {
        const int y1 = std::min(y0 + kBand, size.height()) - 1;
        band.top = y0;
        SampleBlock(band, picture, sampling, 0, size.width() - 1, y0, y1);
        Pack(samples, band, sampling, y0, y1);
    }
    Finish(samples);
    return samples;
}

TurnedSamples SampleTurnedTiles(const WorkBitmap& tileColour, const WorkBitmap& tileMask, int gap,
                                QSize plane, QSize size, double angle, int cx, int cy) {
    if (tileColour.IsEmpty() || tileMask.IsEmpty() || plane.isEmpty() || size.isEmpty() ||
        !std::isfinite(angle))
        return {};
    // Mapped as the whole plane; the spans and the turn need only its size.
    const Picture whole(tileColour, tileMask, 0, 0, plane.width(), plane.height());
    const Turn turn = TurnOf(whole, Rows(size), Placement::Centred, angle, cx, cy);
    const Sampling sampling = SpansOf(whole, size, turn);
    TurnedSamples samples = Start(size, IsGrey(tileMask));
    const double t = -angle * std::numbers::pi / 180;
    const double cosT = std::cos(t), sinT = std::sin(t);
    // Blocks of the destination, each sampling a small part of the plane
    // laid just for it: the whole plane is never held.
    Band band(std::min(kBand, size.height()), size.width());
    WorkBitmap colour, mask;
    for (int y0 = 0; y0 < size.height(); y0 += kBand) {
        const int y1 = std::min(y0 + kBand, size.height()) - 1;
        band.top = y0;
        for (int x0 = 0; x0 < size.width(); x0 += kBand) {
            const int x1 = std::min(x0 + kBand, size.width()) - 1;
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
            SampleBlock(
                band, Picture(colour, mask, part.left(), part.top(), plane.width(), plane.height()),
                sampling, x0, x1, y0, y1);
        }
        Pack(samples, band, sampling, y0, y1);
    }
    Finish(samples);
    return samples;
}

TurnedSamples SampleStraight(const WorkBitmap& colour, const WorkBitmap& mask, const QRect& part) {
    const QRect inside = part.intersected(QRect(0, 0, std::min(colour.Width(), mask.Width()),
                                                std::min(colour.Height(), mask.Height())));
    if (inside != part || part.isEmpty()) return {};
    TurnedSamples samples = Start(part.size(), IsGrey(mask));
    for (int row = 0; row < part.height(); ++row) {
        TurnedSamples::Row& r = samples.rows[row];
        r.firstRun = samples.runs.size();
        const uint8_t* c = colour.Row(part.top() + row) + 3 * part.left();
        const uint8_t* m = mask.Row(part.top() + row) + 3 * part.left();
        auto covered = [&](int x) { return (m[3 * x] | m[3 * x + 1] | m[3 * x + 2]) != 0; };
        int x = 0;
        while (x < part.width()) {
            if (!covered(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < part.width() && covered(x)) ++x;
            samples.runs.push_back({start, x - start, samples.colour.size() / 4});
            for (int i = start; i < x; ++i) {
                samples.colour.insert(samples.colour.end(), c + 3 * i, c + 3 * i + 3);
                samples.colour.push_back(0);
                if (samples.greyMask) {
                    samples.mask.push_back(m[3 * i]);
                } else {
                    samples.mask.insert(samples.mask.end(), m + 3 * i, m + 3 * i + 3);
                    samples.mask.push_back(0);
                }
            }
        }
        r.runs = samples.runs.size() - r.firstRun;
    }
    Finish(samples);
    return samples;
}

void BlendTurned(const TurnedSamples& samples, QImage& frame, QPoint at, BlendMode mode,
                 int opacity) {
    if (frame.format() != QImage::Format_RGB32 || samples.rows.empty()) return;
    const int transparency = 255 - ClampOpacity(opacity);
    const int rows = std::min<int>(static_cast<int>(samples.rows.size()), frame.height() - at.y());
    std::vector<uint32_t> greyRun(static_cast<size_t>(samples.size.width()));
    WithMode(mode, [&]<BlendMode M>() {
        for (int y = std::max(0, -at.y()); y < rows; ++y) {
            const TurnedSamples::Row& r = samples.rows[y];
            uint8_t* line = frame.scanLine(at.y() + y) + 4 * at.x();
            for (size_t k = r.firstRun; k < r.firstRun + r.runs; ++k) {
                const TurnedSamples::Run& run = samples.runs[k];
                const size_t count = static_cast<size_t>(run.length);
                const uint8_t* mask = samples.mask.data() + 4 * run.offset;
                if (samples.greyMask) {
                    // The grey coverage spread over the three channels, the
                    // fourth uncovered.
                    const uint8_t* grey = samples.mask.data() + run.offset;
                    for (size_t i = 0; i < count; ++i) greyRun[i] = grey[i] * 0x010101u;
                    mask = reinterpret_cast<const uint8_t*>(greyRun.data());
                }
                BlendRun<M>(samples.colour.data() + 4 * run.offset, mask, line + 4 * run.x,
                            static_cast<int>(4 * count), transparency);
            }
        }
    });
}
