/*
 * Makes a 78×58 thumbnail. The picture is fitted into that box at the aspect of its shown size,
 * never enlarged, shrunk with a separable Bell filter and centred on black. Taps computes the
 * weights for each axis once. BellResize applies them horizontally into a floating-point buffer,
 * then vertically, and rounds to 0..255 only at the end.
 */
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "conversion/Probe.h"

namespace {

constexpr int kThumbWidth = 78;
constexpr int kThumbHeight = 58;

// The Bell (quadratic B-spline) kernel, support 1.5.
double Bell(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    // Both pieces give 0.5 at |x| = 0.5, so the kernel is continuous, and it is 0 from 1.5
    // outwards.
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0;
}

struct Tap {
    int first = 0;
    std::vector<double> weights;
};

// Weights of every destination sample over the source samples: the kernel
// is widened by the shrink factor so that every source pixel contributes.
std::vector<Tap> Taps(int source, int destination) {
    const double scale = static_cast<double>(destination) / source;
    // When shrinking, the reach widens to 1.5/scale source pixels and the kernel is stretched by
    // scale to match; enlarging keeps the plain kernel. Example: 1920 to 78 gives scale 0.040625
    // and a reach of about 37 source pixels on each side.
    const double width = scale < 1 ? 1.5 / scale : 1.5;
    const double stretch = scale < 1 ? scale : 1.0;
    std::vector<Tap> taps(static_cast<size_t>(destination));
    for (int d = 0; d < destination; ++d) {
        // The destination pixel's centre mapped into source coordinates. In that example, d = 0
        // lands at about 11.8.
        const double centre = (d + 0.5) / scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::floor(centre - width)));
        const int hi = std::min(source - 1, static_cast<int>(std::ceil(centre + width)));
        Tap& tap = taps[static_cast<size_t>(d)];
        tap.first = lo;
        double sum = 0;
        for (int s = lo; s <= hi; ++s) {
            tap.weights.push_back(Bell((s - centre) * stretch));
            sum += tap.weights.back();
        }
        // Renormalising after clipping at the image edges keeps each tap's weights summing to 1,
        // so border pixels keep their brightness. A zero sum is left undivided.
        for (double& w : tap.weights) w /= sum > 0 ? sum : 1;
    }
    return taps;
}

QImage BellResize(const QImage& src, int width, int height) {
    const auto xs = Taps(src.width(), width);
    const auto ys = Taps(src.height(), height);
    // Horizontal pass into floating rows, then vertical.
    std::vector<double> mid(static_cast<size_t>(width) * src.height() * 3);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Tap& t = xs[static_cast<size_t>(x)];
            double r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const QRgb p = in[t.first + static_cast<int>(k)];
                r += t.weights[k] * qRed(p);
                g += t.weights[k] * qGreen(p);
                b += t.weights[k] * qBlue(p);
            }
            double* m = &mid[(static_cast<size_t>(y) * width + x) * 3];
            m[0] = r, m[1] = g, m[2] = b;
        }
    }
    QImage out(width, height, QImage::Format_RGB32);
    // Results are rounded only after both passes, then clamped into 0..255 before packing.
    const auto clamp = [](double v) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    };
    for (int y = 0; y < height; ++y) {
        const Tap& t = ys[static_cast<size_t>(y)];
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const double* m =
                    &mid[(static_cast<size_t>(t.first + static_cast<int>(k)) * width + x) * 3];
                r += t.weights[k] * m[0];
                g += t.weights[k] * m[1];
                b += t.weights[k] * m[2];
            }
            row[x] = qRgb(clamp(r), clamp(g), clamp(b));
        }
    }
    return out;
}

}  // namespace

QImage MakeThumbnail(const QImage& picture, QSize shown) {
    if (picture.isNull()) return {};
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    // An empty shown size falls back to the picture's own size.
    if (shown.isEmpty()) shown = src.size();
    // Example: a shown size of 1920×1080 gives scale min(1, 0.0406, 0.0537) = 0.040625. That makes
    // w = 78 and h = round(43.875) = 44, placed 7 rows down in the box.
    const double scale = std::min({1.0, static_cast<double>(kThumbWidth) / shown.width(),
                                   static_cast<double>(kThumbHeight) / shown.height()});
    const int w = std::clamp(static_cast<int>(std::lround(shown.width() * scale)), 1, kThumbWidth);
    const int h =
        std::clamp(static_cast<int>(std::lround(shown.height() * scale)), 1, kThumbHeight);
    // A picture already at the target size is used as is. Otherwise the source pixels are
    // resampled straight to w×h, so a picture whose own size differs from `shown` is stretched to
    // the shown aspect.
    const QImage shrunk = (w == src.width() && h == src.height()) ? src : BellResize(src, w, h);
    QImage thumb(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
    // The black fill shows as bars wherever the fitted image is narrower or shorter than the box.
    thumb.fill(Qt::black);
    QPainter(&thumb).drawImage((kThumbWidth - w) / 2, (kThumbHeight - h) / 2, shrunk);
    return thumb;
}
