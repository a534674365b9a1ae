#include "editors/PreviewDisplay.h"

#include <QMouseEvent>
#include <QPainter>

PreviewDisplay::PreviewDisplay(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewDisplay::Show(const QImage& frame) {
    frame_ = frame;
    update();
}

QRectF PreviewDisplay::FrameRect() const {
    if (frame_.isNull()) return {};
    const double scale =
        std::min(double(width()) / frame_.width(), double(height()) / frame_.height());
    const QSizeF shown(frame_.width() * scale, frame_.height() * scale);
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

QPointF PreviewDisplay::ToFrame(QPointF displayPoint) const {
    const QRectF r = FrameRect();
    if (r.isEmpty()) return displayPoint;
    const double scale = r.width() / frame_.width();
    return (displayPoint - r.topLeft()) / scale;
}

void PreviewDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (frame_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(FrameRect(), frame_);
}

void PreviewDisplay::mousePressEvent(QMouseEvent* event) {
    emit pressed(ToFrame(event->position()), event->button(), event->modifiers());
}

void PreviewDisplay::mouseMoveEvent(QMouseEvent* event) {
    emit moved(ToFrame(event->position()), event->buttons(), event->modifiers());
}

void PreviewDisplay::mouseReleaseEvent(QMouseEvent* event) {
    emit released(ToFrame(event->position()), event->button());
}
