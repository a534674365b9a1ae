/*
 * Holds the frame and the hint lines and paints them. Each mouse event's position is turned into
 * frame pixels through ToFrame before it is emitted. Mouse tracking is on, so moves arrive even
 * with no button held.
 */
#include "editors/PreviewDisplay.h"

#include <QMouseEvent>
#include <QPainter>

PreviewDisplay::PreviewDisplay(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize);
    setMouseTracking(true);
    // Opaque painting holds because paintEvent fills the whole rect black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewDisplay::Show(const QImage& frame) {
    frame_ = frame;
    hint_.clear();
    update();
}

void PreviewDisplay::ShowHint(const QStringList& lines) {
    hint_ = lines;
    update();
}

QRectF PreviewDisplay::FrameRect() const {
    if (frame_.isNull()) return {};
    // One scale fits both sides: a 720 x 576 frame gives min(0.668, 0.627) = 0.627, so it shows
    // 451.2 x 361 and starts 14.9 px from the left.
    const double scale =
        std::min(double(width()) / frame_.width(), double(height()) / frame_.height());
    const QSizeF shown(frame_.width() * scale, frame_.height() * scale);
    return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

QPointF PreviewDisplay::ToFrame(QPointF displayPoint) const {
    const QRectF r = FrameRect();
    // With no frame, the display point is handed on as it is.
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
    if (hint_.isEmpty()) return;
    QFont font = p.font();
    font.setPointSize(12);
    font.setBold(true);
    p.setFont(font);
    // The black pass, 1 px down and right, goes first, so the white text lies over its shadow.
    for (const auto& [colour, offset] : {std::pair{Qt::black, 1}, std::pair{Qt::white, 0}}) {
        p.setPen(colour);
        for (int i = 0; i < hint_.size(); ++i)
            p.drawText(QRect(100 + offset, 160 + 20 * i + offset, width(), 20),
                       Qt::AlignLeft | Qt::AlignTop, hint_[i]);
    }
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
