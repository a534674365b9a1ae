#pragma once
// Shared helpers of the text renderer tests: a GUI application for the
// font database, plain frames, and ink found by comparing with the frame
// before drawing.

#include <QImage>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "layers/TextLayer.h"

// Glyph outlines come from the platform's font database, which needs a GUI
// application (offscreen is enough). Made once, before the first test.
void EnsureGuiApplication();

inline QImage Uniform(int width, int height, QRgb colour) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(colour);
    return frame;
}

inline QImage Noise(int width, int height, uint32_t seed) {
    QImage frame(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.setPixel(x, y, qRgb(any(rng), any(rng), any(rng)));
    return frame;
}

// True when the pixel moved more than `threshold` from the original in some
// channel; false outside the frame.
inline bool Inked(const QImage& drawn, const QImage& original, int x, int y, int threshold = 64) {
    if (!drawn.valid(x, y)) return false;
    const QRgb a = drawn.pixel(x, y), b = original.pixel(x, y);
    return std::abs(qRed(a) - qRed(b)) > threshold || std::abs(qGreen(a) - qGreen(b)) > threshold ||
           std::abs(qBlue(a) - qBlue(b)) > threshold;
}

// The box of all inked pixels (empty when none).
inline QRect InkBox(const QImage& drawn, const QImage& original, int threshold = 64) {
    QRect box;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (Inked(drawn, original, x, y, threshold)) box |= QRect(x, y, 1, 1);
    return box;
}

// A left-aligned layer in "Arial", black on the frames the tests use unless
// they say otherwise.
inline std::unique_ptr<TTextLayer> MakeLayer(QStringList lines, int fontSize = 48) {
    auto layer = std::make_unique<TTextLayer>(std::move(lines));
    layer->State.FontName = "Arial";
    layer->State.FontSize = fontSize;
    layer->State.TextColor = MakeColor(0, 0, 0);
    return layer;
}

// The layer drawn once onto a copy of `frame`.
inline QImage Rendered(TTextLayer& layer, const QImage& frame, int64_t time = 0,
                       uint8_t forOutput = 1) {
    QImage out = frame.copy();
    layer.Render(out, forOutput, time);
    return out;
}
