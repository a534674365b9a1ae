#include "layers/image/ImageGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "layers/Geometry.h"

namespace {

// Placement turns use pi to seven places, like PointAngle, so that corners
// land on the same pixels as the directions they were measured with.
constexpr double kPlacementPi = 3.1415926;

double Radians(double degrees) {
    return degrees * kPlacementPi / 180.0;
}

// Sizes and positions far beyond any frame are clamped instead of
// overflowing.
constexpr int64_t kMaxExtent = int64_t{1} << 29;

int Clamped(int64_t v) {
    return static_cast<int>(std::clamp(v, -kMaxExtent, kMaxExtent));
}

int ClampedSide(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 1, kMaxExtent));
}

}  // namespace

QPoint ImageAnchor(QSize frame, double posX, double posY) {
    return {Clamped(RoundToInt(frame.width() * posX / 100.0)),
            Clamped(RoundToInt(frame.height() * posY / 100.0))};
}

double PercentFactor(int32_t percent) {
    const double p = percent;
    if (percent <= 100) return p / 100.0;
    return (p * ((p - 100.0) / 100.0) + p) / 100.0;
}

QSize DrawnImageSize(const TMyImage_LAYER& state, int frameWidth, QSize natural) {
    int64_t width, height;
    if (state.AutoSize) {
        width = RoundToInt(frameWidth * state.AutoSizeRatio);
        const double proportion = static_cast<double>(natural.width()) / natural.height();
        height = RoundToInt(static_cast<double>(width) / proportion);
    } else if (state.WidthPercent == 100 && state.HeightPercent == 100) {
        return natural;
    } else {
        width = RoundToInt(PercentFactor(state.WidthPercent) * natural.width());
        height = RoundToInt(PercentFactor(state.HeightPercent) * natural.height());
    }
    return {ClampedSide(width), ClampedSide(height)};
}

std::optional<int> AnimationFrame(int64_t elapsed, int32_t frameDelay, int32_t frameCount,
                                  bool looping) {
    if (frameCount <= 0 || frameDelay <= 0) return std::nullopt;
    const double hundredths = static_cast<double>(std::max<int64_t>(elapsed, 0)) / 10000.0;
    const int64_t v = RoundToInt(hundredths / frameDelay);
    if (v / frameCount != 0 && !looping) return std::nullopt;
    return static_cast<int>(v % frameCount);
}

QPoint TurnedCorner(QPoint anchor, QSize size, int64_t angle) {
    const double px = anchor.x(), py = anchor.y();
    const double cx = size.width() / 2 + px, cy = size.height() / 2 + py;
    const double r = PointDistance(px, py, cx, cy);
    const double a = Radians(static_cast<double>(angle) + PointAngle(px, py, cx, cy));
    return {Clamped(RoundToInt(cx - r * std::sin(a))), Clamped(RoundToInt(cy - r * std::cos(a)))};
}

ImageBounds TurnedBounds(QPoint anchor, QSize size, int64_t angle) {
    const double px = anchor.x(), py = anchor.y();
    const double w = size.width(), h = size.height();
    const double cx = size.width() / 2 + px, cy = size.height() / 2 + py;
    const QPointF corners[] = {{px, py}, {px + w, py}, {px + w, py + h}, {px, py + h}};
    ImageBounds b;
    for (int k = 0; k < 4; ++k) {
        const double r = RoundHalfEven(PointDistance(cx, cy, corners[k].x(), corners[k].y()));
        const double q = RoundHalfEven(PointAngle(cx, cy, corners[k].x(), corners[k].y()));
        const double a = Radians(static_cast<double>(angle) + q);
        const int x = Clamped(static_cast<int64_t>(cx) + RoundToInt(r * std::sin(a)));
        const int y = Clamped(static_cast<int64_t>(cy) + RoundToInt(r * std::cos(a)));
        if (k == 0) b = {x, y, x, y};
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

QRect TurnedCover(QPoint corner, QSize size, double angle) {
    // The blend samples the picture at the pixel centre turned back by the
    // angle: pixel (X, Y) shows the picture where its centre, taken
    // relative to the corner and turned by t, lies in [0, w] x [0, h]. So
    // the covered centres are the picture's box turned by -t.
    const double t = -angle * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    const double w = size.width(), h = size.height();
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& [a, b] : {std::pair{w, 0.0}, {0.0, h}, {w, h}}) {
        const double x = a * c + b * s, y = -a * s + b * c;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Two pixels of margin cover the half-pixel centre offset and rounding
    // at the picture's edges with room to spare.
    constexpr double kMargin = 2;
    const int64_t left = static_cast<int64_t>(std::floor(corner.x() + minX - kMargin));
    const int64_t top = static_cast<int64_t>(std::floor(corner.y() + minY - kMargin));
    const int64_t right = static_cast<int64_t>(std::ceil(corner.x() + maxX + kMargin));
    const int64_t bottom = static_cast<int64_t>(std::ceil(corner.y() + maxY + kMargin));
    return QRect(QPoint(Clamped(left), Clamped(top)), QPoint(Clamped(right), Clamped(bottom)));
}
