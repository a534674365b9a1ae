#include "media/UprightFrame.h"

#include "media/FrameConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A quarter turn reads columns and writes rows. Working in square blocks
// keeps the source rows a block reads from in the cache until the block's
// columns are done: 64 rows of 64 pixels are 16 KB.
constexpr int kTile = 64;

int CounterClockwiseQuarters(int rotation) {
    const long quarters = std::lround(rotation / 90.0);
    return static_cast<int>((quarters % 4 + 4) % 4);
}

// Padded like the decoder's frames: the encoder's colour conversion reads
// whole blocks of pixels, past the end of a packed image's last row.
QImage NewTurned(int w, int h, QImage::Format format) {
    QImage turned = media::NewRgbFrame(w, h);
    if (!turned.isNull() && format != QImage::Format_RGB32) turned.reinterpretAsFormat(format);
    return turned;
}

QImage HalfTurn(const QImage& picture) {
    const int w = picture.width();
    const int h = picture.height();
    QImage turned = NewTurned(w, h, picture.format());
    if (turned.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(turned.scanLine(h - 1 - y));
        // An indexed loop: the vectoriser reverses it, std::reverse_copy it leaves alone.
        for (int x = 0; x < w; ++x) to[w - 1 - x] = from[x];
    }
    return turned;
}

// Turned counter-clockwise, row r of the result is column w - 1 - r of the
// picture read downwards; turned clockwise, it is column r read upwards.
QImage QuarterTurn(const QImage& picture, bool counterClockwise) {
    const int w = picture.width();
    const int h = picture.height();
    QImage turned = NewTurned(h, w, picture.format());
    if (turned.isNull()) return {};
    const qsizetype sourceStride = picture.bytesPerLine();
    const qsizetype step = counterClockwise ? sourceStride : -sourceStride;
    const uchar* firstRow = picture.constBits() + (counterClockwise ? 0 : (h - 1) * sourceStride);
    uchar* target = turned.bits();
    const qsizetype targetStride = turned.bytesPerLine();
    for (int top = 0; top < w; top += kTile) {
        const int bottom = std::min(top + kTile, w);
        for (int left = 0; left < h; left += kTile) {
            const int right = std::min(left + kTile, h);
            for (int r = top; r < bottom; ++r) {
                auto* row = reinterpret_cast<uint32_t*>(target + r * targetStride);
                const int column = counterClockwise ? w - 1 - r : r;
                const uchar* from = firstRow + static_cast<qsizetype>(column) * 4 + left * step;
                for (int c = left; c < right; ++c, from += step)
                    row[c] = *reinterpret_cast<const uint32_t*>(from);
            }
        }
    }
    return turned;
}

}  // namespace

QImage UprightFrame(const QImage& decoded, int rotation) {
    if (decoded.isNull()) return {};
    const QImage picture =
        decoded.depth() == 32 ? decoded : decoded.convertToFormat(QImage::Format_RGB32);
    switch (CounterClockwiseQuarters(rotation)) {
        case 1:
            return QuarterTurn(picture, true);
        case 2:
            return HalfTurn(picture);
        case 3:
            return QuarterTurn(picture, false);
        default:
            return picture;
    }
}

bool QuarterTurned(int rotation) {
    return CounterClockwiseQuarters(rotation) % 2 != 0;
}

QSize UprightSize(const QSize& coded, int rotation) {
    return QuarterTurned(rotation) ? coded.transposed() : coded;
}

QSize DisplaySize(const QSize& upright, int rotation, int sampleAspectNum, int sampleAspectDen) {
    const double aspect = sampleAspectNum > 0 && sampleAspectDen > 0
                              ? static_cast<double>(sampleAspectNum) / sampleAspectDen
                              : 1.0;
    double width = upright.width();
    double height = upright.height();
    if (QuarterTurned(rotation))
        height *= aspect;
    else
        width *= aspect;
    return {std::max(1, static_cast<int>(std::lround(width))),
            std::max(1, static_cast<int>(std::lround(height)))};
}
