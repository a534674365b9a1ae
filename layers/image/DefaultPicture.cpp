#include "layers/image/DefaultPicture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "layers/PictureFile.h"

namespace {

constexpr int kSide = 64;

PictureFrame DrawLogo() {
    QImage logo(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 110, 130));
        p.drawRoundedRect(QRectF(2, 2, kSide - 4, kSide - 4), 12, 12);
        // A lighter band across the top, so the tile reads as a picture
        // rather than a flat colour when it is scaled down.
        QPainterPath band;
        band.addRoundedRect(QRectF(2, 2, kSide - 4, 22), 12, 12);
        p.setBrush(QColor(40, 150, 165));
        p.drawPath(band);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14, 15, 36, 9));
        p.drawRect(QRectF(27.5, 24, 9, 27));
        p.setBrush(QColor(245, 160, 40));
        p.drawEllipse(QPointF(47, 47), 5, 5);
    }
    return SplitAlpha(logo.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace

const PictureFrame& DefaultPicture() {
    static const PictureFrame logo = DrawLogo();
    return logo;
}
