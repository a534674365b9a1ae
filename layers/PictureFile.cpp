/*
 * Turns picture files into the colour-over-white and mask pair that layers draw. Frames come
 * either from the shared decoded-frame cache or are decoded afresh, and SplitAlpha splits a
 * decoded image pixel by pixel.
 */
#include "layers/PictureFile.h"

#include <QFileInfo>
#include <QImage>

#include "layers/image/PictureFrameCache.h"
#include "layers/image/PictureSource.h"

PictureFrame SplitAlpha(const QImage& image) {
    const QImage argb = image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    PictureFrame frame;
    frame.picture = WorkBitmap(argb.width(), argb.height());
    frame.mask = WorkBitmap(argb.width(), argb.height());
    // Both bitmaps hold three bytes a pixel in blue, green, red order. The mask repeats alpha in
    // all three bytes.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uint8_t* c = frame.picture.Row(y);
        uint8_t* m = frame.mask.Row(y);
        for (int x = 0; x < argb.width(); ++x, c += 3, m += 3) {
            const int a = qAlpha(in[x]);
            // Straight alpha over white, rounded.
            const auto over = [a](int v) {
                // The +127 rounds: v = 0 at a = 128 gives (32385 + 127) / 255 = 127.
                return static_cast<uint8_t>((v * a + 255 * (255 - a) + 127) / 255);
            };
            c[0] = over(qBlue(in[x]));
            c[1] = over(qGreen(in[x]));
            c[2] = over(qRed(in[x]));
            m[0] = m[1] = m[2] = static_cast<uint8_t>(a);
        }
    }
    return frame;
}

std::optional<PictureFrame> ReadPictureFrame(const QString& path, int index) {
    const auto frame = CachedPictureFrame(path, index);
    if (!frame) return std::nullopt;
    return *frame;
}

std::optional<PictureFrame> DecodePictureFrame(const QString& path, int index) {
    // Paths that are not regular files, such as folders, are turned away before any decoder is
    // opened.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    const auto source = PictureSource::Open(path);
    if (!source) return std::nullopt;
    return ReadFrame(*source, index);
}
