/*
 * Draws a slider whose owner sets the thumb offset. The slider only reports the pointer's screen x
 * from a left press on the thumb until that button's release.
 */
#include "editors/TrackSlider.h"

#include <QMouseEvent>
#include <QPainter>

TrackSlider::TrackSlider(int track, QWidget* parent) : QWidget(parent), track_(track) {
    // Offsets 0..track keep the 11 px thumb inside. The track starts at column 5, so the fill ends
    // at the thumb's centre. For example, offset 100 fills columns 5..105 under a thumb spanning
    // 100..110.
    setFixedSize(track_ + kThumb, 16);
}

void TrackSlider::SetOffset(int offset) {
    offset_ = offset;
    update();
}

QRect TrackSlider::ThumbRect() const {
    return {offset_, 1, kThumb, height() - 2};
}

void TrackSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int mid = height() / 2;
    const int left = kThumb / 2;
    p.fillRect(QRect(left, mid - 2, track_, 4), QColor(60, 60, 60));
    p.fillRect(QRect(left, mid - 2, offset_, 4), QColor(0, 170, 60));
    p.setPen(QColor(120, 120, 120));
    p.setBrush(holding_ ? QColor(230, 230, 230) : Qt::white);
    p.drawRoundedRect(QRectF(ThumbRect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void TrackSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !ThumbRect().contains(event->position().toPoint()))
        return;
    holding_ = true;
    update();
    emit thumbPressed(qRound(event->globalPosition().x()));
}

void TrackSlider::mouseMoveEvent(QMouseEvent* event) {
    if (holding_) emit thumbMoved(qRound(event->globalPosition().x()));
}

void TrackSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left button that began a hold ends it.
    if (!holding_ || event->button() != Qt::LeftButton) return;
    holding_ = false;
    update();
    emit thumbReleased();
}
