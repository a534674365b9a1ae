/*
 * Holds one QImage and paints it centred on a black fill; setting or clearing the picture only
 * stores it and schedules a repaint.
 */
#include "app/player/VideoPanel.h"

#include <QPainter>

void VideoPanel::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void VideoPanel::Clear() {
    picture_ = QImage();
    update();
}

void VideoPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull()) return;
    // The rectangle starts at the picture's own size, so a smaller picture is never enlarged; a
    // 1920x1080 picture in an 800x600 panel is shrunk to 800x450.
    QRect target(QPoint(0, 0), picture_.size());
    // A picture larger than the panel is shrunk to fit, keeping its shape.
    if (target.width() > width() || target.height() > height())
        target.setSize(picture_.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}
