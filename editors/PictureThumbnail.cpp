/*
 * Holds the picture given to Show and repaints. paintEvent fills the widget white, then smoothly
 * scales the picture into the rect from ThumbnailRect; it draws nothing more when that rect is
 * empty, as for a null picture.
 */
#include "editors/PictureThumbnail.h"

#include <QMouseEvent>
#include <QPainter>

#include "editors/ControlMath.h"

PictureThumbnail::PictureThumbnail(QWidget* parent) : QWidget(parent) {
    setObjectName("PaintBox1");
    setFixedSize(kSize);
}

void PictureThumbnail::Show(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect at = ThumbnailRect(picture_.size(), kSize);
    if (at.isEmpty()) return;
    p.drawImage(at.topLeft(),
                picture_.scaled(at.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void PictureThumbnail::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}
