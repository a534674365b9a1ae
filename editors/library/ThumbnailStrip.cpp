/*
 * Holds the strip's geometry and a white 24-bit bitmap that thumbnails are pasted into cell by
 * cell. The selection frame is never written into that bitmap. Painted copies the requested part
 * and blends the frame over the copy, so moving the selection only needs a repaint.
 */
#include "editors/library/ThumbnailStrip.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "layers/Geometry.h"
#include "layers/pixel/PixelOps.h"

namespace strip {

// For example, 10 pictures need 73 x 10 + 18 = 748 px.
int StripWidth(int count) {
    return count > 0 ? kPitch * count + 18 : kVisibleWidth;
}

int ShownWidth(int count) {
    return count < 8 ? kVisibleWidth : StripWidth(count);
}

// Cells are counted from x 0 in steps of 73. For example, x = 80 gives cell 1, and negative x
// gives -1.
int CellAt(int x, int count) {
    if (x < 0) return -1;
    const int index = x / kPitch;
    return index < count ? index : -1;
}

// For example, a 200 x 100 picture has ratio 2, giving a height of round(33) = 33 and the
// rectangle (0, 16, 66, 33). A 100 x 300 picture gets width round(22) = 22, placed at (22, 0).
QRect FittedThumbnail(QSize size) {
    const double ratio = static_cast<double>(size.width()) / size.height();
    int width = kCell, height = kCell;
    if (ratio >= 1) {
        height = static_cast<int>(std::max<int64_t>(1, RoundToInt(kCell / ratio)));
    } else {
        width = static_cast<int>(std::max<int64_t>(1, RoundToInt(kCell * ratio)));
    }
    return {(kCell - width) / 2, (kCell - height) / 2, width, height};
}

namespace {

// A blue rounded frame three pixels wide over a faint blue tint, outside its
// rounded corners nothing.
QImage DrawSelection(bool mask) {
    // Black outside the rounded rectangle gives a mask of 0 there, so the strip's corners stay
    // untouched. The mask's white edge blends the frame fully and its grey 48 inside only faintly.
    // The rectangle is inset by 1.5 so the 3 px pen stays within the 66 px image.
    QImage image(kCell, kCell, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor edge = mask ? QColor(255, 255, 255) : QColor(37, 99, 235);
    const QColor inside = mask ? QColor(48, 48, 48) : QColor(37, 99, 235);
    painter.setPen(QPen(edge, 3));
    painter.setBrush(inside);
    painter.drawRoundedRect(QRectF(1.5, 1.5, kCell - 3, kCell - 3), 6, 6);
    return image;
}

}  // namespace

// Each is drawn once, on first use, and kept for the program's life.
const WorkBitmap& SelectionFrame() {
    static const WorkBitmap frame(DrawSelection(false));
    return frame;
}

const WorkBitmap& SelectionMask() {
    static const WorkBitmap mask(DrawSelection(true));
    return mask;
}

// Starting at -left and -top clips a frame that reaches past the strip's left or top edge. Inside
// the frame, a = 48 / 255 ≈ 0.188. A frame channel of 235 over white then gives round(44.2) +
// round(207.0) = 251.
void BlendSelection(WorkBitmap& strip, const WorkBitmap& frame, const WorkBitmap& mask, int left,
                    int top) {
    const int x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int x1 = std::min({frame.Width(), mask.Width(), strip.Width() - left});
    const int y1 = std::min({frame.Height(), mask.Height(), strip.Height() - top});
    for (int y = y0; y < y1; ++y) {
        const uint8_t* f = frame.Row(y);
        const uint8_t* m = mask.Row(y);
        uint8_t* s = strip.Row(top + y);
        for (int x = x0; x < x1; ++x) {
            const uint8_t* mp = m + 3 * x;
            if (mp[0] == 0 && mp[1] == 0 && mp[2] == 0) continue;
            const double a = std::max(0.0, (mp[0] + mp[1] + mp[2]) / 3.0 / 255.0);
            uint8_t* sp = s + 3 * (left + x);
            for (int c = 0; c < 3; ++c) {
                const int64_t v = RoundToInt(f[3 * x + c] * a) + RoundToInt(sp[c] * (1 - a));
                sp[c] = static_cast<uint8_t>(std::min<int64_t>(255, v));
            }
        }
    }
}

}  // namespace strip

// The whole buffer, padding included, is set to 255, so every pixel starts white.
void ThumbnailStrip::Reset(int count) {
    count_ = count;
    pixels_ = WorkBitmap(strip::StripWidth(count), strip::kHeight);
    std::memset(pixels_.Bits(), 255, static_cast<size_t>(pixels_.Stride()) * pixels_.Height());
}

// The picture is clipped on all four sides; a paste lying wholly outside the strip copies nothing.
void ThumbnailStrip::Paste(const WorkBitmap& picture, int left, int top) {
    const int x0 = std::max(0, -left);
    const int x1 = std::min(picture.Width(), pixels_.Width() - left);
    const int y1 = std::min(picture.Height(), pixels_.Height() - top);
    if (x1 <= x0) return;
    for (int y = std::max(0, -top); y < y1; ++y) {
        std::memcpy(pixels_.Row(top + y) + 3 * (left + x0), picture.Row(y) + 3 * x0,
                    static_cast<size_t>(3 * (x1 - x0)));
    }
}

void ThumbnailStrip::PutFitted(int index, const WorkBitmap& thumbnail) {
    const QRect place = strip::FittedThumbnail({thumbnail.Width(), thumbnail.Height()});
    Paste(thumbnail, strip::CellLeft(index) + place.left(), strip::kTop + place.top());
}

// The cell is filled whole, proportions ignored, so each new frame covers the previous one
// completely.
void ThumbnailStrip::PutStretched(int index, const WorkBitmap& picture) {
    WorkBitmap cell(strip::kCell, strip::kCell);
    SmoothResize(picture, cell);
    Paste(cell, strip::CellLeft(index), strip::kTop);
}

// The mark is a grey square with a frame and a cross, and it fills the whole cell.
void ThumbnailStrip::PutUnreadable(int index) {
    QImage mark(strip::kCell, strip::kCell, QImage::Format_RGB32);
    mark.fill(QColor(236, 236, 236));
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(170, 170, 170), 2));
    painter.drawRect(QRectF(1, 1, strip::kCell - 2, strip::kCell - 2));
    painter.drawLine(QPointF(22, 22), QPointF(44, 44));
    painter.drawLine(QPointF(44, 22), QPointF(22, 44));
    painter.end();
    Paste(WorkBitmap(mark), strip::CellLeft(index), strip::kTop);
}

// The frame's position is made relative to the copy. For example, with the area starting at x 300
// and cell 4 selected, CellLeft is 9 + 292 = 301, so the frame goes at left 1.
WorkBitmap ThumbnailStrip::Painted(const QRect& area, int selected) const {
    const QRect part = area.intersected(QRect(0, 0, pixels_.Width(), pixels_.Height()));
    WorkBitmap copy(part.width(), part.height());
    for (int y = 0; y < part.height(); ++y) {
        std::memcpy(copy.Row(y), pixels_.Row(part.top() + y) + 3 * part.left(),
                    static_cast<size_t>(copy.Stride()));
    }
    if (selected >= 0 && selected < count_) {
        strip::BlendSelection(copy, strip::SelectionFrame(), strip::SelectionMask(),
                              strip::CellLeft(selected) - part.left(), strip::kTop - part.top());
    }
    return copy;
}

// The result has exactly FittedThumbnail's size, which PutFitted then centres in the cell.
WorkBitmap FitThumbnail(const WorkBitmap& picture) {
    const QRect place = strip::FittedThumbnail({picture.Width(), picture.Height()});
    WorkBitmap thumbnail(place.width(), place.height());
    SmoothResize(picture, thumbnail);
    return thumbnail;
}
