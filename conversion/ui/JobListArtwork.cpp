/*
 * Paints the job list's pictures in code rather than loading them: a vertical gradient for the
 * list area, a rounded card for each row (plain or selected), and a grey shading image. The view
 * draws the cards over the background and then passes the result and the shading to
 * MultiplyPicture. That step reads raw 32-bit scanlines, so the background and the shading are
 * both built as RGB32 at the list's full size. The row picture is ARGB so that its corners stay
 * transparent.
 */
#include "conversion/ui/JobListArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "conversion/ui/JobListGeometry.h"

namespace {

// One accent colour serves both the selected card's outline and the selected thumbnail frame, so
// the two always match.
const QColor kAccent(0x2f, 0x6f, 0xd6);

}  // namespace

QImage JobListBackground() {
    QImage picture(kJobListWidth, kJobListHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, 0, kJobListHeight);
    fill.setColorAt(0, QColor(0xf4, 0xf6, 0xf9));
    fill.setColorAt(1, QColor(0xe9, 0xed, 0xf2));
    painter.fillRect(picture.rect(), fill);
    return picture;
}

QImage JobRowPicture(bool selected) {
    // Transparent round the card, so the list's background shows there.
    QImage picture(kJobPaintWidth, kJobRowPitch, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // A card per row, inset so that neighbouring rows read as separate; the
    // right gutter leaves room for the scroll bar.
    QPainterPath card;
    // Half-pixel origins put the 1-pixel antialiased outline on pixel centres, so it stays crisp.
    // The card spans x 4.5 to 418.5 (434 - 20 wide), which leaves a gutter of about 15 pixels on
    // the right. It spans y 3.5 to 77.5 (81 - 7 high).
    card.addRoundedRect(QRectF(4.5, 3.5, kJobPaintWidth - 20, kJobRowPitch - 7), 6, 6);
    if (selected) {
        QLinearGradient fill(0, 3, 0, kJobRowPitch - 3);
        fill.setColorAt(0, QColor(0xe3, 0xee, 0xff));
        fill.setColorAt(1, QColor(0xd3, 0xe3, 0xfc));
        painter.fillPath(card, fill);
        painter.strokePath(card, QPen(kAccent, 1));
    } else {
        painter.fillPath(card, QColor(Qt::white));
        painter.strokePath(card, QPen(QColor(0xdb, 0xe0, 0xe7), 1));
    }

    // A frame around the thumbnail's place, visible when a video has none.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Qt strokes an integer rect one pixel wider and taller than its size. The thumbnail (11, 11,
    // 78, 58) covers x 11..88, so the frame (10, 10, 79, 59) draws its lines at x 10 and 89 and y
    // 10 and 69, one pixel outside the picture.
    const QRect frame = kThumbnailRect.adjusted(-1, -1, 0, 0);
    painter.fillRect(kThumbnailRect, QColor(0x1e, 0x22, 0x29));
    painter.setPen(selected ? kAccent : QColor(0xc4, 0xcb, 0xd5));
    painter.drawRect(frame);
    return picture;
}

// Only the brightness varies, and only by row, so each scanline is filled with one grey.
QImage JobListShading() {
    QImage picture(kJobListWidth, kJobListHeight, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // 255 keeps a byte within one step of its value; the edges darken.
        int level = 255;
        // The top eight rows run 215, 220 … 250, a shadow under the tool bar.
        if (y < 8) level = 215 + y * 5;
        const int fromFoot = picture.height() - 1 - y;
        // The bottom six rows run 231 at the last row up to 251. Taking the min means the darker
        // value wins wherever both ramps apply.
        if (fromFoot < 6) level = std::min(level, 231 + fromFoot * 4);
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line, line + picture.width(), qRgb(level, level, level));
    }
    return picture;
}

void MultiplyPicture(QImage& picture, const QImage& shading) {
    Q_ASSERT(picture.format() == QImage::Format_RGB32 && shading.format() == QImage::Format_RGB32);
    Q_ASSERT(picture.size() == shading.size());
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const auto* shade = reinterpret_cast<const QRgb*>(shading.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = line[x];
            const QRgb b = shade[x];
            // Shifting by 8 divides by 256, so even white shading darkens slightly: 200 × 255 >> 8
            // = 199.
            line[x] = qRgb((qRed(a) * qRed(b)) >> 8, (qGreen(a) * qGreen(b)) >> 8,
                           (qBlue(a) * qBlue(b)) >> 8);
        }
    }
}
